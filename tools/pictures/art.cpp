/*
 * Draws small pictures from signed distance shapes and turns them into pixels. A shape pairs a
 * distance function, negative inside, with a box that bounds its inside; the shape operators wrap
 * these functions in new ones. A canvas holds several samples a pixel, and drawing a shape there
 * passes each sample inside it to a look, which makes a surface of colour, glow, height and gloss
 * from the depth and what lay there before. Placement applies to the draws that follow it, and
 * later draws cover earlier ones. Resolving comes last: it lights the samples, averages them into
 * pixels, adds the outline and may snap colours to the palette.
 */
#include "art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace art {

float Length(Vec v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}
float Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y;
}
// With y pointing down, as in the image rows, a positive angle turns clockwise on the screen.
Vec Rotate(Vec v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// Angle 0 points up and angles grow clockwise: a quarter turn gives (radius, 0), to the right.
Vec Polar(float radius, float angle) {
  return {radius * std::sin(angle), -radius * std::cos(angle)};
}

Rgb Hex(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f};
}

// Rounds to the nearest byte, so a colour from Hex comes back unchanged. The clamp is needed
// because highlights and glow can push a channel past 1, which would spill into its neighbour's
// bits.
uint32_t ToHex(Rgb c) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
  return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

Rgb Mix(Rgb a, Rgb b, float t) {
  return a * (1 - t) + b * t;
}
float Luma(Rgb c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}
float Clamp01(float v) {
  return std::min(1.0f, std::max(0.0f, v));
}
// The slope is 0 at both edges, which hides where the ramp starts and stops: with edges 0 and 1,
// 0.25 gives 0.15625. The edges must differ, since their distance is the divisor.
float Smooth(float edge0, float edge1, float v) {
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------------------------------
// Palette

const std::vector<uint32_t>& SheetPalette() {
  // NearestInPalette keeps a converted copy in this same order and returns a colour by index. On a
  // tie the earlier entry wins, so reordering can change a picture.
  static const std::vector<uint32_t> palette = {
      // ink: outlines and the deepest shadows
      0x07060C,
      0x0B0A14,
      0x14121F,
      // steel: the player's hull and cold metal
      0x1C2233,
      0x2B3449,
      0x414E69,
      0x5F6F8E,
      0x8696B4,
      0xADBBD3,
      0xD2DCEB,
      0xF0F4FA,
      // cyan: the player's engines, shot and sights
      0x0C2C3A,
      0x105468,
      0x158C9E,
      0x2CC4D4,
      0x7DEBF0,
      0xCFFCFA,
      // moss: the drone
      0x16240F,
      0x263F18,
      0x3B6024,
      0x58852F,
      0x80AE3E,
      0xB3D965,
      0xE2F4A4,
      // bronze and gold: the sentinel, the dreadnought's trim, the soul and the fire
      0x2E1A0D,
      0x552B12,
      0x84431A,
      0xB8641F,
      0xE08E2B,
      0xF6BC4E,
      0xFFE391,
      // blood: the hunter and the fire's edge
      0x24080E,
      0x4A0E1A,
      0x7A1424,
      0xB0202E,
      0xE0403C,
      0xFF7A5C,
      0xFFB9A0,
      // violet: the dreadnought and the reflector's glow
      0x1A0E2A,
      0x2E1A4A,
      0x48286E,
      0x6A3E98,
      0x9164C4,
      0xBC98E6,
      0xE6D4FF,
      // rose: the enemy bullets and the dreadnought's core
      0x4A0C34,
      0x84185E,
      0xC42C86,
      0xF25AB0,
      0xFF9CD2,
      0xFFD9EE,
      // ash and rust: wreckage and smoke
      0x1A1615,
      0x282220,
      0x3A312C,
      0x4F433B,
      0x6A5A4C,
      0x2A2430,
      0x3E3644,
      0x574D5C,
      // white heat
      0xFFF8E6,
  };
  return palette;
}

namespace {

struct Lab {
  float l, a, b;
};

// Undoes the sRGB transfer curve, because the matrices in ToLab expect linear light.
float Linear(float s) {
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

// Converts to Oklab, where plain distance follows perceived difference much better than in RGB:
// linear RGB to cone responses, cube roots, then lightness and two colour axes.
Lab ToLab(Rgb c) {
  const float r = Linear(Clamp01(c.r)), g = Linear(Clamp01(c.g)), b = Linear(Clamp01(c.b));
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

}  // namespace

uint32_t NearestInPalette(Rgb c) {
  // Converted once, on the first call, since the search runs for each pixel that is quantised.
  static const std::vector<Lab> labs = [] {
    std::vector<Lab> out;
    for (uint32_t p : SheetPalette()) out.push_back(ToLab(Hex(p)));
    return out;
  }();
  const Lab q = ToLab(c);
  float best = std::numeric_limits<float>::max();
  size_t pick = 0;
  for (size_t i = 0; i < labs.size(); ++i) {
    // Hue errors weigh a little more than lightness errors so that ramps keep their colour.
    const float dl = q.l - labs[i].l, da = q.a - labs[i].a, db = q.b - labs[i].b;
    // Squared distance is enough for ranking. An error of 0.1 in lightness costs 0.01, the same
    // error on a colour axis 0.014.
    const float e = dl * dl + 1.4f * (da * da + db * db);
    if (e < best) {
      best = e;
      pick = i;
    }
  }
  return SheetPalette()[pick];
}

// ---------------------------------------------------------------------------------------
// Randomness

uint64_t Rng::Next() {
  // This is SplitMix64: the state only steps by an odd constant, so it passes through all 2^64
  // values before repeating, and the mixing below scrambles a copy. Changing a constant changes
  // all pictures drawn from a given seed.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
float Rng::Float() {
  // The top 24 bits over 2^24: a float holds each such value exactly, so the result stays below 1.
  return static_cast<float>(Next() >> 40) / 16777216.0f;
}
float Rng::Range(float lo, float hi) {
  return lo + (hi - lo) * Float();
}

namespace {

// Hashes a grid point to a fixed value from 0 to 1, both included. The arithmetic is unsigned so
// that overflow wraps, which also makes negative coordinates usable.
float Lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

}  // namespace

float Noise(float x, float y, uint32_t seed) {
  // Floor, not a plain cast, keeps cells even across zero: -0.3 lies in cell -1 at fraction 0.7,
  // where a cast would put it in cell 0.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  // Smoothed fractions flatten the blend at the grid lines, so neighbouring cells meet without a
  // crease.
  const float tx = Smooth(0, 1, x - fx), ty = Smooth(0, 1, y - fy);
  const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Adds octaves of halving strength and divides by their sum, which keeps the result from 0 to 1:
// three octaves weigh 0.5, 0.25 and 0.125, and norm is 0.875. It needs at least one octave.
float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + static_cast<uint32_t>(i) * 101u);
    norm += amp;
    // The factor is not quite 2 and the origin shifts, so the grids of successive octaves do not
    // line up and show as a pattern.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f - 9.7f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// ---------------------------------------------------------------------------------------
// Shapes

namespace {

Box Around(Vec c, float r) {
  return {c.x - r, c.y - r, c.x + r, c.y + r};
}
Box Join(Box a, Box b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Boxes that do not touch give one with its sides swapped. Canvas::Visit sorts the corners again
// and then finds no sample inside the shape.
Box Meet(Box a, Box b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

Shape Circle(Vec c, float r) {
  return {[c, r](Vec p) { return Length(p - c) - r; }, Around(c, r)};
}

// An estimate of the distance, exactly 0 on the edge: the overshoot in scaled space divided by its
// slope. With radii 10 and 5, the point (20, 0) has k0 = 2 and k1 = 0.2, giving 10. The bounding
// circle of the longer radius holds at any angle.
Shape Ellipse(Vec c, float rx, float ry, float angle) {
  return {[c, rx, ry, angle](Vec p) {
            const Vec q = Rotate(p - c, -angle);
            const float k0 = Length({q.x / rx, q.y / ry});
            const float k1 = Length({q.x / (rx * rx), q.y / (ry * ry)});
            // At the centre the slope is 0 and cannot divide; the nearest edge is the shorter
            // radius away.
            if (k1 == 0) return -std::min(rx, ry);
            return k0 * (k0 - 1) / k1;
          },
          Around(c, std::max(rx, ry))};
}

// Takes the distance to the nearest edge and its sign from counting crossings, so the points may
// run either way round, and an area the outline covers twice counts as outside. It needs at least
// one point, and the box must be built before v is moved into the function.
Shape Polygon(std::vector<Vec> v) {
  Box box{v[0].x, v[0].y, v[0].x, v[0].y};
  for (Vec p : v) box = Join(box, {p.x, p.y, p.x, p.y});
  return {[v = std::move(v)](Vec p) {
            float d = Dot(p - v[0], p - v[0]);
            float s = 1;
            for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
              const Vec e = v[j] - v[i];
              const Vec w = p - v[i];
              const float t = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
              const Vec b = w - e * t;
              d = std::min(d, Dot(b, b));
              // One end of the edge counts and the other does not, so a ray through a shared
              // corner crosses once, not twice.
              const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          box};
}

// The ends must differ, because the projection onto the segment divides by its squared length.
Shape Capsule(Vec a, Vec b, float r) {
  return {[a, b, r](Vec p) {
            const Vec pa = p - a, ba = b - a;
            const float t = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
            return Length(pa - ba * t) - r;
          },
          Join(Around(a, r), Around(b, r))};
}

// Measures to a box shrunk by the radius, then takes the radius off again, which rounds the
// corners. With half sizes 10 and 4 and radius 2, the point (12, 0) gives qx = 4 and a distance of
// 2. The radius should not exceed either half size.
Shape RoundBox(Vec c, float half_w, float half_h, float radius, float angle) {
  return {[=](Vec p) {
            const Vec q = Rotate(p - c, -angle);
            const float qx = std::abs(q.x) - (half_w - radius),
                        qy = std::abs(q.y) - (half_h - radius);
            const float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
            return outside + std::min(std::max(qx, qy), 0.0f) - radius;
          },
          Around(c, Length({half_w, half_h}))};
}

Shape Ring(Vec c, float r_in, float r_out) {
  const float mid = (r_in + r_out) / 2, half = (r_out - r_in) / 2;
  return {[=](Vec p) { return std::abs(Length(p - c) - mid) - half; }, Around(c, r_out)};
}

// Cuts a ring with a fan of points from the centre; the angles are Polar's, clockwise from the
// top.
Shape Arc(Vec c, float r_in, float r_out, float from, float to) {
  std::vector<Vec> fan{c};
  // Steps of at most 0.2 radians, together with the reach of 1.6 radii, keep the fan's straight
  // chords clear of the ring's outer edge. A span of 0.9 gives 5 steps.
  const int steps = std::max(2, static_cast<int>(std::ceil((to - from) / 0.2f)));
  for (int i = 0; i <= steps; ++i) {
    fan.push_back(c + Polar(r_out * 1.6f, from + (to - from) * static_cast<float>(i) /
                                                     static_cast<float>(steps)));
  }
  return Intersect(Ring(c, r_in, r_out), Polygon(fan));
}

// Inside, the depth is that of whichever part is deeper, so a bevel follows each part instead of
// the joined outline.
Shape Union(Shape a, Shape b) {
  const Box box = Join(a.box, b.box);
  return {[a = std::move(a.d), b = std::move(b.d)](Vec p) { return std::min(a(p), b(p)); }, box};
}

Shape Intersect(Shape a, Shape b) {
  const Box box = Meet(a.box, b.box);
  return {[a = std::move(a.d), b = std::move(b.d)](Vec p) { return std::max(a(p), b(p)); }, box};
}

// Negating b's distance swaps its inside and outside. Cutting never enlarges a, so its box still
// holds.
Shape Subtract(Shape a, Shape b) {
  const Box box = a.box;
  return {[a = std::move(a.d), b = std::move(b.d)](Vec p) { return std::max(a(p), -b(p)); }, box};
}

Shape Grow(Shape a, float by) {
  const Box box{a.box.x0 - by, a.box.y0 - by, a.box.x1 + by, a.box.y1 + by};
  return {[a = std::move(a.d), by](Vec p) { return a(p) - by; }, box};
}

// Walks the points back in reverse, so the result is one continuous outline. Points at exactly x =
// 0 are not doubled: (0, -5), (3, 0), (0, 4) gains only (-3, 0).
std::vector<Vec> MirrorX(const std::vector<Vec>& right) {
  std::vector<Vec> out = right;
  for (auto it = right.rbegin(); it != right.rend(); ++it) {
    if (it->x != 0) out.push_back({-it->x, it->y});
  }
  return out;
}

// Turns about the origin first and moves afterwards; the other order would swing the points around
// it.
std::vector<Vec> Moved(std::vector<Vec> points, Vec by, float angle) {
  for (Vec& p : points) p = Rotate(p, angle) + by;
  return points;
}

// ---------------------------------------------------------------------------------------
// Looks

namespace {

// A quarter circle: 0 at the edge, 1 from `width` inwards, and already 0.87 halfway.
float RoundedRise(float depth, float width) {
  const float t = 1 - Clamp01(depth / width);
  return std::sqrt(std::max(0.0f, 1 - t * t));
}

}  // namespace

// Replaces whatever lay beneath. The height matters only through its differences between samples,
// which Canvas::Resolve turns into light and shade.
Look Plate(Rgb albedo, float base, float raise, float bevel, float gloss) {
  return [=](Vec, float depth, const Surf&) {
    return Surf{albedo, {}, base + raise * RoundedRise(depth, bevel), gloss, true};
  };
}

// A bevel as wide as the radius leaves no flat top, so a circle of that radius rises all the way
// to its centre.
Look Dome(Rgb albedo, float base, float raise, float radius, float gloss) {
  return Plate(albedo, base, raise, radius, gloss);
}

// Unlit, so its colour comes out the same whatever the slope, but its height still tilts the
// shading of lit samples beside it.
Look Glow(Rgb core, Rgb rim, float reach, float height) {
  return [=](Vec, float depth, const Surf&) {
    const float t = Clamp01(depth / reach);
    return Surf{{}, Mix(rim, core, t * t * (3 - 2 * t)), height, 0, false};
  };
}

// Darkens and lowers what is there, keeping its gloss and lighting; the step in height is what
// shades the groove's sides. On an empty sample it would start from a default surface, which
// Mode::kOnto avoids.
Look Groove(float darken, float sink) {
  return [=](Vec, float, const Surf& under) {
    Surf s = under;
    s.albedo = s.albedo * (1 - darken);
    s.emit = s.emit * (1 - darken);
    s.height -= sink;
    return s;
  };
}

// Glow fades as the tint grows, so at 1 only the colour is left, still shaded by the height
// beneath.
Look Tint(Rgb colour, float amount) {
  return [=](Vec, float, const Surf& under) {
    Surf s = under;
    s.albedo = Mix(s.albedo, colour, amount);
    s.emit = s.emit * (1 - amount);
    return s;
  };
}

// ---------------------------------------------------------------------------------------
// Images and the canvas

Image::Image(int width, int height)
    : w(width),
      h(height),
      rgb(static_cast<size_t>(width * height), 0xFFFFFF),
      on(static_cast<size_t>(width * height), 0) {}

// Pixels outside the image are ignored, so callers can draw across its edge.
void Image::Set(int x, int y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  rgb[static_cast<size_t>(y * w + x)] = colour;
  on[static_cast<size_t>(y * w + x)] = 1;
}

void Image::Clear(int x, int y) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  rgb[static_cast<size_t>(y * w + x)] = 0xFFFFFF;
  on[static_cast<size_t>(y * w + x)] = 0;
}

// Width and height are in output pixels, `ss` is the samples along each side of a pixel, and
// `zoom` the pixels to a drawing unit. Memory grows with the square of `ss`.
Canvas::Canvas(int w, int h, int ss, float zoom)
    : w_(w), h_(h), ss_(ss), zoom_(zoom), samples_(static_cast<size_t>(w * ss * h * ss)) {}

// Affects later calls only; samples already drawn stay put. The scale must not be 0, since Visit
// divides by it.
void Canvas::Place(Vec origin, float angle, float scale) {
  origin_ = origin;
  angle_ = angle;
  scale_ = scale;
}

// Calls f for each sample whose centre lies inside the shape, with its position in the shape's own
// units and its depth. Depth includes the placement's scale but not the zoom: 3 units deep at
// scale 2 is passed as 6, so bevels keep their width when a shape is placed larger.
template <typename F>
void Canvas::Visit(const Shape& shape, F&& f) {
  // The shape's box in pixels: the four corners of its local box, placed.
  const Vec corners[4] = {{shape.box.x0, shape.box.y0},
                          {shape.box.x1, shape.box.y0},
                          {shape.box.x0, shape.box.y1},
                          {shape.box.x1, shape.box.y1}};
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (Vec c : corners) {
    const Vec p = (origin_ + Rotate(c * scale_, angle_)) * zoom_;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  const int sw = w_ * ss_, sh = h_ * ss_;
  const float fs = static_cast<float>(ss_);
  // One sample of margin covers rounding, and the clamp keeps indices on the canvas. A shape
  // wholly off it leaves an empty range.
  const int i0 = std::max(0, static_cast<int>(std::floor(x0 * fs)) - 1);
  const int j0 = std::max(0, static_cast<int>(std::floor(y0 * fs)) - 1);
  const int i1 = std::min(sw - 1, static_cast<int>(std::ceil(x1 * fs)) + 1);
  const int j1 = std::min(sh - 1, static_cast<int>(std::ceil(y1 * fs)) + 1);
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      // Undoes the corner mapping in reverse order, from the sample's centre: with 4 samples a
      // pixel and zoom 2, i = 9 lies at 2.375 pixels, or 1.1875 units.
      const Vec p = Vec{(static_cast<float>(i) + 0.5f) / fs, (static_cast<float>(j) + 0.5f) / fs} *
                    (1 / zoom_);
      const Vec local = Rotate(p - origin_, -angle_) * (1 / scale_);
      const float d = shape.d(local);
      if (d < 0) f(samples_[static_cast<size_t>(j * sw + i)], local, -d * scale_);
    }
  }
}

void Canvas::Draw(const Shape& shape, const Look& look, Mode mode) {
  Visit(shape, [&](Sample& s, Vec local, float depth) {
    if (mode == Mode::kOnto && !s.on) return;
    if (mode == Mode::kUnder && s.on) return;
    // Erase clears only the flag, so the old surface is still stored; testing `on` keeps it from
    // reaching the look.
    s.s = look(local, depth, s.on ? s.s : Surf{});
    s.on = true;
  });
}

void Canvas::Erase(const Shape& shape) {
  Visit(shape, [](Sample& s, Vec, float) { s.on = false; });
}

// Leaves the samples as they are, so one drawing can be resolved again with another finish.
Image Canvas::Resolve(const Finish& finish) const {
  const int sw = w_ * ss_, sh = h_ * ss_;
  // Light from the top left and a little in front; a flat surface shows its own colour.
  const float lx = -0.55f, ly = -0.75f, lz = 0.95f;
  const float ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  const float Lx = lx / ln, Ly = ly / ln, Lz = lz / ln;
  // The half vector between the light and a viewer straight ahead, used for the highlight.
  const float hx0 = Lx, hy0 = Ly, hz0 = Lz + 1;
  const float hn = std::sqrt(hx0 * hx0 + hy0 * hy0 + hz0 * hz0);
  const float Hx = hx0 / hn, Hy = hy0 / hn, Hz = hz0 / hn;
  const float ambient = 0.32f;
  // Slopes are taken half a pixel to each side: with 4 samples a pixel, k is 2 and the span is 1
  // unit at zoom 1.
  const int k = std::max(1, ss_ / 2);
  // The height differences are taken over `span` units of the drawing, so a zoomed picture
  // shows the same slopes.
  const float span = 2.0f * static_cast<float>(k) / static_cast<float>(ss_) / zoom_;

  // An empty or outside neighbour counts as level with the sample, so the silhouette does not
  // shade like a cliff.
  auto height_at = [&](int i, int j, float own) {
    if (i < 0 || j < 0 || i >= sw || j >= sh) return own;
    const Sample& s = samples_[static_cast<size_t>(j * sw + i)];
    return s.on ? s.s.height : own;
  };

  std::vector<Rgb> shaded(samples_.size());
  for (int j = 0; j < sh; ++j) {
    for (int i = 0; i < sw; ++i) {
      const Sample& s = samples_[static_cast<size_t>(j * sw + i)];
      if (!s.on) continue;
      Rgb c = s.s.albedo;
      if (s.s.lit) {
        const float h = s.s.height;
        const float dx = (height_at(i + k, j, h) - height_at(i - k, j, h)) / span;
        const float dy = (height_at(i, j + k, h) - height_at(i, j - k, h)) / span;
        const float nn = std::sqrt(dx * dx + dy * dy + 1);
        const float nx = -dx / nn, ny = -dy / nn, nz = 1 / nn;
        // Dividing by Lz makes a flat surface come out at exactly 1. The light below then runs
        // from 0.32, facing away, to about 1.27, facing the light.
        const float diffuse = std::max(0.0f, nx * Lx + ny * Ly + nz * Lz) / Lz;
        const float light = std::clamp(ambient + (1 - ambient) * diffuse, 0.15f, 1.7f);
        // A flat surface still gets about 0.12 of its gloss from this, so glossy plates are
        // slightly brighter than their colour.
        const float specular = std::pow(std::max(0.0f, nx * Hx + ny * Hy + nz * Hz), 28.0f);
        c = c * light + Rgb{1, 1, 0.95f} * (s.s.gloss * specular);
      }
      shaded[static_cast<size_t>(j * sw + i)] = c + s.s.emit;
    }
  }

  Image img(w_, h_);
  std::vector<Rgb> colour(static_cast<size_t>(w_ * h_));
  const float all = static_cast<float>(ss_ * ss_);
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      Rgb sum;
      int count = 0;
      for (int j = y * ss_; j < (y + 1) * ss_; ++j) {
        for (int i = x * ss_; i < (x + 1) * ss_; ++i) {
          // Empty samples are left out of the colour and lower only the coverage, so an edge pixel
          // is not washed out by the background.
          if (!samples_[static_cast<size_t>(j * sw + i)].on) continue;
          sum = sum + shaded[static_cast<size_t>(j * sw + i)];
          ++count;
        }
      }
      const float cov = static_cast<float>(count) / all;
      // The test for 0 is needed even when the finish accepts any coverage, as the average divides
      // by the count.
      if (count == 0 || cov < finish.coverage) continue;
      Rgb c = sum * (1.0f / static_cast<float>(count));
      // A pixel only partly covered is an edge: it leans towards the dark outline, never
      // towards white, so no bright fringe meets the playfield.
      const float lean = finish.edge_dark * Clamp01((1 - cov) / (1 - finish.coverage + 1e-6f));
      // With a threshold of 0.5, a pixel three quarters covered leans by half of edge_dark, one at
      // the threshold by all of it, and a full one not at all.
      c = Mix(c, finish.outline, lean);
      colour[static_cast<size_t>(y * w_ + x)] = c;
      img.on[static_cast<size_t>(y * w_ + x)] = 1;
    }
  }

  // The outline grows one ring of pixels at a time, each ring taking a little of the colour
  // inside it.
  for (int pass = 0; finish.outline_reach > 0 && pass < finish.outline_width; ++pass) {
    // Each ring is gathered apart and added after the scan; written straight into the image, its
    // pixels would count as neighbours in the same pass and the outline would run on.
    std::vector<uint8_t> ring(img.on.size(), 0);
    std::vector<Rgb> ring_colour(img.on.size());
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (img.On(x, y)) continue;
        Rgb sum;
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            // A reach of 4 uses only the side neighbours, which leaves diagonal corners open;
            // other positive values use all eight.
            if (finish.outline_reach == 4 && dx != 0 && dy != 0) continue;
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_ || !img.On(nx, ny)) continue;
            sum = sum + colour[static_cast<size_t>(ny * w_ + nx)];
            ++count;
          }
        }
        if (count == 0) continue;
        const Rgb near = sum * (0.3f / static_cast<float>(count));
        ring[static_cast<size_t>(y * w_ + x)] = 1;
        // With selout 0 the ring is the plain outline colour, with 1 it is 0.3 of the inner
        // colour. The next ring starts from this one, so it is darker still.
        ring_colour[static_cast<size_t>(y * w_ + x)] = Mix(finish.outline, near, finish.selout);
      }
    }
    for (size_t i = 0; i < ring.size(); ++i) {
      if (!ring[i]) continue;
      img.on[i] = 1;
      colour[i] = ring_colour[i];
    }
  }

  for (size_t i = 0; i < img.on.size(); ++i) {
    if (!img.on[i]) continue;
    // Quantising comes after all blending, so no mixed colour falls outside the palette. Pixels
    // that are off keep the white the image began with.
    img.rgb[i] = finish.quantize ? NearestInPalette(colour[i]) : ToHex(colour[i]);
  }
  return img;
}

}  // namespace art
