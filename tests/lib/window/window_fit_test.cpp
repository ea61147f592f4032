// The picture's place in windows and pages of any size and pixel ratio, the first window's
// size, and mouse mapping.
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

TEST(FitPicture, HighDensityScreensAreFilled) {
  // Device pixels and pixel ratios of phones, tablets and screens: at a ratio of 2 or more
  // a whole multiple stays only where it fills nine tenths of what fits, else the picture
  // fills the screen's width (portrait) or height (landscape).
  struct Case {
    const char* what;
    int32_t w, h;
    double ratio;
    Rect expect;
  } cases[] = {
      {"phone, portrait (390 x 844 at 3)", 1170, 2532, 3, {0, 847, 1170, 837}},
      {"phone, landscape", 2532, 1170, 3, {449, 0, 1634, 1170}},
      {"tablet, portrait: 3 times fills 92%", 2048, 2732, 2, {85, 694, 1878, 1344}},
      {"tablet, landscape: 4 times", 2732, 2048, 2, {114, 128, 2504, 1792}},
      {"television at 2: 4 times fills 83%", 3840, 2160, 2, {411, 0, 3018, 2160}},
      {"4 times fills 99.6%", 2560, 1800, 2, {28, 4, 2504, 1792}},
      {"smaller than the picture at 2", 500, 400, 2, {0, 21, 500, 357}},
      {"a desktop at 1.5 keeps whole steps", 1920, 1080, 1.5, {334, 92, 1252, 896}},
      {"the phone's landscape at 1: whole steps", 2532, 1170, 1, {640, 137, 1252, 896}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitPicture(c.w, c.h, c.ratio), c.expect);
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
