// What drawing a tile of the two sheets changes, worked out once when the sheets are
// loaded, so that a tile is drawn and erased with the least copying.
//
// A pixel black in the mask and white in the colours leaves every target pixel as it was
// (OR black, AND white); a pixel white in the mask gives the target the pixel's colour.
// Where a tile holds only these two kinds, as the sheets are meant to, it is kept as the
// runs of its coloured pixels, row by row, with their colours side by side: drawing it
// copies those colours onto the target and touches nothing else, and erasing it copies the
// same runs back from the background. A tile wholly on the target goes in pieces of a
// fixed size, four, two or one pixels, so that no copy needs a length: a run's last four
// overlap the ones before, writing the same colours again. Any other tile is drawn over
// the box of its pixels that can change a target, with the mask OR'ed on and the colours
// AND'ed on.
//
// Either way the target gets exactly the pixels of the mask OR'ed on and the colours
// AND'ed on over the whole tile (targets hold 0x00RRGGBB pixels).
#pragma once

#include <cstdint>
#include <vector>

#include "lib/surfaces/raster.h"
#include "lib/surfaces/surface.h"

namespace zanthor {

class TileSheet {
 public:
  static constexpr int32_t kBlock = 16;

  // Where a draw went, for its erase.
  struct Drawn {
    Rect place;       // where pixels may have changed, clipped to the target
    int16_t x = 0, y = 0;  // where the block's corner went
    int32_t part = -1;     // the part drawn as runs, or -1 for a box drawn whole
  };

  // Studies the sheet pair. Until then, and for sheets other than these, every tile is
  // drawn whole from both sheets.
  void Prepare(const Surface& mask, const Surface& colour);

  // Draws the s x s block at (sx, sy) of the sheets at (x, y) of target, clipped like
  // SurfaceMaskedBlt; returns what SurfaceMaskedBlt returns and says where the draw went.
  int32_t Draw(Surface& target, int32_t x, int32_t y, int32_t s, const Surface& mask,
               const Surface& colour, int32_t sx, int32_t sy, Drawn& drawn) const;

  // Copies back from `from` onto target every pixel the draw may have changed (only those
  // within `within`, when given).
  void Restore(Surface& target, const Surface& from, const Drawn& drawn,
               const Rect* within = nullptr) const;

  // The box of the s x s block at (sx, sy) that can change a target, relative to the
  // block's corner (empty when nothing can), and whether it is drawn as runs.
  Rect BoxOf(int32_t sx, int32_t sy, int32_t s) const;
  bool DrawnAsRuns(int32_t sx, int32_t sy, int32_t s) const;

 private:
  struct Run {
    uint8_t dy, dx, length;  // within the block
  };
  // A fixed-size piece of a run: where it lies in the block, and where its colours are
  // among the part's.
  struct Piece {
    uint8_t dy, dx;
    uint16_t colour;
  };
  struct Part {
    Rect box;      // what can change, relative to the block's corner
    bool runs = false;  // drawn as runs (else the box, from both sheets)
    uint32_t first_run = 0, run_count = 0;
    uint32_t first_colour = 0;  // the runs' colours follow one another from here
    // The same runs as pieces of four, then two, then one pixel.
    uint32_t first_piece = 0;
    uint16_t fours = 0, twos = 0, ones = 0;
  };

  bool PreparedFor(const Surface& mask, const Surface& colour) const;
  int32_t PartIndex(int32_t sx, int32_t sy, int32_t s) const;
  void Study(int32_t sx, int32_t sy, int32_t s, const Surface& mask, const Surface& colour);
  void CutIntoPieces(Part& part);
  enum class From { Colours, Picture };
  template <From kFrom>
  void CopyPieces(const Part& part, uint32_t* to, int32_t stride, const uint32_t* from) const;
  template <From kFrom>
  void CopyRuns(const Part& part, Surface& target, int32_t x, int32_t y, const Rect& clip,
                const uint32_t* from, int32_t from_stride) const;

  const uint32_t* mask_pixels_ = nullptr;
  const uint32_t* colour_pixels_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  int32_t columns_ = 0, rows_ = 0;  // of 16 x 16 blocks
  // The parts of the 16 x 16 blocks and of the 32 x 32 blocks (whose corners lie on the
  // 32-pixel grid), and where each one's part is in `parts_`.
  std::vector<int32_t> index16_, index32_;
  std::vector<Part> parts_;
  std::vector<Run> runs_;
  std::vector<Piece> pieces_;
  std::vector<uint32_t> colours_;
};

}  // namespace zanthor
