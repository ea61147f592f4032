// The player's side: the ship in its eight facings, the sights and the shot.
#include <algorithm>
#include <cmath>

#include "sprites.h"

namespace art {

namespace {

constexpr int kSamples = 8;  // per pixel and axis for the 32 x 32 tiles

// Light steel with cyan engines: the only cool, bright object on the playfield.
void PaintShip(Canvas& c) {
  const Rgb hull = Hex(0xBFCBDF), wing = Hex(0x8696B4), nacelle = Hex(0x5F6F8E);
  const Rgb panel = Hex(0x414E69), cyan = Hex(0x2CC4D4);

  // Engine pods under the wings.
  for (float side : {-1.0f, 1.0f}) {
    c.Draw(Capsule({4.7f * side, 0.5f}, {4.7f * side, 10.2f}, 2.1f),
           Plate(nacelle, 0.6f, 1.4f, 1.6f, 0.25f));
  }
  // Swept wings, one piece through the body.
  c.Draw(Polygon(MirrorX({{0, -5.5f},
                          {2.6f, -5.5f},
                          {11.6f, 5.4f},
                          {11.9f, 8.2f},
                          {8.2f, 8.9f},
                          {3.6f, 7.2f},
                          {0, 7.2f}})),
         Plate(wing, 0.5f, 1.0f, 1.8f, 0.2f));
  // Cyan leading edges and dark trailing flaps.
  for (float side : {-1.0f, 1.0f}) {
    c.Draw(
        Polygon({{3.6f * side, -3.6f},
                 {11.4f * side, 5.6f},
                 {10.6f * side, 6.6f},
                 {3.4f * side, -1.6f}}),
        [cyan](Vec, float, const Surf& under) {
          Surf s = under;
          s.albedo = cyan;
          s.emit = cyan * 0.25f;
          return s;
        },
        Mode::kOnto);
    c.Draw(Polygon({{5.0f * side, 7.6f},
                    {8.3f * side, 8.9f},
                    {11.8f * side, 8.2f},
                    {11.7f * side, 7.3f},
                    {8.4f * side, 7.7f}}),
           Groove(0.35f, 0.3f), Mode::kOnto);
  }
  // The fuselage: a rounded spine from nose to tail.
  c.Draw(Polygon(MirrorX({{0, -14.4f},
                          {1.5f, -11.2f},
                          {2.7f, -5.5f},
                          {3.2f, 1.5f},
                          {3.0f, 8.0f},
                          {2.1f, 10.6f},
                          {0, 10.6f}})),
         Dome(hull, 1.0f, 2.2f, 2.8f, 0.35f));
  // Panel seam behind the cockpit and a dark spine vent.
  c.Draw(RoundBox({0, 1.5f}, 2.6f, 0.35f, 0.2f), Groove(0.4f, 0.4f), Mode::kOnto);
  c.Draw(
      RoundBox({0, 5.6f}, 0.7f, 2.6f, 0.6f),
      [panel](Vec, float, const Surf& under) {
        Surf s = under;
        s.albedo = panel;
        s.height -= 0.5f;
        return s;
      },
      Mode::kOnto);
  // Cockpit glass.
  c.Draw(Ellipse({0, -5.6f}, 1.45f, 3.3f), [](Vec p, float depth, const Surf&) {
    Surf s;
    s.albedo = Hex(0x105468);
    s.height = 3.2f + 0.8f * Clamp01(depth / 1.4f);
    s.gloss = 0.9f;
    s.emit = Hex(0x158C9E) * (0.35f * Clamp01((p.y + 4.0f) / 4.0f));
    return s;
  });
  // Exhaust glow.
  for (float side : {-1.0f, 1.0f}) {
    c.Draw(Circle({4.7f * side, 11.0f}, 1.9f), Glow(Hex(0xE6FFFE), Hex(0x158C9E), 1.6f, 1.0f));
  }
  c.Draw(Circle({0, 11.1f}, 1.2f), Glow(Hex(0x7DEBF0), Hex(0x105468), 1.0f, 1.0f));
}

}  // namespace

Image DrawShipScaled(float angle, float scale, const Finish& finish) {
  Canvas c(32, 32, kSamples);
  c.Place({16, 16}, angle, scale);
  PaintShip(c);
  return c.Resolve(finish);
}

Image DrawShipIcon(int size) {
  // The 32-pixel drawing, zoomed: fewer samples per pixel where the pixels are many.
  const float zoom = static_cast<float>(size) / 32;
  Canvas c(size, size, size > 32 ? 4 : kSamples, zoom);
  c.Place({16, 16}, kPi / 4, 1.08f);
  PaintShip(c);
  Finish f;
  f.outline = Hex(0x07060C);
  f.outline_width = std::max(1, size / 64);
  return c.Resolve(f);
}

Image DrawShip(float angle) {
  Finish f;
  f.outline = Hex(0x0B0A14);
  return DrawShipScaled(angle, 1.0f, f);
}

Image DrawAimSight() {
  Canvas c(32, 32, kSamples);
  c.Place({16, 16});
  const Look tick = Glow(Hex(0x7DEBF0), Hex(0x2CC4D4), 0.4f);
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * kPi / 2;
    c.Draw(Capsule(Polar(3.5f, a), Polar(7.5f, a), 0.55f), tick);
  }
  c.Draw(Circle({0, 0}, 0.75f), tick);
  Finish f;
  f.outline = Hex(0x0B0A14);
  f.outline_reach = 4;
  f.selout = 0.5f;
  f.edge_dark = 0.2f;
  return c.Resolve(f);
}

Image DrawTargetReticle() {
  Canvas c(32, 32, kSamples);
  c.Place({16, 16});
  const Look bright = Glow(Hex(0xCFFCFA), Hex(0x2CC4D4), 0.5f);
  // Four arcs with gaps where the ticks point in.
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * kPi / 2;
    c.Draw(Arc({0, 0}, 9.4f, 10.7f, a + 0.32f, a + kPi / 2 - 0.32f), bright);
    c.Draw(Polygon({Polar(12.8f, a - 0.14f), Polar(12.8f, a + 0.14f), Polar(7.2f, a)}), bright);
  }
  // Corner brackets inside, turned a quarter.
  for (int i = 0; i < 4; ++i) {
    const float a = kPi / 4 + static_cast<float>(i) * kPi / 2;
    c.Draw(Circle(Polar(5.0f, a), 0.9f), Glow(Hex(0x7DEBF0), Hex(0x158C9E), 0.8f));
  }
  Finish f;
  f.outline = Hex(0x0B0A14);
  f.outline_reach = 8;
  f.selout = 0.45f;
  f.edge_dark = 0.25f;
  return c.Resolve(f);
}

Image DrawShot() {
  Canvas c(32, 32, kSamples);
  c.Place({16, 16});
  c.Draw(Circle({0, 0}, 7.6f), Glow(Hex(0x7DEBF0), Hex(0x0C2C3A), 3.2f));
  c.Draw(Circle({0, 0}, 4.4f), Glow(Hex(0xF0FFFF), Hex(0x2CC4D4), 2.6f));
  // Four short flares so the ball seems to spin as it flies.
  for (int i = 0; i < 4; ++i) {
    const float a = kPi / 4 + static_cast<float>(i) * kPi / 2;
    c.Draw(Polygon({Polar(4.0f, a - 0.5f), Polar(9.5f, a), Polar(4.0f, a + 0.5f)}),
           Glow(Hex(0xCFFCFA), Hex(0x158C9E), 1.4f), Mode::kOver);
  }
  c.Draw(Circle({-1.2f, -1.2f}, 1.3f), Glow(Hex(0xFFFFFF), Hex(0xE6FFFE), 1.0f));
  Finish f;
  f.outline = Hex(0x07060C);
  f.outline_reach = 4;
  f.selout = 0.4f;
  f.edge_dark = 0.3f;
  return c.Resolve(f);
}

Image DrawSpareShip() {
  Canvas c(32, 32, kSamples);
  c.Place({16, 16});
  c.Draw(Polygon({Polar(14, 0), Polar(14, kPi / 3), Polar(14, 2 * kPi / 3), Polar(14, kPi),
                  Polar(14, 4 * kPi / 3), Polar(14, 5 * kPi / 3)}),
         Plate(Hex(0x1C2233), 0, 1.2f, 2.0f, 0.3f));
  c.Draw(Grow(Polygon({Polar(11.5f, 0), Polar(11.5f, kPi / 3), Polar(11.5f, 2 * kPi / 3),
                       Polar(11.5f, kPi), Polar(11.5f, 4 * kPi / 3), Polar(11.5f, 5 * kPi / 3)}),
              0),
         Groove(0.3f, 0.6f), Mode::kOnto);
  c.Place({16, 16.5f}, 0, 0.62f);
  PaintShip(c);
  Finish f;
  f.outline = Hex(0x0B0A14);
  return c.Resolve(f);
}

Image DrawStarMedal() {
  Canvas c(32, 32, kSamples);
  c.Place({16, 16});
  std::vector<Vec> star;
  for (int i = 0; i < 10; ++i) {
    star.push_back(Polar(i % 2 == 0 ? 12.5f : 5.4f, static_cast<float>(i) * kPi / 5));
  }
  c.Draw(Circle({0, 0}, 9.5f), Plate(Hex(0x84431A), 0, 1.0f, 1.5f, 0.3f));
  c.Draw(Polygon(star), [](Vec p, float depth, const Surf&) {
    Surf s;
    s.albedo = Hex(0xF6BC4E);
    // A ridge along each arm: height grows towards the middle line of the arm.
    s.height = 1.0f + 1.6f * Clamp01(depth / 2.2f) + 0.5f * Clamp01(1 - Length(p) / 12);
    s.gloss = 0.6f;
    return s;
  });
  Finish f;
  f.outline = Hex(0x14121F);
  return c.Resolve(f);
}

}  // namespace art
