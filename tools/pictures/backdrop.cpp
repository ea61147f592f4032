#include "backdrop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "art.h"

namespace art {

namespace {

// The planet's limb runs as a wide arc from the lower left to the right edge.
constexpr float kPlanetX = 760, kPlanetY = 1240, kPlanetR = 1000;
// A small moon high on the left, lit on its lower right by the hidden sun.
constexpr float kMoonX = 92, kMoonY = 84, kMoonR = 15;

// Ordered dither so that the slow gradients do not band.
float Bayer(int x, int y) {
  static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (static_cast<float>(kMatrix[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
}

}  // namespace

zanthor::Surface DrawBackdrop(int width, int height) {
  std::vector<Rgb> px(static_cast<size_t>(width * height));
  auto at = [&](int x, int y) -> Rgb& { return px[static_cast<size_t>(y * width + x)]; };

  // Sky: a deep blue that lifts a little towards the planet, with faint violet and teal haze.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      Rgb c = Mix(Hex(0x05060F), Hex(0x090B1C), fy / static_cast<float>(height));
      const float violet = Smooth(0.48f, 0.82f, Fbm(fx / 160, fy / 130, 11, 5));
      const float teal = Smooth(0.55f, 0.88f, Fbm(fx / 95 + 40, fy / 110, 23, 5));
      c = c + Hex(0x160C28) * (0.6f * violet) + Hex(0x08182A) * (0.55f * teal);
      at(x, y) = c;
    }
  }

  // Stars: most of them faint, a few brighter with a soft cross; tinted blue, white or warm.
  Rng rng(0x57A25);
  const Rgb tints[] = {Hex(0xB8C8FF), Hex(0xF0F0FF), Hex(0xFFE6C8), Hex(0xC8F0FF)};
  auto add = [&](int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < width && y < height) at(x, y) = at(x, y) + c;
  };
  for (int i = 0; i < 430; ++i) {
    const int x = static_cast<int>(rng.Range(0, static_cast<float>(width)));
    const int y = static_cast<int>(rng.Range(0, static_cast<float>(height)));
    const float r = rng.Float();
    const float b = 0.06f + 0.22f * r * r * r;
    const Rgb tint = tints[rng.Next() % 4];
    add(x, y, tint * b);
    if (b > 0.2f) {
      add(x - 1, y, tint * (b * 0.3f));
      add(x + 1, y, tint * (b * 0.3f));
      add(x, y - 1, tint * (b * 0.3f));
      add(x, y + 1, tint * (b * 0.3f));
    }
  }

  // The moon: a dark disc with a thin lit crescent and a few soft craters.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - kMoonX,
                  dy = static_cast<float>(y) + 0.5f - kMoonY;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > kMoonR + 1) continue;
      const float inside = Clamp01(kMoonR + 0.5f - d);
      const float lit = Smooth(-0.2f, 0.75f, (dx * 0.6f + dy * 0.8f) / kMoonR - 0.15f);
      const float crater = Fbm(dx / 4.5f, dy / 4.5f, 77, 3);
      const Rgb surface = Mix(Hex(0x0A0B16), Hex(0x2E3044), lit * (0.75f + 0.35f * crater));
      at(x, y) = Mix(at(x, y), surface, inside);
    }
  }

  // The planet: night side nearly black, faint seas and continents, scattered city lights,
  // and a thin band of air along the limb where the hidden sun shines through.
  auto planet = [](float fx, float fy, Rgb sky, uint64_t spot_seed) {
    const float d =
        std::sqrt((fx - kPlanetX) * (fx - kPlanetX) + (fy - kPlanetY) * (fy - kPlanetY)) - kPlanetR;
    // The air glows more towards the right, nearer the sun.
    const float sun = 0.35f + 0.65f * Smooth(100, 576, fx);
    const Rgb air = Mix(Hex(0x123050), Hex(0x1E4660), sun);
    if (d >= 0) return sky + air * (sun * 0.9f * std::exp(-d / 7.0f));
    const float depth = -d;
    const float land = Fbm(fx / 70, fy / 38, 91, 5);
    Rgb ground = Mix(Hex(0x04050B), Hex(0x080A12), Smooth(0.45f, 0.6f, land));
    // City lights on land, gathered in clusters, dimmer towards the limb.
    const float towns = Fbm(fx / 22, fy / 13, 313, 3);
    if (land > 0.55f && towns > 0.62f) {
      Rng spot(spot_seed);
      if (spot.Float() < 0.02f + 0.25f * (towns - 0.6f)) {
        ground = ground + Hex(0x3A2810) * (spot.Range(0.35f, 1.0f) * Smooth(4, 40, depth));
      }
    }
    // A thin rim of air over the edge, fading into the night.
    return ground +
           air * (sun * (0.8f * std::exp(-depth / 2.2f) + 0.18f * std::exp(-depth / 18.0f)));
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      const float d =
          std::sqrt((fx - kPlanetX) * (fx - kPlanetX) + (fy - kPlanetY) * (fy - kPlanetY)) -
          kPlanetR;
      if (d > 60) continue;
      const uint64_t spot =
          (static_cast<uint64_t>(x) * 73856093u) ^ (static_cast<uint64_t>(y) * 19349663u);
      if (std::abs(d) > 3) {
        at(x, y) = planet(fx, fy, at(x, y), spot);
        continue;
      }
      // Near the limb: 4 x 4 samples, so the edge of the world is smooth.
      Rgb sum;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          sum = sum + planet(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4,
                             static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4, at(x, y),
                             spot);
        }
      }
      at(x, y) = sum * (1.0f / 16);
    }
  }

  zanthor::Surface out;
  out.Resize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = at(x, y);
      const float dither = Bayer(x, y) / 255.0f;
      out.Row(y)[x] = ToHex({c.r + dither, c.g + dither, c.b + dither});
    }
  }
  return out;
}

}  // namespace art
