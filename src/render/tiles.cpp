// The tile blitter: a tile is copied with its mask (OR the mask, then AND the colours),
// and a sprite's rectangle is erased by copying the clean background back.
#include <cmath>

#include "game/vorx.h"
#include "lib/surfaces/raster.h"

namespace zanthor {

void Vorx::DrawTile(uint8_t tile, int16_t x, int16_t y, DisplaySurface& target) {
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
  // The mask first (OR: opaque pixels turn white), then the colours (AND): the two copies
  // in one pass over the target.
  BltResult = MaskedBlt(target, x, y, s, Masking, Pattern, sx, sy);
}

void Vorx::RestoreRect(uint8_t sprite, int16_t x, int16_t y, DisplaySurface& target) {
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
  BltResult = BitBlt(target, rx, ry, w, h, Master, rx, ry, RasterOp::SrcCopy);
}

void Vorx::SetMasterPicture(const char* literal) {
  std::string error;
  if (!platform_.LoadPicture(literal, Master, error)) {
    RuntimeError(RuntimeErrorKind::FileNotFound, platform_.PathOf(literal) + ": " + error);
  }
  const std::string_view name(literal);
  MasterShows = name == "\\back.bmp" ? MasterPicture::Back : MasterPicture::Black;
  Display.BackgroundReplaced();
}

void Vorx::ResetDisplayFromMaster() { Display.ResetFrom(Master); }

void Vorx::PresentDisplay() {
  platform_.PresentDisplay(Display, Display.changes());
  Display.ChangesShown();
}

}  // namespace zanthor
