// A busy playfield, the same for the allocation test and the benchmarks: twenty enemies of
// every kind in five columns whose rows stand 60 pixels apart (every enemy has close
// neighbours to turn away from), and every bullet slot in flight over the playfield.
#pragma once

#include <cstdint>

#include "game/vorx.h"

namespace zanthor::test {

// Enemy slot i (1 to 20) of the busy playfield.
inline void PlaceBusyEnemy(ObjectRecord& e, int i) {
  static constexpr uint8_t kKinds[4] = {1, 2, 3, 24};
  e = ObjectRecord{};
  e.Present = 1;
  e.Kind = kKinds[i % 4];
  e.FireOdds = 6;
  e.Slowness = 48;
  e.X = static_cast<int16_t>((i - 1) % 5 * 100 + 20);
  e.Y = static_cast<int16_t>((i - 1) / 5 * 60 + 20);
  e.VX = static_cast<int16_t>(i % 2 ? 20 + i : -20 - i);
  e.VY = static_cast<int16_t>(i % 3 ? 40 - i : -40 + i);
}

// Bullet slot j (1 to 70) of the busy playfield.
inline void PlaceBusyBullet(BulletRecord& b, int j) {
  b = BulletRecord{};
  b.Active = 1;
  b.Slowness = 48;
  b.X = static_cast<int16_t>(20 + (j * 37) % 520);
  b.Y = static_cast<int16_t>(20 + (j * 53) % 380);
  b.VX = static_cast<int16_t>((j * 13) % 200 - 100);
  b.VY = static_cast<int16_t>((j * 29) % 200 - 100);
}

}  // namespace zanthor::test
