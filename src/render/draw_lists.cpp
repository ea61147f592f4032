// The three draw lists of a frame: the back list, the sorted list (kept in order of the
// sprites' vertical centres, so the lower of two objects is drawn over the upper) and the
// front list. Each holds at most 255 entries; further adds in a frame are dropped.
#include "game/vorx.h"

namespace zanthor {

// The back and the front list take an entry alike: at their end, while there is room.
void Vorx::AddListSprite(FixedArray<int16_t, 0, 765>& list, uint8_t sprite, int16_t x, int16_t y) {
  ListCount = Narrow<uint8_t>(list[0]);
  const int32_t n = ListCount;
  if (n == 255) return;
  list[3 * n + 1] = sprite;
  list[3 * n + 2] = x;
  list[3 * n + 3] = y;
  list[0] = static_cast<int16_t>(n + 1);
}

void Vorx::AddBackSprite(uint8_t sprite, int16_t x, int16_t y) {
  AddListSprite(BackList, sprite, x, y);
}

void Vorx::AddFrontSprite(uint8_t sprite, int16_t x, int16_t y) {
  AddListSprite(FrontList, sprite, x, y);
}

void Vorx::AddSortedSprite(uint8_t sprite, int16_t x, int16_t y) {
  ListCount = Narrow<uint8_t>(SortedList[0]);
  const int32_t n = ListCount;
  if (n == 255) return;
  // The remains lie under everything: their key is always 0.
  int16_t key = Narrow<int16_t>(y + 16 * SpriteSize[2 * sprite + 1]);
  if (sprite == 20) key = 0;
  int32_t i = 0;
  while (i < n && key >= SortedList[4 * i + 4]) ++i;  // after every equal key
  if (i < n) {
    for (FillIndex = Narrow<int16_t>(4 * n); FillIndex >= 4 * i + 1; --FillIndex) {
      SortedList[FillIndex + 4] = SortedList[FillIndex];
    }
  }
  SortedList[0] = static_cast<int16_t>(n + 1);
  SortedList[4 * i + 1] = sprite;
  SortedList[4 * i + 2] = x;
  SortedList[4 * i + 3] = y;
  SortedList[4 * i + 4] = key;
}

void Vorx::DrawSprites() {
  auto draw = [this](int16_t sprite, int16_t x, int16_t y) {
    trace_.Drawn(Narrow<uint8_t>(sprite), x, y);
    DrawComposite(Narrow<uint8_t>(SpriteSize[2 * sprite]),
                  Narrow<uint8_t>(SpriteSize[2 * sprite + 1]), SpriteStart[sprite], x, y, Display);
  };
  const int32_t back = BackList[0];
  for (int32_t k = 1; k <= back; ++k)
    draw(BackList[3 * k - 2], BackList[3 * k - 1], BackList[3 * k]);
  const int32_t sorted = SortedList[0];
  for (int32_t k = 1; k <= sorted; ++k) {
    draw(SortedList[4 * k - 3], SortedList[4 * k - 2], SortedList[4 * k - 1]);
  }
  const int32_t front = FrontList[0];
  for (int32_t k = 1; k <= front; ++k) {
    draw(FrontList[3 * k - 2], FrontList[3 * k - 1], FrontList[3 * k]);
  }
}

void Vorx::EraseSprites() {
  // The sprites' rectangles come back from the clean background, as one erase.
  const DisplaySurface::Erasing erasing(Display);
  const int32_t back = BackList[0];
  for (int32_t k = 1; k <= back; ++k) {
    RestoreRect(Narrow<uint8_t>(BackList[3 * k - 2]), BackList[3 * k - 1], BackList[3 * k],
                Display);
  }
  const int32_t sorted = SortedList[0];
  for (int32_t k = 1; k <= sorted; ++k) {
    RestoreRect(Narrow<uint8_t>(SortedList[4 * k - 3]), SortedList[4 * k - 2],
                SortedList[4 * k - 1], Display);
  }
  const int32_t front = FrontList[0];
  for (int32_t k = 1; k <= front; ++k) {
    RestoreRect(Narrow<uint8_t>(FrontList[3 * k - 2]), FrontList[3 * k - 1], FrontList[3 * k],
                Display);
  }
  BackList[0] = 0;
  SortedList[0] = 0;
  FrontList[0] = 0;
}

}  // namespace zanthor
