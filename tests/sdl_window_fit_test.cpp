// The picture's place in windows of any size, the first window's size, and mouse mapping.
#include <gtest/gtest.h>

#include "platform/sdl/window_fit.h"

namespace zanthor {
namespace {

TEST(FitPicture, LargestWholeFactorCentred) {
  struct Case {
    int32_t w, h;
    Viewport expect;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},          // exactly once
      {641, 481, {0, 0, 640, 480}},          // odd spare pixel stays right and below
      {800, 480, {80, 0, 640, 480}},         // bars left and right
      {640, 600, {0, 60, 640, 480}},         // bars above and below
      {1279, 959, {319, 239, 640, 480}},     // one pixel short of twice
      {1280, 960, {0, 0, 1280, 960}},        // twice
      {1920, 1080, {320, 60, 1280, 960}},    // the height decides
      {3840, 2160, {640, 120, 2560, 1920}},  // 6 wide, 4.5 high: 4 times
      {2560, 1440, {320, 0, 1920, 1440}},    // 3 times
      {320, 240, {0, 0, 320, 240}},          // smaller than the picture: shrunk, shape kept
      {320, 480, {0, 120, 320, 240}},
      {640, 240, {160, 0, 320, 240}},
      {0, 480, {0, 0, 0, 0}},  // nothing to show in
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
      {1920, 1200, 2},                   // 1020 high
      {2560, 1400, 2}, {3840, 2100, 3},  // 1785 high: 3 times 480 = 1440
      {1280, 720, 1},  {800, 600, 1},    // too small for even once at 85%: still once
      {0, 0, 1},       {7680, 4320, 7},  // 6528 x 3672: 10 wide, 7 high
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstWindowScale(c.w, c.h), c.expect) << c.w << "x" << c.h;
  }
}

TEST(ToPicture, MapsThroughTheScaling) {
  const Viewport twice{320, 60, 1280, 960};  // 1920 x 1080, picture twice
  struct Case {
    double x, y;
    bool inside;
    int32_t px, py;
  } cases[] = {
      {320, 60, true, 0, 0},
      {321.9, 61.9, true, 0, 0},
      {322, 62, true, 1, 1},
      {320 + 2 * 30, 60 + 2 * 177, true, 30, 177},  // inside the speed box
      {1599.9, 1019.9, true, 639, 479},
      {1600, 500, false, 0, 0},  // in the bar at the right
      {319, 500, false, 0, 0},   // in the bar at the left
      {500, 59, false, 0, 0},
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
  EXPECT_FALSE(ToPicture(Viewport{}, 0, 0, px, py));
}

}  // namespace
}  // namespace zanthor
