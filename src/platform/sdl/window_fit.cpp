/*
 * Fits the picture into a window, picks the first window's scale, and maps window points back to
 * picture pixels through the fitted viewport. Whole multiples are used wherever one fits.
 */
#include "platform/sdl/window_fit.h"

#include <algorithm>
#include <cmath>

#include "render/layout.h"

namespace zanthor {

Viewport FitPicture(int32_t width, int32_t height) {
  Viewport v;
  if (width <= 0 || height <= 0) return v;
  const int32_t factor = std::min(width / kWindowWidth, height / kWindowHeight);
  if (factor >= 1) {
    v.w = kWindowWidth * factor;
    v.h = kWindowHeight * factor;
  } else if (static_cast<int64_t>(width) * kWindowHeight <=
             static_cast<int64_t>(height) * kWindowWidth) {
    // Narrower than the picture's shape: the width decides.
    v.w = width;
    // 32 bits are enough here: in this branch the width is below kWindowWidth. A very thin window
    // still gets a height of 1.
    v.h = std::max<int32_t>(1, width * kWindowHeight / kWindowWidth);
  } else {
    v.h = height;
    v.w = std::max<int32_t>(1, height * kWindowWidth / kWindowHeight);
  }
  v.x = (width - v.w) / 2;
  v.y = (height - v.h) / 2;
  return v;
}

int32_t FirstWindowScale(int32_t usable_width, int32_t usable_height) {
  // Only 85 percent of the display counts, so 1920 x 1080 is treated as 1632 x 918.
  const int64_t w = static_cast<int64_t>(usable_width) * 85 / 100;
  const int64_t h = static_cast<int64_t>(usable_height) * 85 / 100;
  const int64_t factor = std::min(w / kWindowWidth, h / kWindowHeight);
  return static_cast<int32_t>(std::clamp<int64_t>(factor, 1, 64));
}

bool ToPicture(const Viewport& v, double x, double y, int32_t& picture_x, int32_t& picture_y) {
  if (v.w <= 0 || v.h <= 0) return false;
  // Floor, not a cast: half a pixel left of an unscaled picture gives -1 and is refused, where a
  // cast would give 0.
  const double px = std::floor((x - v.x) * kWindowWidth / v.w);
  const double py = std::floor((y - v.y) * kWindowHeight / v.h);
  if (px < 0 || py < 0 || px >= kWindowWidth || py >= kWindowHeight) return false;
  picture_x = static_cast<int32_t>(px);
  picture_y = static_cast<int32_t>(py);
  return true;
}

}  // namespace zanthor
