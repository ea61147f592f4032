// The drawing kit behind the game's pictures: vectors and colours, the sheet palette, seeded
// noise, shapes given as signed distances, and a supersampled canvas that shades raised
// surfaces with one fixed light and resolves them into hard-edged, outlined pixel art.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

constexpr float kPi = 3.14159265358979f;

struct Vec {
  float x = 0;
  float y = 0;
};
inline Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, float k) {
  return {a.x * k, a.y * k};
}
float Length(Vec v);
float Dot(Vec a, Vec b);
// Turns v by `angle` radians; with y pointing down a positive angle turns clockwise on screen.
Vec Rotate(Vec v, float angle);
Vec Polar(float radius, float angle);  // angle 0 points up, growing clockwise

struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Rgb Hex(uint32_t rgb);
uint32_t ToHex(Rgb c);
Rgb Mix(Rgb a, Rgb b, float t);
float Luma(Rgb c);
float Clamp01(float v);
float Smooth(float edge0, float edge1, float v);  // smoothstep

// The one palette every tile of the sheets is reduced to, in ramps from dark to light.
const std::vector<uint32_t>& SheetPalette();
uint32_t NearestInPalette(Rgb c);

// A small seeded generator (splitmix64): the same pictures on every build.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  float Float();                    // [0, 1)
  float Range(float lo, float hi);  // [lo, hi)

 private:
  uint64_t state_;
};

float Noise(float x, float y, uint32_t seed);                 // smooth value noise, [0, 1]
float Fbm(float x, float y, uint32_t seed, int octaves = 4);  // layered noise, about [0, 1]

// A shape: signed distance in local units (negative inside) and a box that holds it.
struct Box {
  float x0, y0, x1, y1;
};
struct Shape {
  std::function<float(Vec)> d;
  Box box;
};
Shape Circle(Vec c, float r);
Shape Ellipse(Vec c, float rx, float ry, float angle = 0);
Shape Polygon(std::vector<Vec> points);
Shape Capsule(Vec a, Vec b, float r);
Shape RoundBox(Vec c, float half_w, float half_h, float radius, float angle = 0);
Shape Ring(Vec c, float r_in, float r_out);
// The part of a ring between two angles (0 up, clockwise), with square ends.
Shape Arc(Vec c, float r_in, float r_out, float from, float to);
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Grow(Shape a, float by);  // negative shrinks
// A polygon mirrored about x = 0: `right` runs from the top of the right half to its bottom.
std::vector<Vec> MirrorX(const std::vector<Vec>& right);
std::vector<Vec> Moved(std::vector<Vec> points, Vec by, float angle = 0);

// What one sample of a painted shape looks like. Heights are in pixels above the ground.
struct Surf {
  Rgb albedo;
  Rgb emit;
  float height = 0;
  float gloss = 0;
  bool lit = true;
};
// The look of a shape at a local point, `depth` pixels inside its edge, over what lies below.
using Look = std::function<Surf(Vec local, float depth, const Surf& under)>;

// A plate raised to `base` + `raise`, with a rounded edge `bevel` pixels wide.
Look Plate(Rgb albedo, float base, float raise, float bevel, float gloss = 0.15f);
// A round swelling whose edge rises over the whole radius `radius`.
Look Dome(Rgb albedo, float base, float raise, float radius, float gloss = 0.35f);
// A self-lit glow: `core` deep inside, `rim` at the edge, reached over `reach` pixels.
Look Glow(Rgb core, Rgb rim, float reach, float height = 0);
// Darkens what lies below and sinks it: grooves, vents and seams.
Look Groove(float darken, float sink);
// Paints over the colour below, keeping its height.
Look Tint(Rgb colour, float amount);

enum class Mode {
  kOver,   // covers whatever lies below
  kOnto,   // paints only where something is already drawn
  kUnder,  // fills only where nothing is drawn yet
};

// A finished picture: colour and opacity per pixel.
struct Image {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> on;
  Image() = default;
  Image(int width, int height);
  bool On(int x, int y) const { return on[static_cast<size_t>(y * w + x)] != 0; }
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * w + x)]; }
  void Set(int x, int y, uint32_t colour);
  void Clear(int x, int y);
};

// How a canvas becomes pixels.
struct Finish {
  Rgb outline = Hex(0x0B0A14);
  int outline_reach = 8;    // 0 none, 4 or 8 neighbours
  int outline_width = 1;    // pixels of outline around the picture (large icons take more)
  float selout = 0.35f;     // outline takes this much of the darkened neighbour colour
  float coverage = 0.5f;    // part of a pixel that must be covered to make it opaque
  float edge_dark = 0.55f;  // how far half-covered pixels lean towards the outline colour
  bool quantize = true;     // reduce to the sheet palette
};

class Canvas {
 public:
  // A picture of w x h pixels drawn with ss x ss samples per pixel. `zoom` pixels make one
  // unit of the drawing: the same art drawn larger, with its bevels, heights and light
  // keeping their proportions (the menu icons at every size).
  Canvas(int w, int h, int ss, float zoom = 1);
  // Local units map to pixels as zoom * (origin + Rotate(local * scale, angle)).
  void Place(Vec origin, float angle = 0, float scale = 1);
  void Draw(const Shape& shape, const Look& look, Mode mode = Mode::kOver);
  void Erase(const Shape& shape);
  Image Resolve(const Finish& finish) const;

 private:
  struct Sample {
    Surf s;
    bool on = false;
  };
  int w_, h_, ss_;
  float zoom_;
  Vec origin_;
  float angle_ = 0;
  float scale_ = 1;
  std::vector<Sample> samples_;
  template <typename F>
  void Visit(const Shape& shape, F&& f);
};

}  // namespace art
