// The game's tile blitter, sprites and draw lists, on the real sheets.
#include <gtest/gtest.h>

#include "game_support.h"
#include "lib/surfaces/raster.h"
#include "surface_support.h"

namespace zanthor {
namespace {

using test::Box;
using test::Changed;
using test::Filled;

class RenderTest : public ::testing::Test {
 protected:
  test::GameFixture f;
  Vorx& g = f.game;
  void SetUp() override {
    g.ComputeSpriteStart();
    g.SetMasterPicture("\\back.bmp");
    g.ResetDisplayFromMaster();
  }
};

TEST_F(RenderTest, TileZeroDrawsNothingButResetsTheQuarter) {
  g.QuarterX = 1;
  g.QuarterY = 1;
  g.ScratchFlag = 1;
  const Surface before = g.Display;
  g.DrawTile(0, 10, 10, g.Display);
  EXPECT_EQ(g.QuarterX, 0);
  EXPECT_EQ(g.QuarterY, 0);
  EXPECT_EQ(g.ScratchFlag, 0);
  EXPECT_EQ(g.Display.pixels, before.pixels);
}

TEST_F(RenderTest, TileEightDrawsOneRandomQuarterAtItsCorner) {
  int seen[2][2] = {};
  for (int i = 0; i < 200; ++i) {
    g.ResetDisplayFromMaster();
    const Surface before = g.Display;
    const uint32_t rnd = f.platform.RandomState();
    g.DrawTile(8, 100, 60, g.Display);
    EXPECT_NE(f.platform.RandomState(), rnd);  // two draws
    const Box box = Changed(g.Display, before);
    ASSERT_GE(box.x0, 100);
    ASSERT_GE(box.y0, 60);
    ASSERT_LE(box.x1, 115);
    ASSERT_LE(box.y1, 75);
    seen[g.QuarterX][g.QuarterY]++;
  }
  for (auto& row : seen) {
    for (int n : row) EXPECT_GT(n, 20);
  }
}

TEST_F(RenderTest, OtherTilesKeepTheirTransparentPixels) {
  const Surface before = g.Display;
  g.DrawTile(1, 40, 40, g.Display);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool opaque = g.Masking.At(32 + x, y) == kWhite;
      const uint32_t got = g.Display.At(40 + x, 40 + y);
      EXPECT_EQ(got, opaque ? g.Pattern.At(32 + x, y) : before.At(40 + x, 40 + y));
    }
  }
  EXPECT_LE(Changed(g.Display, before).x1, 71);
}

TEST_F(RenderTest, RestoreRectClipsToThePlayfield) {
  struct Case {
    uint8_t sprite;
    int16_t x, y;
    Box expect;
  } cases[] = {
      {1, -16, 100, {0, 100, 47, 163}},   // 64 x 64 less 16 on the left
      {1, -64, 100, {}},                   // nothing
      {0, -32, -32, {}},                   // nothing
      {0, 560, 420, {560, 420, 575, 447}}, // 16 x 28
      {1, 576, 0, {}},
      {1, 0, 448, {}},
      {12, 100, 60, {100, 60, 131, 91}},   // the whole 32 x 32 for the bullet
  };
  for (const Case& c : cases) {
    Surface black;
    black.Resize(576, 448);
    g.Display = black;
    g.RestoreRect(c.sprite, c.x, c.y, g.Display);
    const Box got = Changed(g.Display, black);
    EXPECT_EQ(got.x0, c.expect.x0) << int(c.sprite) << " at " << c.x << "," << c.y;
    EXPECT_EQ(got.y0, c.expect.y0);
    EXPECT_EQ(got.x1, c.expect.x1);
    EXPECT_EQ(got.y1, c.expect.y1);
  }
}

// Records which tiles a sprite draws by watching the quarter variables and pixels.
struct DrawnCell {
  int x, y;
};

TEST_F(RenderTest, CompositeDrawsVisibleCellsOnly) {
  struct Case {
    uint8_t sprite;
    int16_t x, y;
    std::vector<DrawnCell> cells;  // the cells expected to change the playfield
  } cases[] = {
      {24, 100, 200, {{100, 200}, {132, 200}, {100, 232}, {132, 232}}},
      {4, -16, 40, {{16, 40}, {16, 72}}},
      {1, 560, 430, {{560, 430}}},
      {4, -15, -15, {{-15, -15}, {17, -15}, {-15, 17}, {17, 17}}},
      {0, -32, -32, {}},
  };
  for (const Case& c : cases) {
    g.ResetDisplayFromMaster();
    const Surface before = g.Display;
    const int s = c.sprite;
    g.DrawComposite(static_cast<uint8_t>(g.SpriteSize[2 * s]),
                    static_cast<uint8_t>(g.SpriteSize[2 * s + 1]), g.SpriteStart[s], c.x, c.y,
                    g.Display);
    // Every changed pixel lies in an expected cell, and every expected cell changed.
    for (int y = 0; y < 448; ++y) {
      for (int x = 0; x < 576; ++x) {
        if (g.Display.At(x, y) == before.At(x, y)) continue;
        bool inside = false;
        for (const DrawnCell& d : c.cells) {
          inside |= x >= d.x && x < d.x + 32 && y >= d.y && y < d.y + 32;
        }
        ASSERT_TRUE(inside) << "sprite " << s << " changed " << x << "," << y;
      }
    }
    for (const DrawnCell& d : c.cells) {
      bool changed = false;
      for (int y = std::max(0, d.y); y < d.y + 32 && y < 448; ++y) {
        for (int x = std::max(0, d.x); x < d.x + 32 && x < 576; ++x) {
          changed |= g.Display.At(x, y) != before.At(x, y);
        }
      }
      EXPECT_TRUE(changed) << "sprite " << s << " cell " << d.x << "," << d.y;
    }
  }
}

TEST_F(RenderTest, BulletSpriteTakesTwoDrawsOnlyWhenItsCellIsDrawn) {
  const uint32_t start = f.platform.RandomState();
  g.DrawComposite(1, 1, g.SpriteStart[12], -32, -32, g.Display);
  EXPECT_EQ(f.platform.RandomState(), start);
  g.DrawComposite(1, 1, g.SpriteStart[12], 10, 10, g.Display);
  RandomStream expected;
  while (expected.State() != start) expected.Next();
  expected.Next();
  expected.Next();
  EXPECT_EQ(f.platform.RandomState(), expected.State());
}

TEST_F(RenderTest, SortedListOrdersByCentreWithTiesInInsertionOrder) {
  g.SortedList[0] = 0;
  // Keys 100 (A), 50 (B), 100 (C) and the remains' 0 (D).
  g.AddSortedSprite(1, 1, 68);   // A: 68 + 32
  g.AddSortedSprite(21, 2, 34);  // B: 34 + 16
  g.AddSortedSprite(3, 3, 68);   // C
  g.AddSortedSprite(20, 4, 300); // D: always 0
  ASSERT_EQ(g.SortedList[0], 4);
  const int order[] = {4, 2, 1, 3};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(g.SortedList[4 * k - 2], order[k - 1]) << k;
  EXPECT_EQ(g.SortedList[4], 0);
  EXPECT_EQ(g.SortedList[16], 100);
}

TEST_F(RenderTest, ListsHold255EntriesEach) {
  g.BackList[0] = 0;
  g.SortedList[0] = 0;
  g.FrontList[0] = 0;
  for (int i = 0; i < 300; ++i) {
    g.AddFrontSprite(12, static_cast<int16_t>(i), 0);
    g.AddSortedSprite(1, 0, static_cast<int16_t>(i));
  }
  EXPECT_EQ(g.FrontList[0], 255);
  EXPECT_EQ(g.SortedList[0], 255);
  EXPECT_EQ(g.BackList[0], 0);
  EXPECT_EQ(g.FrontList[3 * 255 - 1], 254);  // the last kept entry is the 255th add
}

TEST_F(RenderTest, EraseRestoresTheBackgroundAndEmptiesTheLists) {
  g.AddSortedSprite(24, 100, 100);
  g.AddFrontSprite(12, 300, 200);
  g.AddFrontSprite(17, -32, -32);
  g.DrawSprites();
  EXPECT_NE(g.Display.pixels, g.Master.pixels);
  g.EraseSprites();
  EXPECT_EQ(g.Display.pixels, g.Master.pixels);
  EXPECT_EQ(g.SortedList[0] + g.FrontList[0] + g.BackList[0], 0);
}

// The erase restores every listed sprite's whole rectangle. A bullet draws one 16 x 16
// quarter of its 32 x 32 rectangle, so what else lies in that rectangle goes too; the
// sprites drawn over each other and over the edges all leave the background.
TEST_F(RenderTest, EraseTakesBackTheWholeRectanglesOfTheLists) {
  struct Case {
    const char* what;
    bool stray;  // a tile drawn into the display outside the lists
    uint8_t stray_tile;
    int16_t stray_x, stray_y;
    bool new_master;    // the background picture loaded again without a reset
  };
  for (const Case& c : {Case{"only the lists drawn", false, 0, 0, 0, false},
                        // Half inside the bullet's rectangle, wholly inside the enemy's.
                        Case{"a tile drawn outside the lists", true, 5, 116, 116, false},
                        // Its opaque corner partly inside the enemy's rectangle alone: that
                        // part goes, the rest stays.
                        Case{"a stray tile partly inside a rectangle", true, 14, 140, 140, false},
                        Case{"the background changed under the display", false, 0, 0, 0, true}}) {
    SCOPED_TRACE(c.what);
    g.SetMasterPicture("\\back.bmp");
    g.ResetDisplayFromMaster();
    if (c.stray) g.DrawTile(c.stray_tile, c.stray_x, c.stray_y, g.Display);
    if (c.new_master) g.SetMasterPicture("\\black.bmp");
    Surface want = g.Display;
    const Surface& master = g.Master;
    auto restore = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
      for (int32_t py = std::max(y, 0); py < std::min(y + h, kPlayfieldHeight); ++py) {
        for (int32_t px = std::max(x, 0); px < std::min(x + w, kPlayfieldWidth); ++px) {
          want.Row(py)[px] = master.At(px, py);
        }
      }
    };
    g.AddFrontSprite(12, 100, 100);  // a bullet
    g.AddSortedSprite(24, 90, 90);   // an enemy under it
    g.AddSortedSprite(2, 540, 420);  // over the right and bottom edges
    g.AddFrontSprite(17, -20, -8);   // over the left and top edges
    g.DrawSprites();
    g.EraseSprites();
    restore(100, 100, 32, 32);
    restore(90, 90, 64, 64);
    restore(540, 420, 64, 64);
    restore(-20, -8, 32, 32);
    int wrong = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i) wrong += g.Display.pixels[i] != want.pixels[i];
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(RenderTest, SpriteNumbersBeyondTheTableAreRunTimeErrors) {
  EXPECT_THROW(g.AddSortedSprite(25, 0, 0), RuntimeFault);
  EXPECT_THROW(g.RestoreRect(25, 0, 0, g.Display), RuntimeFault);
}

}  // namespace
}  // namespace zanthor
