/*
 * Copies or combines a rectangle of pixels between surfaces, first shrinking it to the part that
 * lies inside both.
 */
#include "platform/raster.h"

#include <algorithm>
#include <cstring>

namespace zanthor {

int32_t BitBlt(Surface& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& src,
               int32_t sx, int32_t sy, RasterOp op) {
  // Only a negative size returns 0; a rectangle clipped away entirely still returns 1.
  if (w < 0 || h < 0) return 0;
  // Clip against the source first, shifting the destination along with it.
  if (sx < 0) { x -= sx; w += sx; sx = 0; }
  if (sy < 0) { y -= sy; h += sy; sy = 0; }
  w = std::min(w, src.width - sx);
  h = std::min(h, src.height - sy);
  // Then against the destination.
  if (x < 0) { sx -= x; w += x; x = 0; }
  // The source moves with the edge: y -2, h 10 and sy 0 become y 0, h 8 and sy 2.
  if (y < 0) { sy -= y; h += y; y = 0; }
  w = std::min(w, dst.width - x);
  h = std::min(h, dst.height - y);
  if (w <= 0 || h <= 0) return 1;

  for (int32_t row = 0; row < h; ++row) {
    uint32_t* d = dst.Row(y + row) + x;
    const uint32_t* s = src.Row(sy + row) + sx;
    switch (op) {
      case RasterOp::SrcPaint:
        for (int32_t i = 0; i < w; ++i) d[i] |= s[i];
        break;
      case RasterOp::SrcAnd:
        for (int32_t i = 0; i < w; ++i) d[i] &= s[i];
        break;
      case RasterOp::SrcCopy:
        // memmove lets the two spans of a row overlap.
        std::memmove(d, s, static_cast<size_t>(w) * sizeof(uint32_t));
        break;
    }
  }
  return 1;
}

}  // namespace zanthor
