// The constant tables, filled once at start-up from their value lists: the sprite sizes,
// the sprite tiles and the 50 stage lists, each stage in its own slot of 140 elements.
#include <array>
#include <span>

#include "game/vorx.h"

namespace zanthor {
namespace {

// Width and height in tiles of sprites 0 to 24.
constexpr int16_t kSpriteSizeList[] = {
    1, 1,  // 0   unused
    2, 2,  // 1   enemy, kind 1
    2, 2,  // 2   enemy, kind 2
    2, 2,  // 3   enemy, kind 3
    2, 2,  // 4   explosion 1
    2, 2,  // 5   explosion 2
    2, 2,  // 6   explosion 3
    2, 2,  // 7   explosion 4
    1, 1,  // 8   ship facing down
    1, 1,  // 9   ship facing up
    1, 1,  // 10  ship facing right
    1, 1,  // 11  ship facing left
    1, 1,  // 12  enemy bullet
    1, 1,  // 13  ship facing up-left
    1, 1,  // 14  ship facing down-left
    1, 1,  // 15  ship facing up-right
    1, 1,  // 16  ship facing down-right
    1, 1,  // 17  aim marker
    1, 1,  // 18  target marker
    1, 1,  // 19  the player's shot
    2, 2,  // 20  remains
    1, 1,  // 21  soul
    1, 1,  // 22  reflector
    1, 1,  // 23  unused
    2, 2,  // 24  enemy, kind 24
};

// The tile numbers of every sprite, sprite after sprite, row by row.
constexpr int16_t kSpriteTileList[] = {
    2,                    // 0
    1,  2,  9,  10,       // 1
    3,  4,  11, 12,       // 2
    5,  6,  13, 14,       // 3
    16, 17, 24, 25,       // 4
    18, 19, 26, 27,       // 5
    20, 21, 28, 29,       // 6
    22, 23, 30, 31,       // 7
    7,                    // 8
    15,                   // 9
    32,                   // 10
    33,                   // 11
    8,                    // 12
    34,                   // 13
    35,                   // 14
    36,                   // 15
    37,                   // 16
    38,                   // 17
    39,                   // 18
    40,                   // 19
    41, 42, 49, 50,       // 20
    48,                   // 21
    45,                   // 22
    46,                   // 23
    43, 44, 51, 52,       // 24
};
static_assert(std::size(kSpriteSizeList) == 50);
static_assert(std::size(kSpriteTileList) == 52);

// The stage lists: one value list per stage.
#define STAGE(number, ...) constexpr int16_t kStage##number[] = {__VA_ARGS__};
#include "data/stages.inc"
#undef STAGE

#define STAGE(number, ...) std::span<const int16_t>(kStage##number),
constexpr std::array<std::span<const int16_t>, 50> kStageLists = {
#include "data/stages.inc"
};
#undef STAGE

}  // namespace

std::span<const int16_t> StageList(int stage) {
  return kStageLists[static_cast<size_t>(stage - 1)];
}

void Vorx::LoadTables() {
  FillIndex = 0;
  AppendValues(SpriteSize, kSpriteSizeList);
  FillIndex = 0;
  AppendValues(SpriteTiles, kSpriteTileList);
  for (int stage = 1; stage <= 50; ++stage) {
    FillIndex = Narrow<int16_t>((stage - 1) * 140);
    AppendValues(StageTable, kStageLists[static_cast<size_t>(stage - 1)]);
  }
}

}  // namespace zanthor
