#include "lib/window/window_fit.h"

#include <algorithm>
#include <cmath>

#include "lib/window/layout.h"

namespace zanthor {

Rect FitPicture(int32_t width, int32_t height) {
  Rect v;
  if (width <= 0 || height <= 0) return v;
  const int32_t factor = std::min(width / kContentWidth, height / kContentHeight);
  if (factor >= 1) {
    v.w = kContentWidth * factor;
    v.h = kContentHeight * factor;
  } else if (static_cast<int64_t>(width) * kContentHeight <=
             static_cast<int64_t>(height) * kContentWidth) {
    // Narrower than the picture's shape: the width decides.
    v.w = width;
    v.h = std::max<int32_t>(1, width * kContentHeight / kContentWidth);
  } else {
    v.h = height;
    v.w = std::max<int32_t>(1, height * kContentWidth / kContentHeight);
  }
  v.x = (width - v.w) / 2;
  v.y = (height - v.h) / 2;
  return v;
}

int32_t FirstWindowScale(int32_t usable_width, int32_t usable_height) {
  const int64_t w = static_cast<int64_t>(usable_width) * 85 / 100;
  const int64_t h = static_cast<int64_t>(usable_height) * 85 / 100;
  const int64_t factor = std::min(w / kContentWidth, h / kContentHeight);
  return static_cast<int32_t>(std::clamp<int64_t>(factor, 1, 64));
}

bool ToPicture(const Rect& v, double x, double y, int32_t& picture_x, int32_t& picture_y) {
  if (v.w <= 0 || v.h <= 0) return false;
  const double px = std::floor((x - v.x) * kContentWidth / v.w);
  const double py = std::floor((y - v.y) * kContentHeight / v.h);
  if (px < 0 || py < 0 || px >= kContentWidth || py >= kContentHeight) return false;
  picture_x = static_cast<int32_t>(px);
  picture_y = static_cast<int32_t>(py);
  return true;
}

}  // namespace zanthor
