// Where the picture (the window's content, 626 x 448: the panel and the playfield) lies in
// a window of any size: scaled by the largest whole factor that fits, centred, with black
// bars around it; and how big the first window is.
#pragma once

#include <cstdint>
#include "lib/base/rect.h"

namespace zanthor {

// The picture's place in an output of `width` x `height` pixels. A whole multiple of the
// picture when at least one fits; a smaller output gets the picture shrunk to fit, its
// shape kept, so that nothing of it is ever cut off.
Rect FitPicture(int32_t width, int32_t height);

// The factor of the first window: the largest whole multiple of the picture that fits in
// 85% of the usable part of the display, at least 1.
int32_t FirstWindowScale(int32_t usable_width, int32_t usable_height);

// Maps a position in output pixels to the picture's pixels; false when it lies outside
// the picture.
bool ToPicture(const Rect& viewport, double x, double y, int32_t& picture_x,
               int32_t& picture_y);

}  // namespace zanthor
