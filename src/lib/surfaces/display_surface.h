// The playfield's surface as the player sees it (Display): a picture surface that also
// keeps what makes drawing it and erasing it cheap, so that the game's drawing procedures
// read as the rules do (the masked copy of a tile, a copy of the clean background) while
// the surface does the least work that gives the same pixels:
//
// - It draws tiles as the sheets were studied at loading (tile_sheet.h): only the opaque
//   runs of a tile are touched.
// - While it is a copy of its clean background but for the tiles drawn since, it keeps
//   those tiles (in the order drawn), and an erase copies back only their pixels: the
//   frame's sprites are erased in the order they were drawn, so each rectangle restored
//   holds the next tiles kept, which are copied back from the background (a bullet draws a
//   quarter of its own). Should a tile be left when the erase ends (one drawn outside the
//   sprites' rectangles), the erase's rectangles are copied whole after all: the same
//   picture either way. Anything it cannot follow (a background replaced without a reset,
//   a picture put in whole, more tiles than it keeps) and it copies rectangles whole until
//   the next reset.
// - It marks every cell it changes, for the window (playfield_changes.h).
#pragma once

#include <array>
#include <cstdint>

#include "lib/surfaces/playfield_changes.h"
#include "lib/surfaces/raster.h"
#include "lib/surfaces/surface.h"
#include "lib/surfaces/tile_sheet.h"

namespace zanthor {

class DisplaySurface : public Surface {
 public:
  static constexpr int32_t kMaxTiles = 1024;   // tiles kept between two erases
  static constexpr int32_t kMaxErased = 1024;  // rectangles one erase copies back

  // A picture put in whole: whatever it holds, the surface no longer knows it as a copy
  // of its background.
  DisplaySurface& operator=(const Surface& picture);

  // Made at its size, black, all of it to be shown.
  void Create(int32_t w, int32_t h);
  // The sheets its tiles come from, studied once.
  void UseSheets(const Surface& mask, const Surface& colour);
  // Becomes a copy of `background` (the clean background picture).
  void ResetFrom(const Surface& background);
  // The background picture was replaced: until the next reset, rectangles are copied whole.
  void BackgroundReplaced() { clean_ = false; }

  // What changed since the window was last shown it.
  const PlayfieldChanges& changes() const { return changes_; }
  void ChangesShown() { changes_.Clear(); }

  // The masked copy of the s x s block at (sx, sy) of the sheets, at (x, y): the mask
  // OR'ed on, then the colours AND'ed on, in one pass. Returns what BitBlt returns.
  int32_t DrawMasked(int32_t x, int32_t y, int32_t s, const Surface& mask, const Surface& colour,
                     int32_t sx, int32_t sy);
  // BitBlt onto the display. A copy of its own background onto the same place restores
  // only what was drawn there. Returns what BitBlt returns.
  int32_t Blit(int32_t x, int32_t y, int32_t w, int32_t h, const Surface& src, int32_t sx,
               int32_t sy, RasterOp op);

  // One erase of the frame's sprites, from its start to its end: the copies of the
  // background made meanwhile are taken together.
  class Erasing {
   public:
    explicit Erasing(DisplaySurface& display) : display_(display) { display_.BeginErase(); }
    ~Erasing() { display_.EndErase(); }
    Erasing(const Erasing&) = delete;
    Erasing& operator=(const Erasing&) = delete;

   private:
    DisplaySurface& display_;
  };

 private:
  void BeginErase();
  void EndErase();
  void Mark(const Rect& p) { changes_.Mark(p.x, p.y, p.w, p.h); }

  TileSheet sheet_;
  PlayfieldChanges changes_;
  const Surface* background_ = nullptr;  // what it was last reset from
  bool clean_ = false;                   // the background's copy but for the kept tiles
  std::array<TileSheet::Drawn, kMaxTiles> tiles_{};
  int32_t kept_ = 0;      // tiles kept
  int32_t restored_ = 0;  // of them, copied back by this erase so far
  bool erasing_ = false;
  std::array<Rect, kMaxErased> erased_{};  // this erase's rectangles
  int32_t erased_count_ = 0;
  const Surface* erased_from_ = nullptr;
};
// The operations of the display as the rules name them.
inline int32_t MaskedBlt(DisplaySurface& dst, int32_t x, int32_t y, int32_t s, const Surface& mask,
                         const Surface& colour, int32_t sx, int32_t sy) {
  return dst.DrawMasked(x, y, s, mask, colour, sx, sy);
}
inline int32_t BitBlt(DisplaySurface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                      const Surface& src, int32_t sx, int32_t sy, RasterOp op) {
  return dst.Blit(x, y, w, h, src, sx, sy, op);
}

}  // namespace zanthor
