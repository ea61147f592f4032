// The tile blitter: a tile is copied with its mask (OR the mask, then AND the colours),
// and a sprite's rectangle is erased by copying the clean background back.
#include <cmath>

#include "game/vorx.h"
#include "render/raster.h"

namespace zanthor {

void Vorx::DrawTile(uint8_t tile, int16_t x, int16_t y, Surface& target) {
  const int32_t cx = 32 * (tile % 8);
  const int32_t cy = 32 * (tile / 8);
  QuarterX = 0;
  QuarterY = 0;
  ScratchFlag = 0;
  if (tile == 8) {
    // The enemy bullet: a random 16 x 16 quarter at every draw, so it sparkles.
    ScratchFlag = 1;
    QuarterX = static_cast<int16_t>(std::floor(2 * platform_.Random()));
    QuarterY = static_cast<int16_t>(std::floor(2 * platform_.Random()));
  }
  if (tile == 0) return;
  const int32_t s = 32 - 16 * ScratchFlag;
  const int32_t sx = cx + 16 * QuarterX;
  const int32_t sy = cy + 16 * QuarterY;
  // The mask first (OR: opaque pixels turn white), then the colours (AND), fused into one
  // pass over the target, and only over the part of the tile that is not transparent.
  TileSheet::Drawn drawn;
  BltResult = tile_sheet_.Draw(target, x, y, s, Masking, Pattern, sx, sy, drawn);
  if (&target != &Display) return;
  const BlitPlace& place = drawn.place;
  display_changes_.Mark(place.x, place.y, place.w, place.h);
  if (!drawing_lists_) {
    display_is_master_ = false;  // a drawing no erase will take back
  } else if (drawn_count_ < kMaxDrawnTiles) {
    drawn_tiles_[static_cast<size_t>(drawn_count_++)] = drawn;
  } else {
    drawn_overflow_ = true;
  }
}

void Vorx::RestoreRect(uint8_t sprite, int16_t x, int16_t y, Surface& target) {
  int32_t w = 32 * SpriteSize[2 * sprite];
  int32_t h = 32 * SpriteSize[2 * sprite + 1];
  int32_t rx = x;
  int32_t ry = y;
  if (rx < 0) {
    w += rx;
    rx = 0;
  }
  if (ry < 0) {
    h += ry;
    ry = 0;
  }
  if (rx >= kPlayfieldWidth || ry >= kPlayfieldHeight) return;
  if (rx + w >= kPlayfieldWidth) w = kPlayfieldWidth - rx;
  if (ry + h >= kPlayfieldHeight) h = kPlayfieldHeight - ry;
  if (w <= 0 || h <= 0) return;
  if (erasing_drawn_ && &target == &Display) {
    BltResult = 1;  // what the copy says; the drawn tiles' pixels follow in EraseSprites
    return;
  }
  BltResult = BitBlt(target, rx, ry, w, h, Master, rx, ry, RasterOp::SrcCopy);
  if (&target == &Display) display_changes_.Mark(rx, ry, w, h);
}

void Vorx::SetMasterPicture(const char* literal) {
  std::string error;
  if (!platform_.LoadPicture(literal, Master, error)) {
    RuntimeError(RuntimeErrorKind::FileNotFound, platform_.PathOf(literal) + ": " + error);
  }
  const std::string_view name(literal);
  MasterShows = name == "\\back.bmp" ? MasterPicture::Back : MasterPicture::Black;
  display_is_master_ = false;
}

void Vorx::RestoreDrawnTiles() {
  for (int32_t i = 0; i < drawn_count_; ++i) {
    const TileSheet::Drawn& drawn = drawn_tiles_[static_cast<size_t>(i)];
    tile_sheet_.Restore(Display, Master, drawn);
    const BlitPlace& p = drawn.place;
    display_changes_.Mark(p.x, p.y, p.w, p.h);
  }
}

void Vorx::ResetDisplayFromMaster() {
  Display.Resize(Master.width, Master.height);
  Display.pixels = Master.pixels;
  display_changes_.MarkAll();
  display_is_master_ = true;
  drawn_count_ = 0;
  drawn_overflow_ = false;
}

void Vorx::PresentDisplay() {
  platform_.PresentDisplay(Display, display_changes_);
  display_changes_.Clear();
}

}  // namespace zanthor
