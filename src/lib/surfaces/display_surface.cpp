#include "lib/surfaces/display_surface.h"

#include <algorithm>

namespace zanthor {
DisplaySurface& DisplaySurface::operator=(const Surface& picture) {
  if (this != &picture) Surface::operator=(picture);
  clean_ = false;
  changes_.MarkAll();
  return *this;
}

void DisplaySurface::Create(int32_t w, int32_t h) {
  Resize(w, h);
  std::fill(pixels.begin(), pixels.end(), kBlack);
  clean_ = false;
  changes_.MarkAll();
}

void DisplaySurface::UseSheets(const Surface& mask, const Surface& colour) {
  sheet_.Prepare(mask, colour);
}

void DisplaySurface::ResetFrom(const Surface& background) {
  Resize(background.width, background.height);
  pixels = background.pixels;
  changes_.MarkAll();
  background_ = &background;
  clean_ = true;
  kept_ = 0;
  restored_ = 0;
}

int32_t DisplaySurface::DrawMasked(int32_t x, int32_t y, int32_t s, const Surface& mask,
                                   const Surface& colour, int32_t sx, int32_t sy) {
  TileSheet::Drawn drawn;
  const int32_t result = sheet_.Draw(*this, x, y, s, mask, colour, sx, sy, drawn);
  if (drawn.place.w <= 0 || drawn.place.h <= 0) return result;
  Mark(drawn.place);
  if (clean_) {
    if (kept_ < kMaxTiles) {
      tiles_[static_cast<size_t>(kept_++)] = drawn;
    } else {
      clean_ = false;  // more than it keeps: rectangles are copied whole from now on
    }
  }
  return result;
}

int32_t DisplaySurface::Blit(int32_t x, int32_t y, int32_t w, int32_t h, const Surface& src,
                             int32_t sx, int32_t sy, RasterOp op) {
  const bool restore =
      clean_ && erasing_ && op == RasterOp::SrcCopy && &src == background_ && x == sx && y == sy;
  if (!restore || w < 0 || h < 0 || erased_count_ >= kMaxErased) {
    const int32_t result = SurfaceBlt(static_cast<Surface&>(*this), x, y, w, h, src, sx, sy, op);
    // A copy of the background onto its own place leaves it the background's copy but for
    // the tiles kept; anything else it no longer follows.
    if (op != RasterOp::SrcCopy || &src != background_ || x != sx || y != sy) clean_ = false;
    Mark(Intersect({x, y, w, h}, {0, 0, width, height}));
    return result;
  }
  // The display differs from its background only by the kept tiles: those this rectangle
  // holds, the next ones in the order drawn, are copied back.
  const Rect rect = Intersect({x, y, w, h}, {0, 0, width, height});
  erased_[static_cast<size_t>(erased_count_++)] = {x, y, w, h};
  erased_from_ = &src;
  while (restored_ < kept_ && Inside(tiles_[static_cast<size_t>(restored_)].place, rect)) {
    const TileSheet::Drawn& drawn = tiles_[static_cast<size_t>(restored_++)];
    sheet_.Restore(*this, src, drawn);
    Mark(drawn.place);
  }
  return 1;  // what BitBlt says of a copy it was asked for
}

void DisplaySurface::BeginErase() {
  erasing_ = true;
  erased_count_ = 0;
  restored_ = 0;
}

void DisplaySurface::EndErase() {
  erasing_ = false;
  if (restored_ < kept_) {
    // A tile the rectangles did not hold in their turn: the rectangles are copied whole,
    // as an erase does, and the tiles' places left drawn stay as the copies leave them.
    for (int32_t i = 0; i < erased_count_; ++i) {
      const Rect& r = erased_[static_cast<size_t>(i)];
      SurfaceBlt(static_cast<Surface&>(*this), r.x, r.y, r.w, r.h, *erased_from_, r.x, r.y,
                 RasterOp::SrcCopy);
      Mark(Intersect({r.x, r.y, r.w, r.h}, {0, 0, width, height}));
    }
    clean_ = false;  // until the next reset
  }
  kept_ = 0;
  restored_ = 0;
  erased_count_ = 0;
}

}  // namespace zanthor
