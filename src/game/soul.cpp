// The soul and the reflector. The ship launches the soul by touching it; it flies on in
// the ship's facing and destroys every active enemy in its way, each kill worth more
// than the last. Touching the reflector turns every enemy and every bullet back.
#include "game/vorx.h"

namespace zanthor {

int32_t KindValue(uint8_t kind);

void Vorx::SoulPhase() {
  ObjectRecord& S = Objects[50];
  if (S.Present != 1) return;

  // Every frame of contact launches it afresh, whatever the ship's state.
  if (-25 < S.X - ShipX && S.X - ShipX < 25 && -25 < S.Y - ShipY && S.Y - ShipY < 25) {
    PlayEffect(Channel::SoulSnd);
    S.VX = FaceDX;
    S.VY = FaceDY;
    S.State = 1;
  }

  if (S.State == 1) {
    S.X = Narrow<int16_t>(S.X + 4 * S.VX);
    S.Y = Narrow<int16_t>(S.Y + 4 * S.VY);
    // Gone for the round once it leaves; the rest of this frame still runs.
    if (S.X < -32 || S.X > 544 || S.Y < -32 || S.Y > 450) S.Present = 0;

    for (int i = 1; i <= 20; ++i) {
      ObjectRecord& E = Objects[i];
      if (E.Present == 1 && E.State == 0 && -63 < E.X - S.X && E.X - S.X < 31 &&
          -63 < E.Y - S.Y && E.Y - S.Y < 31) {
        E.State = 1;
        ChainValue = Narrow<int32_t>(int64_t{ChainValue} + KindValue(E.Kind));
        SetValue(ControlId::Score, static_cast<int64_t>(ValueOf(ControlId::Score)) + ChainValue);
        Redraw(ControlId::Score);
        CheckExtend();
        ChainTotal = Narrow<int32_t>(int64_t{ChainTotal} + ChainValue);
        SetValue(ControlId::POINTdisp, ChainTotal);
        SetVisible(ControlId::POINTdisp, true);
        Redraw(ControlId::POINTdisp);
        StopEffect(Channel::ShotSnd);
        StopEffect(Channel::SoulSnd);
        PlayEffect(Channel::BombSnd);
      }
    }
  }
  AddSortedSprite(21, S.X, S.Y);
}

void Vorx::ReflectorPhase() {
  ObjectRecord& R = Objects[51];
  if (R.Present != 1) return;
  if (-25 < R.X - ShipX && R.X - ShipX < 25 && -25 < R.Y - ShipY && R.Y - ShipY < 25) {
    for (int i = 1; i <= 20; ++i) {
      Objects[i].VX = Narrow<int16_t>(-Objects[i].VX);
      Objects[i].VY = Narrow<int16_t>(-Objects[i].VY);
    }
    for (int j = 1; j <= kBulletSlots; ++j) {
      Bullets[j].VX = Narrow<int16_t>(-Bullets[j].VX);
      Bullets[j].VY = Narrow<int16_t>(-Bullets[j].VY);
    }
    R.Present = 0;
  }
  AddSortedSprite(22, R.X, R.Y);  // drawn also in the frame it is taken
}

}  // namespace zanthor
