#include "lib/surfaces/raster.h"

#include <algorithm>
#include <cstring>

namespace zanthor {
namespace {

// One row of a masked copy. The rows of two different surfaces never overlap, and the
// loops are written four pixels at a time so that the compiler turns them into vector
// operations even at -O2: a tile costs two of these per row, and a busy frame draws a
// few hundred tiles.
void OrRow(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t w) {
  int32_t i = 0;
  for (; i + 4 <= w; i += 4) {
    d[i] |= s[i];
    d[i + 1] |= s[i + 1];
    d[i + 2] |= s[i + 2];
    d[i + 3] |= s[i + 3];
  }
  for (; i < w; ++i) d[i] |= s[i];
}

void AndRow(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t w) {
  int32_t i = 0;
  for (; i + 4 <= w; i += 4) {
    d[i] &= s[i];
    d[i + 1] &= s[i + 1];
    d[i + 2] &= s[i + 2];
    d[i + 3] &= s[i + 3];
  }
  for (; i < w; ++i) d[i] &= s[i];
}

// The same for a surface blitted onto itself, where rows may overlap.
void OrRowOverlapping(uint32_t* d, const uint32_t* s, int32_t w) {
  for (int32_t i = 0; i < w; ++i) d[i] |= s[i];
}

void AndRowOverlapping(uint32_t* d, const uint32_t* s, int32_t w) {
  for (int32_t i = 0; i < w; ++i) d[i] &= s[i];
}

void MaskRow(uint32_t* __restrict d, const uint32_t* __restrict m,
             const uint32_t* __restrict c, int32_t w) {
  int32_t i = 0;
  for (; i + 4 <= w; i += 4) {
    d[i] = (d[i] | m[i]) & c[i];
    d[i + 1] = (d[i + 1] | m[i + 1]) & c[i + 1];
    d[i + 2] = (d[i + 2] | m[i + 2]) & c[i + 2];
    d[i + 3] = (d[i + 3] | m[i + 3]) & c[i + 3];
  }
  for (; i < w; ++i) d[i] = (d[i] | m[i]) & c[i];
}

// Clips a copy of the w x h block at (sx, sy) of a src_w x src_h source to (x, y) of dst,
// as BitBlt does (against the source first, shifting the destination along with it, then
// against the destination): false when nothing is left.
inline bool Clip(const Surface& dst, int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t src_w,
                 int32_t src_h, int32_t& sx, int32_t& sy) {
  if (sx < 0) { x -= sx; w += sx; sx = 0; }
  if (sy < 0) { y -= sy; h += sy; sy = 0; }
  w = std::min(w, src_w - sx);
  h = std::min(h, src_h - sy);
  if (x < 0) { sx -= x; w += x; x = 0; }
  if (y < 0) { sy -= y; h += y; y = 0; }
  w = std::min(w, dst.width - x);
  h = std::min(h, dst.height - y);
  return w > 0 && h > 0;
}

}  // namespace

int32_t SurfaceMaskedBlt(Surface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                         const Surface& mask, const Surface& colour, int32_t sx, int32_t sy,
                         Rect* place) {
  if (place) *place = Rect{};
  if (&dst == &mask || &dst == &colour || mask.width != colour.width ||
      mask.height != colour.height) {
    SurfaceBlt(dst, x, y, w, h, mask, sx, sy, RasterOp::SrcPaint);
    const int32_t result = SurfaceBlt(dst, x, y, w, h, colour, sx, sy, RasterOp::SrcAnd);
    if (place) *place = Rect{x, y, std::max(w, 0), std::max(h, 0)};  // at most this
    return result;
  }
  if (w < 0 || h < 0) return 0;
  if (!Clip(dst, x, y, w, h, mask.width, mask.height, sx, sy)) return 1;
  if (place) *place = Rect{x, y, w, h};
  for (int32_t row = 0; row < h; ++row) {
    MaskRow(dst.Row(y + row) + x, mask.Row(sy + row) + sx, colour.Row(sy + row) + sx, w);
  }
  return 1;
}

int32_t SurfaceBlt(Surface& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& src,
                   int32_t sx, int32_t sy, RasterOp op) {
  if (w < 0 || h < 0) return 0;
  if (!Clip(dst, x, y, w, h, src.width, src.height, sx, sy)) return 1;

  const bool same = &dst == &src;
  for (int32_t row = 0; row < h; ++row) {
    uint32_t* d = dst.Row(y + row) + x;
    const uint32_t* s = src.Row(sy + row) + sx;
    switch (op) {
      case RasterOp::SrcPaint:
        same ? OrRowOverlapping(d, s, w) : OrRow(d, s, w);
        break;
      case RasterOp::SrcAnd:
        same ? AndRowOverlapping(d, s, w) : AndRow(d, s, w);
        break;
      case RasterOp::SrcCopy:
        if (same) {
          std::memmove(d, s, static_cast<size_t>(w) * sizeof(uint32_t));
        } else {
          std::memcpy(d, s, static_cast<size_t>(w) * sizeof(uint32_t));
        }
        break;
    }
  }
  return 1;
}

}  // namespace zanthor
