/*
 * Converts between an output's pixels and the picture's 626 x 448, keeping no state. FitPicture
 * places the picture, and ToPicture takes such a rectangle to map a position back.
 * FirstWindowScale needs only the display's usable size.
 */
#include "lib/window/window_fit.h"

#include <algorithm>
#include <cmath>

#include "lib/window/layout.h"

namespace zanthor {

Rect FitPicture(int32_t width, int32_t height, double pixel_ratio) {
  Rect v;
  if (width <= 0 || height <= 0) return v;
  // Zero when the output is smaller than the picture in either direction, which rules out a whole
  // multiple below.
  const int32_t factor = std::min(width / kContentWidth, height / kContentHeight);
  // The largest picture that fits: the width decides when the output is narrower than the
  // picture's shape, else the height.
  const bool width_decides =
      static_cast<int64_t>(width) * kContentHeight <= static_cast<int64_t>(height) * kContentWidth;
  const int32_t largest_w =
      width_decides
          ? width
          : static_cast<int32_t>(static_cast<int64_t>(height) * kContentWidth / kContentHeight);
  // For 1920 x 1080 the factor is 2 and largest_w is 1509. At ratio 1 the picture is 1252 x 896;
  // at ratio 2, 1252 is less than 0.9 * 1509, so it becomes 1509 x 1080.
  const bool whole =
      factor >= 1 && (pixel_ratio < 2.0 || factor * kContentWidth >= kWholeStepShare * largest_w);
  if (whole) {
    v.w = kContentWidth * factor;
    v.h = kContentHeight * factor;
  } else if (width_decides) {
    v.w = width;
    v.h = std::max<int32_t>(
        1, static_cast<int32_t>(static_cast<int64_t>(width) * kContentHeight / kContentWidth));
  } else {
    v.h = height;
    v.w = std::max<int32_t>(1, largest_w);
  }
  v.x = (width - v.w) / 2;
  v.y = (height - v.h) / 2;
  return v;
}

int32_t FirstWindowScale(int32_t usable_width, int32_t usable_height) {
  const int64_t w = static_cast<int64_t>(usable_width) * 85 / 100;
  const int64_t h = static_cast<int64_t>(usable_height) * 85 / 100;
  const int64_t factor = std::min(w / kContentWidth, h / kContentHeight);
  // A usable area of 1920 x 1040 gives 1632 x 884, so factors 2 and 1, and the result is 1.
  return static_cast<int32_t>(std::clamp<int64_t>(factor, 1, 64));
}

bool ToPicture(const Rect& v, double x, double y, int32_t& picture_x, int32_t& picture_y) {
  if (v.w <= 0 || v.h <= 0) return false;
  // Floor, not a cast: a position just left of the picture must become -1 and be rejected, not 0.
  const double px = std::floor((x - v.x) * kContentWidth / v.w);
  const double py = std::floor((y - v.y) * kContentHeight / v.h);
  if (px < 0 || py < 0 || px >= kContentWidth || py >= kContentHeight) return false;
  picture_x = static_cast<int32_t>(px);
  picture_y = static_cast<int32_t>(py);
  return true;
}

}  // namespace zanthor
