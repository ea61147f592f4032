// Drawing tiles as runs of their coloured pixels, or over the box that can change, gives
// the pixels of the mask OR'ed on and the colours AND'ed on, and the erase takes back
// every pixel a draw changed.
#include "lib/surfaces/tile_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "lib/surfaces/raster.h"

namespace zanthor {
namespace {

uint32_t Noise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;  // 0x00RRGGBB
}

Surface Random(int w, int h, uint32_t seed) {
  Surface s;
  s.Resize(w, h);
  for (auto& p : s.pixels) p = Noise(seed);
  return s;
}

// A sheet pair of five 32 x 32 cells (and so ten 16 x 16 blocks across two rows):
// 0 a ring, drawn as runs; 1 the same ring with one grey mask pixel and one tinted
// transparent pixel, drawn from both sheets; 2 empty; 3 a full square, drawn as runs;
// 4 runs of every length from one to eight pixels, two to a row.
struct Sheets {
  Surface mask, colour;
  Sheets() {
    mask.Resize(160, 32);
    colour.Resize(160, 32);
    uint32_t seed = 7;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 160; ++x) {
        const int cell = x / 32, cx = x % 32;
        const int dx = cx - 15, dy = y - 16, r2 = dx * dx + dy * dy;
        const bool ring = r2 >= 36 && r2 <= 140;  // columns 4 to 26, rows 5 to 27
        const bool runs = (cx >= y % 5 && cx < y % 5 + y % 8 + 1) || (cx >= 20 && cx <= 20 + y % 3);
        const bool opaque = cell == 3 || ((cell == 0 || cell == 1) && ring) || (cell == 4 && runs);
        mask.Row(y)[x] = opaque ? kWhite : kBlack;
        colour.Row(y)[x] = opaque ? Noise(seed) : kWhite;
      }
    }
    mask.Row(16)[32 + 15] = 0x00808080;   // neither transparent nor opaque
    colour.Row(2)[32 + 30] = 0x00FF00FF;  // a transparent pixel that tints
  }
};

TEST(TileSheet, StudiesWhatEachBlockCanChange) {
  Sheets sheets;
  TileSheet sheet;
  sheet.Prepare(sheets.mask, sheets.colour);
  struct Case {
    int sx, sy, s;
    Rect box;
    bool runs;
  } cases[] = {
      {0, 0, 32, {4, 5, 23, 23}, true},
      {32, 0, 32, {4, 2, 27, 26}, false},  // the tint widens the box
      {64, 0, 32, {0, 0, 0, 0}, true},     // nothing to draw
      {96, 0, 32, {0, 0, 32, 32}, true},
      {128, 0, 32, {0, 0, 23, 32}, true},
      {0, 0, 16, {4, 5, 12, 11}, true},  // the ring's top-left quarter
      {80, 16, 16, {0, 0, 0, 0}, true},
      {16, 0, 32, {0, 0, 32, 32}, false},   // off the 32-pixel grid: not studied
      {160, 0, 32, {0, 0, 32, 32}, false},  // beyond the sheet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " size " << c.s);
    const Rect box = sheet.BoxOf(c.sx, c.sy, c.s);
    EXPECT_EQ(box.x, c.box.x);
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.w, c.box.w);
    EXPECT_EQ(box.h, c.box.h);
    EXPECT_EQ(sheet.DrawnAsRuns(c.sx, c.sy, c.s), c.runs);
  }
}

// Every tile and quarter at places inside, across each edge and beyond the target: the
// same pixels as the whole masked copy, nothing changed outside the place said, and the
// erase leaves the background again.
TEST(TileSheet, DrawsThePixelsOfTheMaskedCopyAndErasesThemAll) {
  Sheets sheets;
  TileSheet sheet;
  sheet.Prepare(sheets.mask, sheets.colour);
  const Surface background = Random(96, 80, 3);
  const int places[][2] = {{10, 10}, {-5, 20}, {-20, -20}, {80, 60}, {70, -3},
                           {90, 75}, {-32, 0}, {96, 10},   {10, 80}};
  for (int cell = 0; cell < 5; ++cell) {
    for (int q = 0; q < 5; ++q) {  // the whole cell, then its four quarters
      const int s = q == 0 ? 32 : 16;
      const int sx = 32 * cell + (q == 0 ? 0 : 16 * ((q - 1) % 2));
      const int sy = q == 0 ? 0 : 16 * ((q - 1) / 2);
      for (const auto& at : places) {
        SCOPED_TRACE(testing::Message()
                     << "cell " << cell << " part " << q << " at " << at[0] << "," << at[1]);
        Surface expected = background;
        const int32_t want =
            SurfaceMaskedBlt(expected, at[0], at[1], s, s, sheets.mask, sheets.colour, sx, sy);
        Surface target = background;
        TileSheet::Drawn drawn;
        EXPECT_EQ(sheet.Draw(target, at[0], at[1], s, sheets.mask, sheets.colour, sx, sy, drawn),
                  want);
        ASSERT_EQ(target.pixels, expected.pixels);
        const Rect& p = drawn.place;
        for (int y = 0; y < target.height; ++y) {
          for (int x = 0; x < target.width; ++x) {
            const bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
            if (!inside) {
              ASSERT_EQ(target.At(x, y), background.At(x, y)) << x << "," << y;
            }
          }
        }
        sheet.Restore(target, background, drawn);
        ASSERT_EQ(target.pixels, background.pixels);
      }
    }
  }
}

TEST(TileSheet, OtherSheetsAreDrawnWholeFromBothSheets) {
  Sheets sheets;
  TileSheet sheet;
  sheet.Prepare(sheets.mask, sheets.colour);
  Sheets others;  // the same pictures, other surfaces: nothing studied about them
  others.colour.Row(10)[5] = 0x00123456;
  Surface expected = Random(64, 64, 9);
  Surface target = expected;
  SurfaceMaskedBlt(expected, 4, 4, 32, 32, others.mask, others.colour, 0, 0);
  TileSheet::Drawn drawn;
  sheet.Draw(target, 4, 4, 32, others.mask, others.colour, 0, 0, drawn);
  EXPECT_EQ(target.pixels, expected.pixels);
  EXPECT_EQ(drawn.part, -1);
  EXPECT_EQ(drawn.place.w, 32);  // the whole tile, as nothing is known of its pixels

  TileSheet unprepared;  // and before any study
  target = Random(64, 64, 9);
  unprepared.Draw(target, 4, 4, 32, sheets.mask, sheets.colour, 0, 0, drawn);
  expected = Random(64, 64, 9);
  SurfaceMaskedBlt(expected, 4, 4, 32, 32, sheets.mask, sheets.colour, 0, 0);
  EXPECT_EQ(target.pixels, expected.pixels);
}

}  // namespace
}  // namespace zanthor
