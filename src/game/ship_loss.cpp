// How a frame loop ends: the lost ship's explosion and restart, and the round clear.
#include <cmath>

#include "game/vorx.h"

namespace zanthor {

void Vorx::LostShip() {
  if (ShipHit == 0) return;
  ShipHit = Narrow<int16_t>(ShipHit + 1);
  // The 64 x 64 explosion centred on the ship's tile.
  AddFrontSprite(Narrow<uint8_t>(4 + ShipHit / 3), Narrow<int16_t>(ShipX - 16),
                 Narrow<int16_t>(ShipY - 16));
  if (ShipHit >= 11) {
    ShipHit = 10;  // the last image is held
    EndTimer = Narrow<int16_t>(EndTimer + 1);
    if (EndTimer >= 70) StartGame();
  }
}

void Vorx::RoundClearTest() {
  // Counts only while no active enemy is left and the ship is in play.
  if (EnemiesLeft == 0 && ShipHit == 0) {
    EndTimer = Narrow<int16_t>(EndTimer + 1);
    if (EndTimer >= 60) {
      SetValue(ControlId::ROUND, static_cast<int64_t>(ValueOf(ControlId::ROUND)) + 1);
      Redraw(ControlId::ROUND);
      RestartCount = 200;
    }
  }
}

}  // namespace zanthor
