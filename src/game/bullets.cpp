// Enemy bullets: launched aimed at the ship, at a speed that depends on the distance and
// on the firing enemy's slowness; the ship is lost when one touches its centre.
#include <cmath>

#include "game/vorx.h"

namespace zanthor {

void Vorx::LaunchBullet(const ObjectRecord& E) {
  ScratchFlag = 0;
  for (BulletIndex = 1; BulletIndex <= kBulletSlots; ++BulletIndex) {
    BulletRecord& B = Bullets[BulletIndex];
    if (B.Active != 0 || ScratchFlag != 0) continue;
    B.Active = 1;
    B.Slowness = E.Slowness;
    B.X = Narrow<int16_t>(E.X + 24);  // centred in the 64 x 64 enemy
    B.Y = Narrow<int16_t>(E.Y + 24);
    B.SubY = 0;
    B.SubX = 0;
    // The offset that would centre the bullet on the ship, scaled to a speed. Each
    // offset is divided by 100 before it is squared, exactly so.
    B.VY = Narrow<int16_t>((ShipY - 16) - E.Y);
    B.VX = Narrow<int16_t>((ShipX - 16) - E.X);
    const double ox = B.VX / 100.0;
    const double oy = B.VY / 100.0;
    const double s = ox * ox + oy * oy;
    const double n = RoundHalfEven(s);
    const double m = RoundHalfEven(n / 2 + 3);
    B.VY = Narrow<int16_t>(RoundHalfEven((8 / m) * B.VY));
    B.VX = Narrow<int16_t>(RoundHalfEven((8 / m) * B.VX));
    ScratchFlag = 1;
  }
}

void Vorx::BulletPass() {
  for (SlotIndex = 1; SlotIndex <= kBulletSlots; ++SlotIndex) {
    BulletRecord& B = Bullets[SlotIndex];
    if (B.Active != 1) continue;

    // The hit uses the bullet's place before this frame's move.
    if (-8 < B.X - ShipX && B.X - ShipX < 24 && -8 < B.Y - ShipY && B.Y - ShipY < 24 &&
        ShipHit == 0) {
      ShipHit = 1;
      PlayEffect(Channel::BombSnd);
    }

    B.SubX = Narrow<int16_t>(B.SubX + B.VX);
    B.SubY = Narrow<int16_t>(B.SubY + B.VY);
    const int32_t T = 2 * B.Slowness;
    CarrySubPixels(B.X, B.SubX, T);
    CarrySubPixels(B.Y, B.SubY, T);

    if (B.Y > 432 || B.Y < 0 || B.X > 560 || B.X < 0) B.Active = 0;
    AddFrontSprite(12, B.X, B.Y);  // drawn once more in the frame it leaves
  }
}

}  // namespace zanthor
