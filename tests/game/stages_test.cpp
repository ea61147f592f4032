// The 50 stage lists obey the game's design: what each stage is made of (its count of
// records, of each kind, and its FireOdds and Slowness values) is fixed by the design's table
// below, and every record lies within the ranges the enemy pass works in; the places and
// drifts of a stage's enemies are the designer's, so a stage can be redrawn within its row
// without touching this file. The records the design gives in full are there value for value.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <vector>

#include "game/vorx.h"

namespace zanthor {
namespace {

// One stage record, as a copy of its seven values (values past the end of a list read 0,
// as they do from the zero-filled table).
using Record = std::array<int16_t, 7>;

Record RecordOf(std::span<const int16_t> list, size_t n) {
  Record r{};
  for (size_t i = 0; i < 7 && 7 * n + i < list.size(); ++i) r[i] = list[7 * n + i];
  return r;
}

size_t RecordCount(std::span<const int16_t> list) {
  return (list.size() + 6) / 7;
}

// What each stage is made of: its number of records, how many of each kind, and the exact
// sets of FireOdds and Slowness values used.
struct Contents {
  int stage;
  size_t records;
  std::map<int, int> kinds;
  std::set<int> fire_odds;
  std::set<int> slowness;
};

// clang-format off
const std::vector<Contents> kContents = {
    {1, 4, {{1, 4}}, {150}, {96}},
    {2, 8, {{1, 8}}, {100, 150}, {64}},
    {3, 8, {{1, 8}}, {130}, {64}},
    {4, 8, {{1, 8}}, {130}, {64}},
    {5, 9, {{1, 4}, {2, 1}, {3, 4}}, {130, 200}, {64}},
    {6, 7, {{1, 7}}, {100}, {64}},
    {7, 11, {{1, 11}}, {100}, {64}},
    {8, 9, {{1, 6}, {2, 2}, {24, 1}}, {50, 100}, {64}},
    {9, 16, {{1, 16}}, {80}, {64}},
    {10, 18, {{1, 9}, {2, 9}}, {80}, {64}},
    {11, 10, {{1, 5}, {3, 4}, {24, 1}}, {60}, {48, 64}},
    {12, 10, {{2, 3}, {3, 7}}, {20, 200}, {64}},
    {13, 12, {{3, 12}}, {80}, {64}},
    {14, 5, {{3, 3}, {24, 2}}, {10, 50}, {48, 64}},
    {15, 7, {{2, 7}}, {10}, {64}},
    {16, 20, {{1, 18}, {2, 2}}, {30, 100}, {64}},
    {17, 9, {{1, 7}, {2, 2}}, {40, 80}, {64}},
    {18, 9, {{1, 9}}, {20}, {56}},
    {19, 9, {{1, 8}, {2, 1}}, {50}, {56}},
    {20, 14, {{3, 14}}, {20, 30, 40, 50}, {64}},
    {21, 12, {{1, 8}, {2, 4}}, {20, 60}, {64}},
    {22, 20, {{2, 20}}, {30}, {64}},
    {23, 9, {{2, 9}}, {20}, {56}},
    {24, 16, {{1, 8}, {3, 8}}, {40}, {64}},
    {25, 10, {{1, 4}, {2, 4}, {3, 2}}, {10, 50}, {64, 96}},
    {26, 13, {{1, 13}}, {30}, {64}},
    {27, 8, {{1, 8}}, {20}, {56}},
    {28, 18, {{1, 18}}, {30}, {64}},
    {29, 11, {{1, 4}, {2, 2}, {3, 4}, {24, 1}}, {10, 50, 60}, {48, 64}},
    {30, 9, {{2, 9}}, {50}, {56}},
    {31, 11, {{1, 8}, {2, 2}, {24, 1}}, {20, 30}, {48, 64}},
    {32, 19, {{24, 19}}, {50}, {80}},
    {33, 4, {{24, 4}}, {10}, {56}},
    {34, 8, {{3, 8}}, {40}, {48}},
    {35, 8, {{1, 8}}, {20}, {48}},
    {36, 12, {{1, 12}}, {20}, {48}},
    {37, 13, {{2, 8}, {3, 5}}, {20}, {48, 64}},
    {38, 4, {{24, 4}}, {5}, {48}},
    {39, 13, {{1, 8}, {2, 1}, {3, 4}}, {5, 20}, {48}},
    {40, 20, {{1, 11}, {2, 5}, {3, 4}}, {20, 40}, {48}},
    {41, 1, {{2, 1}}, {5}, {32}},
    {42, 20, {{1, 14}, {2, 6}}, {40, 50}, {64, 128}},
    {43, 18, {{3, 18}}, {30}, {64}},
    {44, 4, {{24, 4}}, {5}, {48}},
    {45, 4, {{24, 4}}, {5}, {48}},
    {46, 16, {{2, 16}}, {50}, {48}},
    {47, 18, {{1, 6}, {2, 6}, {3, 6}}, {5}, {64}},
    {48, 13, {{1, 8}, {3, 4}, {24, 1}}, {5}, {64}},
    {49, 20, {{1, 13}, {2, 6}, {5, 1}}, {10, 50, 100}, {64}},
    {50, 16, {{1, 6}, {2, 4}, {3, 6}}, {10}, {64}},
};
// clang-format on

void PrintTo(const Contents& c, std::ostream* os) {
  *os << "stage " << c.stage;
}

class StageContents : public testing::TestWithParam<Contents> {};

TEST_P(StageContents, HoldsExactlyItsEnemiesWithinTheirRanges) {
  const Contents& c = GetParam();
  const auto list = StageList(c.stage);
  // Seven values a record; only stage 2's last record stops short of its VY.
  EXPECT_EQ(list.size(), 7 * c.records - (c.stage == 2 ? 1 : 0));
  EXPECT_LE(list.size(), 140u) << "the list would run into the next stage's slot";

  std::map<int, int> kinds;
  std::set<int> fire_odds, slowness;
  for (size_t n = 0; n < RecordCount(list); ++n) {
    const Record r = RecordOf(list, n);
    ++kinds[r[0]];
    fire_odds.insert(r[1]);
    slowness.insert(r[2]);
    EXPECT_TRUE(0 <= r[3] && r[3] <= 530) << "record " << n << " X " << r[3];
    EXPECT_TRUE(0 <= r[4] && r[4] <= 416) << "record " << n << " Y " << r[4];
    EXPECT_TRUE(-128 <= r[5] && r[5] <= 128) << "record " << n << " VX " << r[5];
    EXPECT_TRUE(-100 <= r[6] && r[6] <= 48) << "record " << n << " VY " << r[6];
  }
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(fire_odds, c.fire_odds);
  EXPECT_EQ(slowness, c.slowness);
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageContents, testing::ValuesIn(kContents),
                         [](const testing::TestParamInfo<Contents>& param_info) {
                           return "Stage" + std::to_string(param_info.param.stage);
                         });

TEST(StageLists, HoldFiveHundredAndSeventyOneRecords) {
  size_t total = 0;
  for (int stage = 1; stage <= 50; ++stage) total += RecordCount(StageList(stage));
  EXPECT_EQ(total, 571u);
}

// The records fixed by the game's design, by stage and record number.
struct FixedRecord {
  int stage;
  size_t n;
  Record values;
};

// clang-format off
const std::vector<FixedRecord> kFixed = {
    {1, 0, {1, 150, 96, 0, 0, 0, 32}},
    {1, 1, {1, 150, 96, 530, 0, 0, 32}},
    {1, 2, {1, 150, 96, 233, 0, -32, 0}},
    {1, 3, {1, 150, 96, 297, 0, 32, 0}},
    {2, 0, {1, 100, 64, 50, 0, -32, 0}},
    {2, 1, {1, 150, 64, 122, 0, -32, 0}},
    {2, 2, {1, 150, 64, 177, 0, -32, 0}},
    {2, 3, {1, 150, 64, 252, 0, -32, 0}},
    {2, 4, {1, 150, 64, 317, 0, -32, 0}},
    {2, 5, {1, 150, 64, 386, 0, -32, 0}},
    {2, 6, {1, 150, 64, 447, 0, -32, 0}},
    {2, 7, {1, 150, 64, 512, 0, -32, 0}},
    {5, 0, {3, 130, 64, 0, 0, 0, 0}},
    {5, 1, {3, 130, 64, 512, 0, 0, 0}},
    {5, 2, {3, 130, 64, 0, 416, 0, 0}},
    {5, 3, {3, 130, 64, 512, 416, 0, 0}},
    {5, 4, {1, 130, 64, 256, 0, 0, 32}},
    {5, 5, {1, 130, 64, 192, 64, 0, 32}},
    {5, 6, {1, 130, 64, 320, 64, 0, 32}},
    {5, 7, {1, 130, 64, 256, 128, 0, 32}},
    {5, 8, {2, 200, 64, 256, 64, 0, 0}},
    {32, 0, {24, 50, 80, 0, 0, 0, -16}},
    {32, 1, {24, 50, 80, 128, 0, -16, 0}},
    {33, 0, {24, 10, 56, 0, 0, 32, 0}},
    {33, 1, {24, 10, 56, 512, 0, 0, 32}},
    {33, 2, {24, 10, 56, 0, 384, 0, -32}},
    {33, 3, {24, 10, 56, 512, 384, -32, 0}},
    {41, 0, {2, 5, 32, 256, 64, 0, 0}},
    {49, 13, {5, 100, 64, 320, 384, 16, 0}},
};
// clang-format on

TEST(StageLists, KeepTheFixedRecordsValueForValue) {
  for (const FixedRecord& f : kFixed) {
    EXPECT_EQ(RecordOf(StageList(f.stage), f.n), f.values)
        << "stage " << f.stage << " record " << f.n;
  }
}

// Stage 32's heavies all creep at half a pixel per frame along a single axis.
TEST(StageLists, Stage32CreepsAlongOneAxisAtHalfAPixel) {
  const auto list = StageList(32);
  for (size_t n = 0; n < RecordCount(list); ++n) {
    const Record r = RecordOf(list, n);
    EXPECT_EQ(std::abs(r[5]) + std::abs(r[6]), 16) << "record " << n;
    EXPECT_TRUE(r[5] == 0 || r[6] == 0) << "record " << n;
  }
}

// No enemy starts so close over the ship's start (280, 400) that its first bullet would
// hit the ship in the very frame it is fired.
TEST(StageLists, NoEnemyStartsOnTheShip) {
  for (int stage = 1; stage <= 50; ++stage) {
    const auto list = StageList(stage);
    for (size_t n = 0; n < RecordCount(list); ++n) {
      const Record r = RecordOf(list, n);
      if (r[0] == 0 || r[0] == 5) continue;
      const int x = std::min<int>(r[3], 512), y = std::min<int>(r[4], 384);
      // The bullet starts at the enemy's centre, (x + 24, y + 24).
      const int bx = x + 24 - 280, by = y + 24 - 400;
      EXPECT_FALSE(-8 < bx && bx < 24 && -8 < by && by < 24)
          << "stage " << stage << " record " << n;
    }
  }
}

}  // namespace
}  // namespace zanthor
