// The four enemy kinds, 64 x 64 each. Worth rises with size, armour and glare: the green
// drone is small and round, the bronze sentinel heavier, the crimson hunter all spikes and
// one staring eye, the violet dreadnought fills its whole square.
#include <cmath>

#include "sprites.h"

namespace art {

namespace {

constexpr int kSamples = 6;
const Vec kMid{32, 32};

Look Lamp(uint32_t core, uint32_t rim, float reach, float height) {
  return Glow(Hex(core), Hex(rim), reach, height);
}

std::vector<Vec> RegularPolygon(int corners, float radius, float turn) {
  std::vector<Vec> out;
  for (int i = 0; i < corners; ++i) {
    out.push_back(
        Polar(radius, turn + 2 * kPi * static_cast<float>(i) / static_cast<float>(corners)));
  }
  return out;
}

}  // namespace

Image DrawDrone() {
  Canvas c(64, 64, kSamples);
  c.Place(kMid);
  const Rgb dark = Hex(0x3B6024), moss = Hex(0x58852F), light = Hex(0x80AE3E);
  // Three swept fins: the drone spins like a top as it drifts.
  for (int i = 0; i < 3; ++i) {
    const float a = kPi / 3 + static_cast<float>(i) * 2 * kPi / 3;
    c.Draw(Polygon({Polar(13, a - 0.42f), Polar(19.5f, a - 0.1f), Polar(25.5f, a + 0.3f),
                    Polar(21.5f, a + 0.36f), Polar(14, a + 0.3f)}),
           Plate(dark, 0.3f, 1.3f, 1.8f, 0.25f));
    c.Draw(Capsule(Polar(17.5f, a + 0.02f), Polar(22.0f, a + 0.26f), 0.4f), Groove(0.4f, 0.4f),
           Mode::kOnto);
  }
  // The saucer.
  c.Draw(Circle({0, 0}, 16.5f), Plate(moss, 0.5f, 2.6f, 5.0f, 0.2f));
  c.Draw(Ring({0, 0}, 11.9f, 12.7f), Groove(0.4f, 0.5f), Mode::kOnto);
  for (int i = 0; i < 8; ++i) {
    const float a = kPi / 8 + static_cast<float>(i) * kPi / 4;
    c.Draw(RoundBox(Polar(14.5f, a), 0.75f, 1.5f, 0.6f, a), Groove(0.55f, 0.5f), Mode::kOnto);
  }
  c.Draw(Circle({0, 0}, 11.1f), Plate(light, 2.6f, 0.8f, 1.6f, 0.25f));
  // Running lights on the rim.
  for (int i = 0; i < 3; ++i) {
    const float a = static_cast<float>(i) * 2 * kPi / 3;
    c.Draw(Circle(Polar(14.5f, a), 1.4f), Lamp(0xE2F4A4, 0x80AE3E, 1.2f, 3));
  }
  // Glass dome with the pilot light inside.
  c.Draw(Circle({0, 0}, 7.6f), [](Vec p, float depth, const Surf&) {
    Surf s;
    s.albedo = Hex(0x263F18);
    s.height = 3.4f + 3.0f * std::sqrt(Clamp01(depth / 7.6f));
    s.gloss = 1.0f;
    s.emit = Hex(0x58852F) * (0.5f * Clamp01(1 - Length(p - Vec{0, 1.5f}) / 6.5f));
    return s;
  });
  c.Draw(Circle({0, 1.0f}, 2.6f), Lamp(0xE2F4A4, 0x80AE3E, 2.0f, 6));
  Finish f;
  f.outline = Hex(0x0B0A14);
  return c.Resolve(f);
}

Image DrawSentinel() {
  Canvas c(64, 64, kSamples);
  c.Place(kMid);
  const Rgb deep = Hex(0x552B12), dark = Hex(0x84431A), bronze = Hex(0xB8641F);
  // Blades between the pods.
  for (int i = 0; i < 4; ++i) {
    const float a = kPi / 4 + static_cast<float>(i) * kPi / 2;
    c.Draw(Polygon({Polar(14, a - 0.2f), Polar(24.5f, a), Polar(14, a + 0.2f)}),
           Plate(deep, 0.4f, 1.0f, 1.2f, 0.3f));
  }
  // The ring that carries the pods, and the spokes.
  c.Draw(Ring({0, 0}, 15.0f, 19.6f), Plate(dark, 0.6f, 1.6f, 2.2f, 0.3f));
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * kPi / 2;
    c.Draw(Capsule({0, 0}, Polar(17, a), 2.6f), Plate(deep, 0.6f, 1.2f, 1.5f, 0.3f));
  }
  // Four domed pods with amber lamps.
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * kPi / 2;
    const Vec pod = Polar(19.5f, a);
    c.Draw(Circle(pod, 6.4f), Dome(bronze, 1.0f, 2.6f, 6.4f, 0.35f));
    c.Draw(Ring(pod, 3.5f, 4.3f), Groove(0.45f, 0.5f), Mode::kOnto);
    c.Draw(Circle(pod, 2.3f), Lamp(0xFFE391, 0xE08E2B, 1.9f, 4));
  }
  // The hub: an armoured octagon with a single amber eye.
  c.Draw(Polygon(RegularPolygon(8, 11.5f, kPi / 8)), Plate(bronze, 1.4f, 2.6f, 3.0f, 0.3f));
  c.Draw(Ring({0, 0}, 6.6f, 7.5f), Groove(0.45f, 0.6f), Mode::kOnto);
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * kPi / 4 + kPi / 8;
    c.Draw(Circle(Polar(9.3f, a), 0.8f), Groove(0.4f, 0.4f), Mode::kOnto);
  }
  c.Draw(Circle({0, 0}, 5.0f), Plate(Hex(0x2E1A0D), 3.0f, 0.5f, 1.0f, 0.6f));
  c.Draw(Circle({0, 0}, 3.4f), Lamp(0xFFF8E6, 0xE08E2B, 3.0f, 4));
  Finish f;
  f.outline = Hex(0x0B0A14);
  return c.Resolve(f);
}

Image DrawHunter() {
  Canvas c(64, 64, kSamples);
  c.Place(kMid);
  const Rgb black_red = Hex(0x4A0E1A), dark = Hex(0x7A1424), crimson = Hex(0xB0202E);
  // Spines along the back.
  c.Draw(Polygon({{-3.4f, -13}, {0, -29}, {3.4f, -13}}), Plate(dark, 0.4f, 1.6f, 1.4f, 0.4f));
  for (float side : {-1.0f, 1.0f}) {
    c.Draw(Polygon({{5.0f * side, -13}, {17.0f * side, -26.5f}, {12.0f * side, -9}}),
           Plate(dark, 0.4f, 1.4f, 1.4f, 0.4f));
    // Blades out to the sides, swept back.
    c.Draw(Polygon({{12.0f * side, -8},
                    {29.5f * side, -11},
                    {25.0f * side, -4.5f},
                    {27.0f * side, 2.0f},
                    {14.0f * side, 5}}),
           Plate(black_red, 0.4f, 1.4f, 1.6f, 0.4f));
    // Mandibles hooked in towards each other below the head.
    c.Draw(Polygon({{5.5f * side, 10},
                    {12.0f * side, 12.5f},
                    {15.0f * side, 19},
                    {13.0f * side, 25.5f},
                    {5.0f * side, 29.5f},
                    {9.0f * side, 23.5f},
                    {9.6f * side, 18.5f},
                    {6.0f * side, 15.5f}}),
           Plate(dark, 0.5f, 1.8f, 1.8f, 0.5f));
  }
  // The carapace.
  c.Draw(Polygon(MirrorX({{0, -18},
                          {6.5f, -16},
                          {12.5f, -9.5f},
                          {15.5f, -1},
                          {13.5f, 7},
                          {8.5f, 13.5f},
                          {3.0f, 16},
                          {0, 16}})),
         Plate(crimson, 0.8f, 3.0f, 4.5f, 0.45f));
  // Plate seams that sweep round the head.
  c.Draw(Arc({0, 14}, 21.0f, 21.8f, -0.75f, 0.75f), Groove(0.45f, 0.6f), Mode::kOnto);
  c.Draw(Arc({0, 2}, 13.0f, 13.8f, 2.2f, 4.1f), Groove(0.45f, 0.6f), Mode::kOnto);
  c.Draw(Capsule({0, -16}, {0, -9}, 0.45f), Groove(0.5f, 0.6f), Mode::kOnto);
  // Glowing veins from the eye into the jaws.
  for (float side : {-1.0f, 1.0f}) {
    c.Draw(Capsule({4.0f * side, 6.0f}, {9.5f * side, 16.5f}, 0.6f),
           Lamp(0xFF7A5C, 0xB0202E, 0.5f, 3), Mode::kOnto);
  }
  // The eye: a dark socket, a burning iris and a slit pupil.
  const Shape almond = Intersect(Circle({0, -5}, 8.2f), Circle({0, 5}, 8.2f));
  c.Draw(Grow(almond, 1.6f), Plate(Hex(0x24080E), 2.0f, 0.4f, 1.0f, 0.3f));
  c.Draw(almond, [](Vec p, float depth, const Surf&) {
    Surf s;
    s.lit = false;
    const float t = Clamp01(depth / 2.6f) * Clamp01(1 - Length(p) / 8);
    s.emit = Mix(Hex(0xE0403C), Mix(Hex(0xF6BC4E), Hex(0xFFF8E6), Clamp01(t * 1.6f - 0.6f)),
                 Clamp01(t * 2.2f));
    s.height = 3;
    return s;
  });
  c.Draw(Ellipse({0, 0}, 0.95f, 2.9f), Lamp(0x24080E, 0x4A0E1A, 1.0f, 3));
  Finish f;
  f.outline = Hex(0x07060C);
  return c.Resolve(f);
}

Image DrawDreadnought() {
  Canvas c(64, 64, kSamples);
  c.Place(kMid);
  const Rgb hull = Hex(0x2E1A4A), armour = Hex(0x6A3E98), deck = Hex(0x48286E);
  const Rgb gold = Hex(0xE08E2B), steel = Hex(0x414E69);
  const auto octagon = RegularPolygon(8, 31.5f, kPi / 8);
  c.Draw(Polygon(octagon), Plate(hull, 0.5f, 1.6f, 3.0f, 0.25f));
  // Heavy armour on the four faces.
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * kPi / 2;
    c.Draw(Polygon({Polar(20.0f, a - 0.52f), Polar(27.6f, a - 0.36f), Polar(27.6f, a + 0.36f),
                    Polar(20.0f, a + 0.52f)}),
           Plate(armour, 1.6f, 1.4f, 1.6f, 0.3f));
    c.Draw(Capsule(Polar(23.6f, a - 0.22f), Polar(23.6f, a + 0.22f), 0.5f), Groove(0.45f, 0.5f),
           Mode::kOnto);
  }
  // Corner lights.
  for (int i = 0; i < 8; ++i) {
    const float a = kPi / 8 + static_cast<float>(i) * kPi / 4;
    c.Draw(Circle(Polar(27.8f, a), 1.25f), Lamp(0xFFD9EE, 0xC42C86, 1.0f, 2.5f));
  }
  // Turrets on the diagonals, guns pointing outwards.
  for (int i = 0; i < 4; ++i) {
    const float a = kPi / 4 + static_cast<float>(i) * kPi / 2;
    c.Draw(Capsule(Polar(21.0f, a), Polar(29.5f, a), 1.35f), Plate(steel, 2.0f, 1.0f, 1.2f, 0.5f));
    c.Draw(Circle(Polar(21.0f, a), 5.0f), Dome(deck, 1.6f, 2.2f, 5.0f, 0.35f));
    c.Draw(Circle(Polar(21.0f, a), 2.3f), Dome(gold, 3.5f, 0.8f, 2.3f, 0.7f));
  }
  // Deck, gold trim and rivets.
  c.Draw(Circle({0, 0}, 18.6f), Plate(gold, 2.0f, 1.2f, 1.2f, 0.7f));
  c.Draw(Circle({0, 0}, 16.6f), Plate(deck, 2.2f, 0.6f, 1.2f, 0.25f));
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * kPi / 6;
    c.Draw(Circle(Polar(14.4f, a), 0.75f), Plate(Hex(0x9164C4), 2.8f, 0.5f, 0.7f, 0.5f));
  }
  for (int i = 0; i < 4; ++i) {
    const float a = kPi / 4 + static_cast<float>(i) * kPi / 2;
    c.Draw(Capsule(Polar(11.5f, a), Polar(16.2f, a), 0.5f), Groove(0.45f, 0.5f), Mode::kOnto);
  }
  // The reactor: a dark well, gold clamps, a rose-white core.
  c.Draw(Circle({0, 0}, 11.2f), Plate(Hex(0x1A0E2A), 2.0f, 0.8f, 1.4f, 0.4f));
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * kPi / 2;
    c.Draw(Arc({0, 0}, 8.6f, 10.6f, a - 0.42f, a + 0.42f), Plate(gold, 2.8f, 0.8f, 0.8f, 0.7f));
  }
  c.Draw(Circle({0, 0}, 7.4f), Lamp(0xFFD9EE, 0x84185E, 6.0f, 3));
  c.Draw(Circle({0, 0}, 2.6f), Lamp(0xFFF8E6, 0xFF9CD2, 2.0f, 3));
  Finish f;
  f.outline = Hex(0x07060C);
  return c.Resolve(f);
}

}  // namespace art
