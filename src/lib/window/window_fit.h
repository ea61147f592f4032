// Where the picture (the window's content, 626 x 448: the panel and the playfield) lies in
// an output of any size, the desktop's window and the browser's page alike; and how big
// the first window is.
#pragma once

#include <cstdint>
#include "lib/base/rect.h"

namespace zanthor {

// The picture's place in an output of `width` x `height` device pixels, centred, black
// around it. `pixel_ratio` is how many device pixels the output has per pixel of its
// user's measure (1 on most desktops, 2 or 3 on phones and tablets):
//   - whole multiples of the picture, so that every picture pixel is a square of whole
//     device pixels, wherever one fits and, at a pixel ratio of 2 or more, where the whole
//     multiple fills most (kWholeStepShare) of what the largest picture that fits would;
//   - otherwise the largest picture that fits, its shape kept (shown nearest-neighbour: at
//     a pixel ratio of 2 or more the uneven pixels cannot be seen), so that a phone's
//     screen is filled and nothing of the picture is ever cut off.
Rect FitPicture(int32_t width, int32_t height, double pixel_ratio = 1.0);

// At a pixel ratio of 2 or more, a whole multiple is kept when it is at least this share of
// the largest picture that fits, in width (and so in height).
constexpr double kWholeStepShare = 0.9;

// The factor of the first window: the largest whole multiple of the picture that fits in
// 85% of the usable part of the display, at least 1.
int32_t FirstWindowScale(int32_t usable_width, int32_t usable_height);

// Maps a position in output pixels to the picture's pixels; false when it lies outside
// the picture.
bool ToPicture(const Rect& viewport, double x, double y, int32_t& picture_x,
               int32_t& picture_y);

}  // namespace zanthor
