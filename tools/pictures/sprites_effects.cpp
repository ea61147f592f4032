// Fire, wreckage, the two pick-ups and the enemy bullet.
#include <cmath>

#include "sprites.h"

namespace art {

namespace {

// Builds the effect tiles by stacking shapes on an oversampled canvas, each shape filled by a look
// that turns the depth below its rim into colour and height. Place moves the origin to the tile's
// middle, so shapes and random points are given relative to it. Draw and Erase then act in call
// order, which decides what covers or cuts what, and Resolve applies the outline settings and
// yields the picture. The explosion and the wreck draw on generators with fixed seeds, so they
// come out the same on every run, and one extra random draw changes what follows it.
const Vec kMid{32, 32};

// The colour of fire by heat: 0 a dull red edge, 1 white heat.
Rgb Fire(float heat) {
  static const struct {
    float at;
    uint32_t colour;
  } kStops[] = {{0.00f, 0x4A0E1A}, {0.15f, 0xB0202E}, {0.32f, 0xE0403C}, {0.50f, 0xE08E2B},
                {0.68f, 0xF6BC4E}, {0.84f, 0xFFE391}, {1.00f, 0xFFF8E6}};
  // Callers may pass heat beyond 1, as the flash and the soul do with 1.1; the clamp turns that
  // into white heat.
  heat = Clamp01(heat);
  for (size_t i = 1; i < std::size(kStops); ++i) {
    if (heat <= kStops[i].at) {
      // Heat 0.41 stops at the 0.50 entry: t = (0.41 - 0.32) / 0.18 = 0.5, halfway between the two
      // colours. The stops must rise strictly, or this divides by zero.
      const float t = (heat - kStops[i - 1].at) / (kStops[i].at - kStops[i - 1].at);
      return Mix(Hex(kStops[i - 1].colour), Hex(kStops[i].colour), t);
    }
  }
  return Hex(kStops[std::size(kStops) - 1].colour);
}

// A ball with a lumpy edge, the lumps set by `seed`.
Shape Blob(Vec c, float r, float wobble, float freq, uint32_t seed) {
  return {[=](Vec p) {
            const Vec q = p - c;
            const float a = std::atan2(q.y, q.x);
            // The noise is read along a circle of radius `freq`, not by the angle itself, so the
            // edge closes without a seam where atan2 jumps from pi to -pi. A larger `freq` gives
            // more lumps.
            const float n = Fbm(std::cos(a) * freq + 10, std::sin(a) * freq + 10, seed, 3);
            // Negative inside, positive outside. Noise from 0 to 1 moves the radius between r * (1
            // - wobble) and r * (1 + wobble), and the bounds below rely on that upper limit: 24.5
            // with wobble 0.2 reaches 29.4.
            return Length(q) - r * (1 + wobble * (n - 0.5f) * 2);
          },
          {c.x - r * (1 + wobble), c.y - r * (1 + wobble), c.x + r * (1 + wobble),
           c.y + r * (1 + wobble)}};
}

// Fire that is hotter deeper inside: `edge` heat at the rim, `core` heat `reach` pixels in.
Look Flame(float edge, float core, float reach) {
  return [=](Vec, float depth, const Surf&) {
    Surf s;
    s.lit = false;
    // Flame(0.12, 0.95, 15) gives heat 0.535 at 7.5 pixels in and stays at 0.95 from 15 pixels on.
    // `reach` must be above zero.
    s.emit = Fire(edge + (core - edge) * Clamp01(depth / reach));
    return s;
  };
}

// Lit smoke, darker where it is thin.
Look Smoke(Rgb colour, float raise, float radius) {
  return [=](Vec, float depth, const Surf&) {
    Surf s;
    // The rim already has 0.3 of the full colour, and the mix is complete 1.4 pixels in.
    s.albedo = Mix(Hex(0x1A1615), colour, Clamp01(depth / 2.0f + 0.3f));
    // The root makes the puff rise steeply at its rim and flatten on top, like a ball: with raise
    // 2 and radius 4, depth 1 already gives height 1. Clamping first keeps a negative depth out of
    // the root.
    s.height = raise * std::sqrt(Clamp01(depth / radius));
    s.gloss = 0.05f;
    return s;
  };
}

// A random point between radii r0 and r1 around the middle. The draws are made one after
// the other (angle, then radius): never two draws in one call's arguments, whose order the
// compiler may choose.
Vec Scatter(Rng& rng, float r0, float r1) {
  const float a = rng.Range(0, 2 * kPi);
  // The radius is spread evenly, not the area, so points lie denser towards the inner radius.
  return Polar(rng.Range(r0, r1), a);
}

void Sparks(Canvas& c, Rng& rng, int count, float r0, float r1, float size, float heat) {
  for (int i = 0; i < count; ++i) {
    const float a = rng.Range(0, 2 * kPi);
    const Vec at = Polar(rng.Range(r0, r1), a);
    const float s = size * rng.Range(0.7f, 1.2f);
    // The reach equals the spark's own radius, so full heat is met just at its centre. Callers
    // keep r1 plus 1.2 times the size below 32, the distance from the middle to the tile's edge.
    c.Draw(Circle(at, s), Flame(heat - 0.25f, heat, s));
  }
}

}  // namespace

Image DrawExplosion(int stage) {
  Canvas c(64, 64, 6);
  c.Place(kMid);
  // Each stage has its own stream, so changing the draws of one stage leaves the others as they
  // are. The noise seed below is separate and uses up no draws.
  Rng rng(0xB0A5 + static_cast<uint64_t>(stage) * 977);
  const uint32_t seed = 40u + static_cast<uint32_t>(stage);
  Finish f;
  f.outline = Hex(0x24080E);
  f.outline_reach = 4;
  f.selout = 0.5f;
  f.edge_dark = 0.35f;
  switch (stage) {
    case 0: {  // the flash: a white-hot star that swallows the target
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 4 + kPi / 8;
        const float len = (i % 2 == 1) ? 30.0f : 23.0f;
        // The ray's base sits 6 pixels out and is hidden by the blob drawn next, whose edge never
        // comes nearer than about 13.6.
        c.Draw(Polygon({Polar(6, a - 0.4f), Polar(len, a), Polar(6, a + 0.4f)}),
               [len](Vec p, float, const Surf&) {
                 Surf s;
                 s.lit = false;
                 // The inner sixth of the ray is white, as the value is still 1 or more there; the
                 // tip ends at heat 0.5.
                 s.emit = Fire(1.1f - 0.6f * Length(p) / len);
                 return s;
               });
      }
      c.Draw(Blob({0, 0}, 15.5f, 0.12f, 2.0f, seed), Flame(0.6f, 1.0f, 6.0f));
      c.Draw(Circle({0, 0}, 9.5f), Flame(0.97f, 1.0f, 2.0f));
      break;
    }
    case 1: {  // the fireball swells
      c.Draw(Blob({0, 0}, 19.0f, 0.2f, 2.3f, seed), Flame(0.12f, 0.95f, 15.0f));
      for (int i = 0; i < 5; ++i) {
        const Vec at = Scatter(rng, 3, 9);
        c.Draw(Circle(at, rng.Range(3.5f, 5.5f)), Flame(0.8f, 1.0f, 3.0f), Mode::kOnto);
      }
      Sparks(c, rng, 11, 22, 28.5f, 1.4f, 0.9f);
      break;
    }
    case 2: {  // it billows and cools, torn by smoke
      c.Draw(Blob({0, 0}, 24.5f, 0.2f, 2.6f, seed), Flame(0.08f, 0.7f, 16.0f));
      // Holes open where the noise exceeds 0.56, but only outside radius 13, so the heart of the
      // fire stays whole. Erasing comes before the smoke and sparks, which are therefore not cut.
      c.Erase(Intersect(
          Shape{[seed](Vec p) { return (0.56f - Fbm(p.x / 6.5f, p.y / 6.5f, seed + 7, 3)) * 8; },
                {-32, -32, 32, 32}},
          Subtract(Circle({0, 0}, 40), Circle({0, 0}, 13))));
      for (int i = 0; i < 7; ++i) {
        const Vec at = Scatter(rng, 12, 21);
        c.Draw(Circle(at, rng.Range(3.5f, 5.5f)), Smoke(Hex(0x3E3644), 2.0f, 4.0f), Mode::kOnto);
      }
      Sparks(c, rng, 9, 25, 29.5f, 1.1f, 0.7f);
      break;
    }
    default: {  // a pall of smoke with the last embers, breaking up at its edge
      for (int i = 0; i < 16; ++i) {
        // Even steps of about 0.39 radians with a jitter of at most 0.2 keep puffs on every side;
        // free scattering could leave one side bare.
        const float a = static_cast<float>(i) * 2 * kPi / 16 + rng.Range(-0.2f, 0.2f);
        const Vec at = Polar(rng.Range(15, 22), a);
        const float r = rng.Range(3.8f, 6.2f);
        c.Draw(Circle(at, r), Smoke(i % 3 == 0 ? Hex(0x574D5C) : Hex(0x3E3644), 2.0f, r));
      }
      // Fills the middle of the ring of puffs; kUnder puts it behind them although it is drawn
      // later.
      c.Draw(Blob({0, 0}, 16.0f, 0.18f, 2.0f, seed + 3), Smoke(Hex(0x2A2430), 1.4f, 8.0f),
             Mode::kUnder);
      for (int i = 0; i < 5; ++i) {
        const Vec at = Scatter(rng, 2, 11);
        c.Draw(Circle(at, rng.Range(3.0f, 4.5f)), Smoke(Hex(0x3E3644), 2.4f, 4.0f));
      }
      for (int i = 0; i < 9; ++i) {
        const Vec at = Scatter(rng, 4, 20);
        c.Draw(Circle(at, rng.Range(0.9f, 1.7f)), Flame(0.1f, 0.5f, 1.2f), Mode::kOnto);
      }
      // The same tearing as in the stage before, now outside radius 17. It cuts puffs and embers
      // alike, while the sparks drawn afterwards stay whole.
      c.Erase(Intersect(
          Shape{[seed](Vec p) { return (0.6f - Fbm(p.x / 4.5f, p.y / 4.5f, seed + 9, 3)) * 8; },
                {-32, -32, 32, 32}},
          Subtract(Circle({0, 0}, 40), Circle({0, 0}, 17))));
      Sparks(c, rng, 6, 27, 29.5f, 0.9f, 0.45f);
      f.outline = Hex(0x0B0A14);
      break;
    }
  }
  return c.Resolve(f);
}

Image DrawWreck() {
  Canvas c(64, 64, 6);
  c.Place(kMid);
  Rng rng(0xDEB415);
  const Rgb metals[] = {Hex(0x282220), Hex(0x3A312C), Hex(0x4F433B), Hex(0x2B3449)};
  auto shard = [&](Vec at, float size, int corners) {
    std::vector<Vec> pts;
    const float turn = rng.Range(0, 2 * kPi);
    for (int k = 0; k < corners; ++k) {
      // The jitter is at most 0.3 of a step either way, so neighbouring corners keep at least 0.4
      // of a step between them and stay in order round the shard. With 5 corners that is 28.8
      // degrees, and the outline cannot cross itself.
      const float a = turn + 2 * kPi * (static_cast<float>(k) + rng.Range(-0.3f, 0.3f)) /
                                 static_cast<float>(corners);
      pts.push_back(at + Polar(size * rng.Range(0.55f, 1.0f), a));
    }
    return Polygon(pts);
  };
  // A few bent hull plates near the middle...
  for (int i = 0; i < 4; ++i) {
    const float turn = static_cast<float>(i) * kPi / 2 + rng.Range(0, 1);
    const Vec at = Polar(rng.Range(3, 11), turn);
    // i % 3 picks among the first three metals; the bluish fourth is kept for the struts.
    const Rgb m = metals[i % 3];
    // The size is drawn before the shard's turn and corners, because arguments are evaluated
    // before the body runs.
    c.Draw(shard(at, rng.Range(7, 10.5f), 5), Plate(m, 0.3f, 1.2f, 1.8f, 0.2f));
    const Vec seam_from = at + Polar(3, rng.Range(0, 2 * kPi));
    const Vec seam_to = at + Polar(3, rng.Range(0, 2 * kPi));
    c.Draw(Capsule(seam_from, seam_to, 0.4f), Groove(0.4f, 0.5f), Mode::kOnto);
  }
  // ...twisted struts...
  for (int i = 0; i < 3; ++i) {
    const Vec a = Scatter(rng, 4, 12);
    // The second Scatter serves as an offset, giving a strut 8 to 12 pixels long in a random
    // direction.
    const Vec b = a + Scatter(rng, 8, 12);
    c.Draw(Capsule(a, b, 0.9f), Plate(metals[3], 1.2f, 0.6f, 0.9f, 0.3f));
  }
  // ...and shards thrown further out.
  for (int i = 0; i < 14; ++i) {
    const Vec at = Scatter(rng, 13, 25);
    c.Draw(shard(at, rng.Range(1.8f, 3.6f), 3 + i % 2),
           Plate(metals[i % 3], 0.2f, 0.8f, 1.0f, 0.15f));
  }
  // Rust and soot, and a few embers still glowing.
  for (int i = 0; i < 5; ++i) {
    const Vec at = Scatter(rng, 0, 10);
    c.Draw(Circle(at, rng.Range(2, 4)), Tint(Hex(0x552B12), 0.45f), Mode::kOnto);
  }
  for (int i = 0; i < 4; ++i) {
    c.Draw(Circle(Scatter(rng, 2, 10), 0.9f), Glow(Hex(0x84431A), Hex(0x552B12), 0.8f, 1.5f),
           Mode::kOnto);
  }
  Finish f;
  f.outline = Hex(0x07060C);
  f.selout = 0.2f;
  return c.Resolve(f);
}

Image DrawSoul() {
  Canvas c(32, 32, 8);
  c.Place({16, 16});
  const Vec ring_mid{0, 6.2f};
  const Shape halo = Subtract(Ellipse(ring_mid, 13.4f, 4.4f), Ellipse(ring_mid, 11.4f, 2.9f));
  const Look ring_glow = Glow(Hex(0xFFE391), Hex(0xB8641F), 0.9f);
  // The back of the halo, then a warm aura, the flame, and the front of the halo.
  c.Draw(Intersect(halo, RoundBox({0, 0}, 16, 6.2f, 0)), ring_glow);
  c.Draw(Circle({0, -0.5f}, 10.2f), Glow(Hex(0xB8641F), Hex(0x2E1A0D), 6.0f));
  // The tongue's lower corners lie about 5.95 from the circle's centre, inside its radius of 6.4,
  // so no corner shows at the join.
  const Shape flame =
      Union(Circle({0, 2.2f}, 6.4f),
            Polygon({{-5.6f, 0.2f}, {-3.2f, -6.5f}, {0.8f, -13.2f}, {1.2f, -8.8f}, {5.6f, 0.2f}}));
  c.Draw(flame, [](Vec p, float depth, const Surf&) {
    Surf s;
    s.lit = false;
    const float core = Clamp01(1 - Length(p - Vec{0, 2.8f}) / 7.5f);
    // The tip stays near 0.5, while depth and nearness to the core add up to 0.3 each; Fire clamps
    // the possible 1.1.
    s.emit = Fire(0.5f + 0.3f * Clamp01(depth / 3.0f) + 0.3f * core);
    return s;
  });
  c.Draw(Circle({0, 3.0f}, 2.7f), Glow(Hex(0xFFFFFF), Hex(0xFFF8E6), 1.5f));
  c.Draw(Intersect(halo, RoundBox({0, 12.2f}, 16, 6.0f, 0)), ring_glow);
  // Motes drifting round it.
  for (Vec at : {Vec{-10.5f, -8.5f}, Vec{10.0f, -10.5f}, Vec{12.0f, -1.5f}}) {
    c.Draw(Circle(at, 1.0f), Glow(Hex(0xFFF8E6), Hex(0xF6BC4E), 0.9f));
  }
  Finish f;
  f.outline = Hex(0x14121F);
  f.outline_reach = 4;
  f.selout = 0.45f;
  f.edge_dark = 0.3f;
  return c.Resolve(f);
}

Image DrawReflector() {
  Canvas c(32, 32, 8);
  c.Place({16, 16});
  // Two arrows chasing each other round: everything turns back.
  const Look arrow = Glow(Hex(0xE6D4FF), Hex(0x6A3E98), 0.9f);
  for (int i = 0; i < 2; ++i) {
    const float a0 = 0.45f + static_cast<float>(i) * kPi, a1 = a0 + 2.1f;
    c.Draw(Arc({0, 0}, 11.4f, 13.0f, a0, a1), arrow);
    // The head starts 0.05 radians before the arc ends, so no gap shows between them. It ends at
    // 3.17 for the first arrow, short of the second arrow's start at 3.59.
    c.Draw(Polygon({Polar(9.5f, a1 - 0.05f), Polar(12.2f, a1 + 0.62f), Polar(14.9f, a1 - 0.05f)}),
           arrow);
  }
  // A faceted mirror: a low pyramid on a hexagon, each face catching the light differently.
  std::vector<Vec> hexagon;
  for (int i = 0; i < 6; ++i) hexagon.push_back(Polar(9.6f, static_cast<float>(i) * kPi / 3));
  c.Draw(Polygon(hexagon), [](Vec, float depth, const Surf&) {
    Surf s;
    s.albedo = Hex(0xB4B8DE);
    // Height grows with the distance from the nearest side, which makes six flat faces. It levels
    // off at depth 7, and the gem covers the small flat top.
    s.height = 0.5f + 6.5f * Clamp01(depth / 7.0f);
    s.gloss = 0.8f;
    s.emit = Hex(0x48286E) * 0.5f;
    return s;
  });
  std::vector<Vec> gem;
  for (int i = 0; i < 4; ++i) gem.push_back(Polar(3.0f, static_cast<float>(i) * kPi / 2));
  c.Draw(Polygon(gem), Glow(Hex(0xFFF8E6), Hex(0xBC98E6), 1.6f, 4));
  Finish f;
  f.outline = Hex(0x0B0A14);
  f.selout = 0.45f;
  return c.Resolve(f);
}

Image DrawBulletSpark(int variant) {
  Canvas c(16, 16, 8);
  c.Place({8, 8});
  // `variant` indexes both tables unchecked and must be 0 to 3. Variant 2 gets no rays, only the
  // largest ball.
  const float halo[] = {4.6f, 3.8f, 5.4f, 3.4f};
  const float core[] = {2.6f, 2.4f, 3.2f, 2.2f};
  c.Draw(Circle({0, 0}, halo[variant]), Glow(Hex(0xF25AB0), Hex(0x84185E), 2.0f));
  const Look ray = [](Vec p, float, const Surf&) {
    Surf s;
    s.lit = false;
    s.emit = Mix(Hex(0xFFD9EE), Hex(0xC42C86), Clamp01(Length(p) / 7));
    return s;
  };
  auto rays = [&](float turn, float len, int count) {
    for (int i = 0; i < count; ++i) {
      const float a = turn + static_cast<float>(i) * 2 * kPi / static_cast<float>(count);
      // The ray's base corners lie at radius 2, under even the smallest core of 2.2, so the core
      // must be drawn after the rays.
      c.Draw(Polygon({Polar(2.0f, a - 0.75f), Polar(len, a), Polar(2.0f, a + 0.75f)}), ray);
    }
  };
  if (variant == 0) rays(0, 7.2f, 4);
  if (variant == 1) rays(kPi / 4, 7.6f, 4);
  // Two crosses an eighth of a turn apart make an eight-pointed star with long and short points in
  // turn.
  if (variant == 3) {
    rays(0, 6.8f, 4);
    rays(kPi / 4, 5.8f, 4);
  }
  c.Draw(Circle({0, 0}, core[variant]), Glow(Hex(0xFFF8E6), Hex(0xFF9CD2), core[variant] * 0.7f));
  Finish f;
  f.outline = Hex(0x14121F);
  f.outline_reach = 4;
  f.selout = 0.5f;
  f.edge_dark = 0.3f;
  return c.Resolve(f);
}

}  // namespace art
