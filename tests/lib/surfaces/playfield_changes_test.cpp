// The cells of the playfield that changed: what the window copies when it shows it again.
#include "lib/surfaces/playfield_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace zanthor {
namespace {

// The rectangles a set of changes gives cover every marked cell once and nothing else,
// and the bounds hold them all.
TEST(PlayfieldChanges, RectanglesCoverExactlyTheMarkedCells) {
  using R = Rect;
  struct Case {
    const char* what;
    std::vector<R> marks;
  };
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"one pixel", {{17, 33, 1, 1}}},
      {"a block over cell edges", {{10, 10, 40, 25}}},
      {"an L and a separate square", {{0, 0, 64, 16}, {0, 16, 16, 48}, {300, 300, 20, 20}}},
      {"a wide run over a narrow one", {{32, 32, 96, 16}, {48, 48, 16, 32}}},
      {"over the edges", {{-40, -40, 60, 60}, {560, 430, 100, 100}}},
      {"everything", {{-1, -1, 1000, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayfieldChanges changes;
    for (const R& m : c.marks) changes.Mark(m.x, m.y, m.w, m.h);
    std::vector<int> covered(static_cast<size_t>(kPlayfieldWidth * kPlayfieldHeight), 0);
    changes.ForEachRect([&](const R& r) {
      ASSERT_GT(r.w, 0);
      ASSERT_GT(r.h, 0);
      ASSERT_LE(r.x + r.w, kPlayfieldWidth);
      ASSERT_LE(r.y + r.h, kPlayfieldHeight);
      for (int32_t y = r.y; y < r.y + r.h; ++y) {
        for (int32_t x = r.x; x < r.x + r.w; ++x)
          ++covered[static_cast<size_t>(y * kPlayfieldWidth + x)];
      }
    });
    const R b = changes.Bounds();
    int wrong = 0;
    for (int32_t y = 0; y < kPlayfieldHeight; ++y) {
      for (int32_t x = 0; x < kPlayfieldWidth; ++x) {
        bool marked = false;  // the pixel's cell touches a mark
        for (const R& m : c.marks) {
          constexpr int32_t k = PlayfieldChanges::kCell;
          const int32_t cx = x / k * k, cy = y / k * k;
          marked |= cx < m.x + m.w && m.x < cx + k && cy < m.y + m.h && m.y < cy + k;
        }
        const int n = covered[static_cast<size_t>(y * kPlayfieldWidth + x)];
        const bool in_bounds = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
        if (n != (marked ? 1 : 0) || (marked && !in_bounds)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(changes.Empty(), c.marks.empty());
  }
}

}  // namespace
}  // namespace zanthor
