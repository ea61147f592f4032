// The picture's place in windows of any size, the first window's size, and mouse mapping.
#include <gtest/gtest.h>

#include "lib/window/window_fit.h"

namespace zanthor {
namespace {

TEST(FitPicture, LargestWholeFactorCentred) {
  // The picture is the window's content, 626 x 448.
  struct Case {
    int32_t w, h;
    Rect expect;
  } cases[] = {
      {626, 448, {0, 0, 626, 448}},          // exactly once: the client area the window opens with
      {627, 449, {0, 0, 626, 448}},          // odd spare pixel stays right and below
      {800, 448, {87, 0, 626, 448}},         // bars left and right
      {626, 600, {0, 76, 626, 448}},         // bars above and below
      {640, 480, {7, 16, 626, 448}},         // a window of the outer size: bars all round
      {1251, 895, {312, 223, 626, 448}},     // one pixel short of twice
      {1252, 896, {0, 0, 1252, 896}},        // twice
      {1920, 1080, {334, 92, 1252, 896}},    // the height decides
      {3840, 2160, {668, 184, 2504, 1792}},  // 6.1 wide, 4.8 high: 4 times
      {2560, 1440, {341, 48, 1878, 1344}},   // 3 times
      {313, 224, {0, 0, 313, 224}},          // smaller than the picture: shrunk, shape kept
      {313, 448, {0, 112, 313, 224}},
      {626, 224, {156, 0, 313, 224}},
      {0, 448, {0, 0, 0, 0}},  // nothing to show in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(FitPicture(c.w, c.h), c.expect);
  }
}

TEST(FirstWindowScale, LargestMultipleInMostOfTheUsableArea) {
  struct Case {
    int32_t w, h, expect;
  } cases[] = {
      {1920, 1040, 1},                   // 85% is 884 high: only once
      {1920, 1100, 2},                   // 935 high: twice 448
      {2560, 1400, 2}, {3840, 2100, 3},  // 1785 high: 3 times 448 = 1344
      {1280, 720, 1},  {800, 600, 1},    // too small for even once at 85%: still once
      {0, 0, 1},       {7680, 4320, 8},  // 6528 x 3672: 10 wide, 8 high
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstWindowScale(c.w, c.h), c.expect) << c.w << "x" << c.h;
  }
}

TEST(ToPicture, MapsThroughTheScaling) {
  const Rect twice{334, 92, 1252, 896};  // 1920 x 1080, picture twice
  struct Case {
    double x, y;
    bool inside;
    int32_t px, py;
  } cases[] = {
      {334, 92, true, 0, 0},
      {335.9, 93.9, true, 0, 0},
      {336, 94, true, 1, 1},
      {334 + 2 * 30, 92 + 2 * 177, true, 30, 177},  // inside the speed box
      {1585.9, 987.9, true, 625, 447},
      {1586, 500, false, 0, 0},  // in the bar at the right
      {333, 500, false, 0, 0},   // in the bar at the left
      {500, 91, false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t px = -1, py = -1;
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ASSERT_EQ(ToPicture(twice, c.x, c.y, px, py), c.inside);
    if (c.inside) {
      EXPECT_EQ(px, c.px);
      EXPECT_EQ(py, c.py);
    }
  }
  int32_t px = 0, py = 0;
  EXPECT_FALSE(ToPicture(Rect{}, 0, 0, px, py));
}

}  // namespace
}  // namespace zanthor
