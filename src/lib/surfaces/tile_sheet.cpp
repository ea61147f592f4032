#include "lib/surfaces/tile_sheet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zanthor {
namespace {

// A black mask over a white colour: the target keeps its pixel.
bool Keeps(uint32_t m, uint32_t c) {
  return m == kBlack && c == kWhite;
}

// A white mask over a colour with nothing in the top byte: the target takes the colour.
bool Takes(uint32_t m, uint32_t c) {
  return m == kWhite && c <= kWhite;
}

// Copies N pixels between rows that do not overlap: a fixed size, so the copy is a move
// or two and never a call or a loop.
template <int N>
inline void CopyPiece(uint32_t* __restrict to, const uint32_t* __restrict from) {
  std::memcpy(to, from, N * sizeof(uint32_t));
}

// Copies `count` pieces of N pixels onto `to` (a block's corner on a target `stride` pixels
// a row) from the colours, at each piece's colour index, or from a picture laid out like
// the target; returns the piece after the last.
template <int N, bool kColours, typename Piece>
const Piece* CopyEach(const Piece* piece, uint32_t count, uint32_t* to, int32_t stride,
                      const uint32_t* from) {
  for (const Piece* end = piece + count; piece != end; ++piece) {
    const ptrdiff_t at = static_cast<ptrdiff_t>(piece->dy) * stride + piece->dx;
    CopyPiece<N>(to + at, kColours ? from + piece->colour : from + at);
  }
  return piece;
}

// Copies n pixels (a clipped run) between rows that do not overlap.
inline void CopyPixels(uint32_t* __restrict to, const uint32_t* __restrict from, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) CopyPiece<4>(to + i, from + i);
  for (; i < n; ++i) to[i] = from[i];
}

}  // namespace

void TileSheet::Prepare(const Surface& mask, const Surface& colour) {
  mask_pixels_ = colour_pixels_ = nullptr;
  index16_.clear();
  index32_.clear();
  parts_.clear();
  runs_.clear();
  pieces_.clear();
  colours_.clear();
  if (mask.width != colour.width || mask.height != colour.height) return;
  width_ = mask.width;
  height_ = mask.height;
  columns_ = width_ / kBlock;  // a part block at the right or bottom edge is never studied
  rows_ = height_ / kBlock;
  index16_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), -1);
  index32_.assign(static_cast<size_t>(columns_ / 2) * static_cast<size_t>(rows_ / 2), -1);
  // Room for the coloured pixels of most sheets, once for the 16 x 16 blocks and once for
  // the tiles (sprites leave much of a sheet transparent); more is found as needed.
  colours_.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int32_t by = 0; by < rows_; ++by) {
    for (int32_t bx = 0; bx < columns_; ++bx) {
      index16_[static_cast<size_t>(by * columns_ + bx)] = static_cast<int32_t>(parts_.size());
      Study(bx * kBlock, by * kBlock, kBlock, mask, colour);
    }
  }
  for (int32_t by = 0; by < rows_ / 2; ++by) {
    for (int32_t bx = 0; bx < columns_ / 2; ++bx) {
      index32_[static_cast<size_t>(by * (columns_ / 2) + bx)] = static_cast<int32_t>(parts_.size());
      Study(bx * 2 * kBlock, by * 2 * kBlock, 2 * kBlock, mask, colour);
    }
  }
  mask_pixels_ = mask.pixels.data();
  colour_pixels_ = colour.pixels.data();
}

void TileSheet::Study(int32_t sx, int32_t sy, int32_t s, const Surface& mask,
                      const Surface& colour) {
  Part part;
  int32_t x0 = s, y0 = s, x1 = 0, y1 = 0;
  bool two_kinds = true;
  for (int32_t y = 0; y < s; ++y) {
    const uint32_t* m = mask.Row(sy + y) + sx;
    const uint32_t* c = colour.Row(sy + y) + sx;
    for (int32_t x = 0; x < s; ++x) {
      if (Keeps(m[x], c[x])) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x + 1);
      y1 = std::max(y1, y + 1);
      two_kinds = two_kinds && Takes(m[x], c[x]);
    }
  }
  if (x1 > 0) part.box = Rect{x0, y0, x1 - x0, y1 - y0};
  part.runs = two_kinds;
  if (two_kinds) {
    part.first_run = static_cast<uint32_t>(runs_.size());
    part.first_colour = static_cast<uint32_t>(colours_.size());
    for (int32_t y = y0; y < y1; ++y) {
      const uint32_t* m = mask.Row(sy + y) + sx;
      const uint32_t* c = colour.Row(sy + y) + sx;
      for (int32_t x = x0; x < x1;) {
        if (Keeps(m[x], c[x])) {
          ++x;
          continue;
        }
        const int32_t start = x;
        while (x < x1 && !Keeps(m[x], c[x])) colours_.push_back(c[x++]);
        runs_.push_back(Run{static_cast<uint8_t>(y), static_cast<uint8_t>(start),
                            static_cast<uint8_t>(x - start)});
      }
    }
    part.run_count = static_cast<uint32_t>(runs_.size()) - part.first_run;
    CutIntoPieces(part);
  }
  parts_.push_back(part);
}

void TileSheet::CutIntoPieces(Part& part) {
  // Counted first, then written in place: fours, then twos, then ones.
  const Run* const runs = runs_.data() + part.first_run;
  uint32_t fours = 0, twos = 0, ones = 0;
  for (uint32_t i = 0; i < part.run_count; ++i) {
    const int32_t length = runs[i].length;
    if (length >= 4) {
      fours += static_cast<uint32_t>((length + 3) / 4);
    } else if (length >= 2) {
      twos += static_cast<uint32_t>(length - 1);
    } else {
      ++ones;
    }
  }
  part.first_piece = static_cast<uint32_t>(pieces_.size());
  part.fours = static_cast<uint16_t>(fours);
  part.twos = static_cast<uint16_t>(twos);
  part.ones = static_cast<uint16_t>(ones);
  pieces_.resize(pieces_.size() + fours + twos + ones);
  Piece* four = pieces_.data() + part.first_piece;
  Piece* two = four + fours;
  Piece* one = two + twos;
  uint32_t colour = 0;
  for (uint32_t i = 0; i < part.run_count; ++i) {
    const Run& r = runs[i];
    const auto piece = [&](int32_t at) {
      return Piece{r.dy, static_cast<uint8_t>(r.dx + at), static_cast<uint16_t>(colour + at)};
    };
    if (r.length >= 4) {
      int32_t at = 0;
      for (; at + 4 <= r.length; at += 4) *four++ = piece(at);
      if (at < r.length) *four++ = piece(r.length - 4);  // overlapping the one before
    } else if (r.length >= 2) {
      *two++ = piece(0);
      if (r.length == 3) *two++ = piece(1);
    } else {
      *one++ = piece(0);
    }
    colour += r.length;
  }
}

// The part's pieces onto `to`, the block's corner on a target `stride` pixels a row, from
// the part's colours (each piece says where its own are) or from a picture of the same
// row length at the same place as the target.
template <TileSheet::From kFrom>
void TileSheet::CopyPieces(const Part& part, uint32_t* to, int32_t stride,
                           const uint32_t* from) const {
  const Piece* piece = pieces_.data() + part.first_piece;
  constexpr bool kColours = kFrom == From::Colours;
  piece = CopyEach<4, kColours>(piece, part.fours, to, stride, from);
  piece = CopyEach<2, kColours>(piece, part.twos, to, stride, from);
  CopyEach<1, kColours>(piece, part.ones, to, stride, from);
}

// The part's runs, with its block's corner at (x, y) of the target, within `clip` (inside
// the target): from the part's colours, one run after another, or from a picture
// `from_stride` pixels a row at the same place as the target.
template <TileSheet::From kFrom>
void TileSheet::CopyRuns(const Part& part, Surface& target, int32_t x, int32_t y,
                         const Rect& clip, const uint32_t* from, int32_t from_stride) const {
  // The target's rows through locals: a store into its pixels could otherwise change its
  // width, as far as the compiler knows, and have it read again for every run.
  uint32_t* const pixels = target.pixels.data();
  const int32_t stride = target.width;
  const Run* run = runs_.data() + part.first_run;
  for (uint32_t i = 0; i < part.run_count; ++i, ++run) {
    const int32_t row = y + run->dy;
    const int32_t start = x + run->dx;
    const int32_t first = std::max(start, clip.x);
    const int32_t end = std::min(start + run->length, clip.x + clip.w);
    if (row >= clip.y && row < clip.y + clip.h && first < end) {
      const uint32_t* source = kFrom == From::Colours
                                   ? from + (first - start)
                                   : from + static_cast<ptrdiff_t>(row) * from_stride + first;
      CopyPixels(pixels + static_cast<ptrdiff_t>(row) * stride + first, source, end - first);
    }
    if constexpr (kFrom == From::Colours) from += run->length;
  }
}

bool TileSheet::PreparedFor(const Surface& mask, const Surface& colour) const {
  return mask_pixels_ != nullptr && mask.pixels.data() == mask_pixels_ &&
         colour.pixels.data() == colour_pixels_ && mask.width == width_ && mask.height == height_ &&
         colour.width == width_ && colour.height == height_;
}

int32_t TileSheet::PartIndex(int32_t sx, int32_t sy, int32_t s) const {
  if (sx < 0 || sy < 0 || sx % s != 0 || sy % s != 0) return -1;
  if (s == kBlock && sx / kBlock < columns_ && sy / kBlock < rows_) {
    return index16_[static_cast<size_t>(sy / kBlock * columns_ + sx / kBlock)];
  }
  if (s == 2 * kBlock && sx / s < columns_ / 2 && sy / s < rows_ / 2) {
    return index32_[static_cast<size_t>(sy / s * (columns_ / 2) + sx / s)];
  }
  return -1;
}

Rect TileSheet::BoxOf(int32_t sx, int32_t sy, int32_t s) const {
  const int32_t i = PartIndex(sx, sy, s);
  return i < 0 ? Rect{0, 0, s, s} : parts_[static_cast<size_t>(i)].box;
}

bool TileSheet::DrawnAsRuns(int32_t sx, int32_t sy, int32_t s) const {
  const int32_t i = PartIndex(sx, sy, s);
  return i >= 0 && parts_[static_cast<size_t>(i)].runs;
}

int32_t TileSheet::Draw(Surface& target, int32_t x, int32_t y, int32_t s, const Surface& mask,
                        const Surface& colour, int32_t sx, int32_t sy, Drawn& drawn) const {
  drawn = Drawn{};
  const int32_t index = &target == &mask || &target == &colour || !PreparedFor(mask, colour)
                            ? -1
                            : PartIndex(sx, sy, s);
  if (index < 0) return SurfaceMaskedBlt(target, x, y, s, s, mask, colour, sx, sy, &drawn.place);
  const Part& part = parts_[static_cast<size_t>(index)];
  const Rect& b = part.box;
  if (!part.runs) {
    return SurfaceMaskedBlt(target, x + b.x, y + b.y, b.w, b.h, mask, colour, sx + b.x, sy + b.y,
                            &drawn.place);
  }
  // Where the box lands on the target, clipped.
  const int32_t left = std::max(x + b.x, 0), top = std::max(y + b.y, 0);
  const int32_t right = std::min(x + b.x + b.w, target.width);
  const int32_t bottom = std::min(y + b.y + b.h, target.height);
  if (left >= right || top >= bottom) return 1;
  drawn.place = Rect{left, top, right - left, bottom - top};
  drawn.x = static_cast<int16_t>(x);
  drawn.y = static_cast<int16_t>(y);
  drawn.part = index;
  if (drawn.place.w == b.w && drawn.place.h == b.h) {
    // Wholly on the target: in pieces.
    uint32_t* const corner = target.pixels.data() + static_cast<ptrdiff_t>(y) * target.width + x;
    CopyPieces<From::Colours>(part, corner, target.width, colours_.data() + part.first_colour);
    return 1;
  }
  CopyRuns<From::Colours>(part, target, x, y, drawn.place, colours_.data() + part.first_colour, 0);
  return 1;
}

void TileSheet::Restore(Surface& target, const Surface& from, const Drawn& drawn,
                        const Rect* within) const {
  Rect p = drawn.place;
  if (within) {
    const int32_t x0 = std::max(p.x, within->x), y0 = std::max(p.y, within->y);
    const int32_t x1 = std::min(p.x + p.w, within->x + within->w);
    const int32_t y1 = std::min(p.y + p.h, within->y + within->h);
    if (x1 <= x0 || y1 <= y0) return;
    p = {x0, y0, x1 - x0, y1 - y0};
  }
  if (drawn.part < 0) {
    SurfaceBlt(target, p.x, p.y, p.w, p.h, from, p.x, p.y, RasterOp::SrcCopy);
    return;
  }
  const Part& part = parts_[static_cast<size_t>(drawn.part)];
  if (p.w == part.box.w && p.h == part.box.h && from.width == target.width) {
    const ptrdiff_t corner = static_cast<ptrdiff_t>(drawn.y) * target.width + drawn.x;
    CopyPieces<From::Picture>(part, target.pixels.data() + corner, target.width,
                              from.pixels.data() + corner);
    return;
  }
  // Only where the background has pixels of its own.
  const Rect clip{p.x, p.y, std::min(p.x + p.w, from.width) - p.x,
                       std::min(p.y + p.h, from.height) - p.y};
  CopyRuns<From::Picture>(part, target, drawn.x, drawn.y, clip, from.pixels.data(), from.width);
}

}  // namespace zanthor
