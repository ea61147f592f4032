// The three raster operations the renderer needs, on plain 32-bit surfaces. The playfield's
// display has its own BitBlt and MaskedBlt (display_surface.h), which also note what
// changed and restore only what was drawn.
#pragma once

#include <cstdint>

#include "lib/base/rect.h"
#include "lib/surfaces/surface.h"

namespace zanthor {

enum class RasterOp : uint32_t {
  SrcPaint = 0x00EE0086,  // destination = source OR destination
  SrcAnd = 0x008800C6,    // destination = source AND destination
  SrcCopy = 0x00CC0020,   // destination = source
};

// Copies the w x h block at (sx, sy) of src onto dst at (x, y) with op. The block is
// clipped to both surfaces, so parts outside either are simply left out. Returns 1
// when the call was well formed (it may still copy nothing), 0 for a negative size.
int32_t SurfaceBlt(Surface& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& src,
                   int32_t sx, int32_t sy, RasterOp op);

// The masked copy of a tile: the mask OR'ed onto the target, then the colours AND'ed onto
// it, done in one pass over the target (the same pixels as two SurfaceBlt calls, half the
// memory traffic). Clipped like SurfaceBlt; returns what SurfaceBlt would. With `place`, says
// where the copy went.
int32_t SurfaceMaskedBlt(Surface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                         const Surface& mask, const Surface& colour, int32_t sx, int32_t sy,
                         Rect* place = nullptr);

}  // namespace zanthor
