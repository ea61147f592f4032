// The raster operations on plain surfaces: the copies clipped to both surfaces, and the masked
// copy of a tile as its two passes give it.
#include "lib/surfaces/raster.h"

#include <gtest/gtest.h>

#include <random>

#include "surface_support.h"

namespace zanthor {
namespace {

using test::Box;
using test::Changed;
using test::Filled;

TEST(BitBlt, ClipsToTargetAndSource) {
  struct Case {
    int x, y, w, h, sx, sy;
    Box expect;  // the changed pixels of a 10 x 10 target
  } cases[] = {
      {2, 3, 4, 4, 0, 0, {2, 3, 5, 6}},    // inside
      {-2, -1, 4, 4, 0, 0, {0, 0, 1, 2}},  // cut on the left and the top
      {8, 8, 4, 4, 0, 0, {8, 8, 9, 9}},    // cut on the right and the bottom
      {10, 0, 4, 4, 0, 0, {}},             // wholly outside
      {0, 0, 4, 4, 6, 6, {0, 0, 1, 1}},    // the source's edge cuts too (8 x 8 source)
      {0, 0, 4, 4, -2, 0, {2, 0, 3, 3}},   // a source corner before the source
  };
  for (const Case& c : cases) {
    Surface dst = Filled(10, 10, 0x000000);
    const Surface before = dst;
    const Surface src = Filled(8, 8, 0x123456);
    SurfaceBlt(dst, c.x, c.y, c.w, c.h, src, c.sx, c.sy, RasterOp::SrcCopy);
    const Box got = Changed(dst, before);
    EXPECT_EQ(got.x0, c.expect.x0) << c.x << "," << c.y;
    EXPECT_EQ(got.y0, c.expect.y0) << c.x << "," << c.y;
    EXPECT_EQ(got.x1, c.expect.x1) << c.x << "," << c.y;
    EXPECT_EQ(got.y1, c.expect.y1) << c.x << "," << c.y;
  }
}

TEST(BitBlt, PaintThenAndKeepsTransparentPixels) {
  Surface dst = Filled(2, 1, 0x336699);
  Surface mask = Filled(2, 1, 0);
  Surface colour = Filled(2, 1, 0xFFFFFF);
  mask.pixels[1] = 0xFFFFFF;  // the second pixel is opaque
  colour.pixels[1] = 0xAA5500;
  SurfaceBlt(dst, 0, 0, 2, 1, mask, 0, 0, RasterOp::SrcPaint);
  SurfaceBlt(dst, 0, 0, 2, 1, colour, 0, 0, RasterOp::SrcAnd);
  EXPECT_EQ(dst.pixels[0], 0x336699u);
  EXPECT_EQ(dst.pixels[1], 0xAA5500u);
}

TEST(MaskedBlt, GivesThePixelsOfThePaintAndAndPair) {
  std::mt19937 random(5);
  auto noise = [&random](int w, int h) {
    Surface s;
    s.Resize(w, h);
    for (auto& p : s.pixels) p = static_cast<uint32_t>(random() & 0xFFFFFF);
    return s;
  };
  const Surface mask = noise(64, 48), colour = noise(64, 48);
  for (int x : {-40, -5, 0, 13, 90, 100}) {
    for (int y : {-30, 0, 7, 70}) {
      Surface two = noise(100, 80);
      Surface one = two;
      SurfaceBlt(two, x, y, 32, 32, mask, 16, 8, RasterOp::SrcPaint);
      SurfaceBlt(two, x, y, 32, 32, colour, 16, 8, RasterOp::SrcAnd);
      SurfaceMaskedBlt(one, x, y, 32, 32, mask, colour, 16, 8);
      ASSERT_EQ(one.pixels, two.pixels) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zanthor
