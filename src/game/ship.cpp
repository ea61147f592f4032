// The player's ship and its shot: eight-way steering, one shot at a time that always
// bursts 128 pixels ahead, and the markers that show where.
#include "game/vorx.h"

namespace zanthor {
namespace {

struct Facing {
  int16_t code, dx, dy;
};
constexpr Facing kDown{8, 0, 1}, kUp{9, 0, -1}, kRight{10, 1, 0}, kLeft{11, -1, 0};
constexpr Facing kUpLeft{13, -1, -1}, kDownLeft{14, -1, 1}, kUpRight{15, 1, -1},
    kDownRight{16, 1, 1};

}  // namespace

void Vorx::ShipAndShot() {
  auto face = [this](const Facing& f) {
    ShipDir = f.code;
    FaceDX = f.dx;
    FaceDY = f.dy;
  };

  if (ShipHit == 0) {
    // Steering: 3 pixels per axis; the last key sets the facing, diagonals win.
    if (KeyLeft == 1) {
      ShipX = Narrow<int16_t>(ShipX - 3);
      face(kLeft);
    }
    if (KeyUp == 1) {
      ShipY = Narrow<int16_t>(ShipY - 3);
      face(kUp);
    }
    if (KeyRight == 1) {
      ShipX = Narrow<int16_t>(ShipX + 3);
      face(kRight);
    }
    if (KeyDown == 1) {
      ShipY = Narrow<int16_t>(ShipY + 3);
      face(kDown);
    }
    if (KeyLeft == 1 && KeyUp == 1) face(kUpLeft);
    if (KeyLeft == 1 && KeyDown == 1) face(kDownLeft);
    if (KeyRight == 1 && KeyUp == 1) face(kUpRight);
    if (KeyRight == 1 && KeyDown == 1) face(kDownRight);
    if (ShipY > 416) ShipY = 416;
    if (ShipY < 0) ShipY = 0;
    if (ShipX > 544) ShipX = 544;
    if (ShipX < 0) ShipX = 0;

    // Firing: every shot needs its own press of Ctrl.
    if (KeyFire == 0 && ShotState == 0) FireLatch = 0;
    if (KeyFire == 1 && ShotState == 0 && FireLatch == 0) {
      FireLatch = 1;
      ShotState = 1;
      ShotDX = FaceDX;
      ShotDY = FaceDY;
      TargetX = Narrow<int16_t>(ShipX + 128 * FaceDX);
      TargetY = Narrow<int16_t>(ShipY + 128 * FaceDY);
      ShotX = ShipX;
      ShotY = ShipY;
      PlayEffect(Channel::ShotSnd);
    }
  }

  // The flight: 4 pixels per axis per frame from the launch frame on, so the shot meets
  // its target exactly in its 32nd frame.
  if (ShotState == 1) {
    ShotX = Narrow<int16_t>(ShotX + 4 * ShotDX);
    ShotY = Narrow<int16_t>(ShotY + 4 * ShotDY);
    if (ShotX == TargetX && ShotY == TargetY) ShotState = 2;
    AddFrontSprite(19, ShotX, ShotY);
    AddFrontSprite(18, TargetX, TargetY);
  }
  AddFrontSprite(Narrow<uint8_t>(ShipDir), ShipX, ShipY);
  AddFrontSprite(17, Narrow<int16_t>(ShipX + 128 * FaceDX), Narrow<int16_t>(ShipY + 128 * FaceDY));
}

}  // namespace zanthor
