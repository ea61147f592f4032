// Sprites: rectangles of tiles. A sprite's cells are drawn row by row; a cell is drawn
// only while it starts inside the playfield, or at most 15 pixels before its left or top
// edge.
#include "game/vorx.h"

namespace zanthor {

void Vorx::ComputeSpriteStart() {
  for (FillIndex = 0; FillIndex <= 24; ++FillIndex) {
    if (FillIndex == 0) {
      SpriteStart[0] = 0;
    } else {
      SpriteStart[FillIndex] = Narrow<int16_t>(SpriteStart[FillIndex - 1] +
                                               SpriteSize[2 * (FillIndex - 1)] *
                                                   SpriteSize[2 * (FillIndex - 1) + 1]);
    }
  }
}

void Vorx::DrawComposite(uint8_t width, uint8_t height, int16_t start, int16_t x, int16_t y,
                         DisplaySurface& target) {
  int32_t i = start;
  for (int32_t dy = 0; dy < 32 * height; dy += 32) {
    for (int32_t dx = 0; dx < 32 * width; dx += 32) {
      const int16_t tile = SpriteTiles[i];  // checked for every cell, drawn or skipped
      const int32_t tx = x + dx;
      const int32_t ty = y + dy;
      const bool skipped = tx >= kPlayfieldWidth || tx <= -16 || ty <= -16 ||
                           ty >= kPlayfieldHeight || tile == 0;
      if (!skipped) {
        DrawTile(Narrow<uint8_t>(tile), Narrow<int16_t>(tx), Narrow<int16_t>(ty), target);
      }
      ++i;
    }
  }
}

}  // namespace zanthor
