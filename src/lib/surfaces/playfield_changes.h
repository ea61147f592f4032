// Which parts of the playfield changed, in cells of 9 x 9 pixels: the game marks every
// rectangle it draws or erases, and the window copies only the marked cells when it shows
// the playfield again. Nine pixels make the playfield's width 64 cells, one 64-bit word a
// row, and keep a cell small beside a bullet's 16 pixels.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "lib/base/rect.h"
#include "lib/surfaces/playfield_size.h"

namespace zanthor {

class PlayfieldChanges {
 public:
  static constexpr int32_t kCell = 9;
  static constexpr int32_t kColumns = (kPlayfieldWidth + kCell - 1) / kCell;
  static constexpr int32_t kRows = (kPlayfieldHeight + kCell - 1) / kCell;
  static_assert(kColumns <= 64, "a cell row is one 64-bit word");

  // Marks the cells the rectangle touches; the part outside the playfield is left out.
  void Mark(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, kPlayfieldWidth), y1 = std::min(y + h, kPlayfieldHeight);
    if (x1 <= x0 || y1 <= y0) return;
    const int32_t c0 = x0 / kCell, c1 = (x1 - 1) / kCell;
    const uint64_t bits = (c1 - c0 == 63 ? ~uint64_t{0} : ((uint64_t{1} << (c1 - c0 + 1)) - 1))
                          << c0;
    for (int32_t r = y0 / kCell; r <= (y1 - 1) / kCell; ++r) rows_[static_cast<size_t>(r)] |= bits;
  }
  void MarkAll() { rows_.fill(kFullRow); }
  void Clear() { rows_.fill(0); }
  void Add(const PlayfieldChanges& other) {
    for (size_t r = 0; r < rows_.size(); ++r) rows_[r] |= other.rows_[r];
  }
  bool Empty() const {
    return std::all_of(rows_.begin(), rows_.end(), [](uint64_t row) { return row == 0; });
  }

  // The smallest rectangle around every marked cell (empty when none is marked).
  Rect Bounds() const {
    int32_t top = kRows, bottom = -1;
    uint64_t any = 0;
    for (int32_t r = 0; r < kRows; ++r) {
      if (rows_[static_cast<size_t>(r)] == 0) continue;
      top = std::min(top, r);
      bottom = r;
      any |= rows_[static_cast<size_t>(r)];
    }
    if (any == 0) return {};
    const int32_t left = __builtin_ctzll(any);
    const int32_t right = 63 - __builtin_clzll(any);
    return Clipped({left * kCell, top * kCell, (right - left + 1) * kCell,
                    (bottom - top + 1) * kCell});
  }

  // Calls f(rect) for rectangles that cover exactly the marked cells, without overlap:
  // the runs of marked cells along each cell row, each carried down while the rows below
  // hold it whole.
  template <class F>
  void ForEachRect(F f) const {
    std::array<uint64_t, kRows> left = rows_;
    for (int32_t r = 0; r < kRows; ++r) {
      while (left[static_cast<size_t>(r)] != 0) {
        const uint64_t row = left[static_cast<size_t>(r)];
        const int32_t c0 = __builtin_ctzll(row);
        const uint64_t from_c0 = row >> c0;
        const int32_t length = ~from_c0 == 0 ? 64 - c0 : __builtin_ctzll(~from_c0);
        const uint64_t run = (length == 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1) << c0;
        int32_t r1 = r + 1;
        while (r1 < kRows && (left[static_cast<size_t>(r1)] & run) == run) ++r1;
        for (int32_t k = r; k < r1; ++k) left[static_cast<size_t>(k)] &= ~run;
        f(Clipped({c0 * kCell, r * kCell, length * kCell, (r1 - r) * kCell}));
      }
    }
  }

 private:
  static constexpr uint64_t kFullRow =
      kColumns == 64 ? ~uint64_t{0} : (uint64_t{1} << kColumns) - 1;
  static Rect Clipped(Rect r) {
    r.w = std::min(r.w, kPlayfieldWidth - r.x);
    r.h = std::min(r.h, kPlayfieldHeight - r.y);
    return r;
  }

  std::array<uint64_t, kRows> rows_{};
};

}  // namespace zanthor
