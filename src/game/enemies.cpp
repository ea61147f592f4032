// The enemy pass: every enemy may fire, is hit by the shot's burst, turns away from its
// close neighbours, drifts (kind 2 steers towards the ship), bounces off the walls and is
// queued for drawing; destroyed enemies play their four explosion images.
#include <cmath>
#include <cstdlib>

#include "game/vorx.h"

namespace zanthor {

int32_t KindValue(uint8_t kind) {
  switch (kind) {
    case 1: return 300;
    case 2: return 1000;
    case 3: return 600;
    case 24: return 1600;
    default: return 0;
  }
}

namespace {

int16_t Sign(int32_t v) { return static_cast<int16_t>((v > 0) - (v < 0)); }

}  // namespace

void Vorx::EnemyPass() {
  EnemiesLeft = 0;
  for (int i = 1; i <= 20; ++i) {
    ObjectRecord& E = Objects[i];
    if (E.Present == 1) {
      // Firing: one draw per present slot and frame, whatever its state.
      const double r = platform_.Random();
      if (std::floor(r * E.FireOdds) == 1 && E.State == 0) LaunchBullet(E);

      // The shot's burst: the enemy's square overlaps the middle of the target marker.
      if (ShotState == 2 && E.State == 0 && -56 < E.X - TargetX && E.X - TargetX < 24 &&
          -56 < E.Y - TargetY && E.Y - TargetY < 24) {
        E.State = 1;
        SetValue(ControlId::Score,
                 static_cast<int64_t>(ValueOf(ControlId::Score)) + KindValue(E.Kind));
        Redraw(ControlId::Score);
        CheckExtend();
        StopEffect(Channel::SoulSnd);
        StopEffect(Channel::ShotSnd);
        PlayEffect(Channel::BombSnd);
      }

      // Separation: keep the speed per axis, but turn away from every close active
      // neighbour, as it stands now (earlier slots have already moved this frame).
      for (int k = 1; k <= 20; ++k) {
        const ObjectRecord& F = Objects[k];
        if (k == i || F.State != 0 || F.Present != 1) continue;
        const int32_t dx = E.X - F.X;
        const int32_t dy = E.Y - F.Y;
        if (dx * dx + dy * dy < 4096) {
          if (E.X != F.X) E.VX = Narrow<int16_t>(Sign(dx) * std::abs(int32_t{E.VX}));
          if (E.Y != F.Y) E.VY = Narrow<int16_t>(Sign(dy) * std::abs(int32_t{E.VY}));
        }
      }

      if (E.State == 0) {
        EnemiesLeft = 1;
        if (E.Kind == 2) {
          // Steering: one unit per frame towards the ship, never beyond 64 either way.
          const int16_t sx = Sign(ShipX - E.X);
          E.VX = Narrow<int16_t>(E.VX + sx);
          if (std::abs(int32_t{E.VX}) > 64) E.VX = Narrow<int16_t>(E.VX - sx);
          const int16_t sy = Sign(ShipY - E.Y);
          E.VY = Narrow<int16_t>(E.VY + sy);
          if (std::abs(int32_t{E.VY}) > 64) E.VY = Narrow<int16_t>(E.VY - sy);
        }
        E.SubX = Narrow<int16_t>(E.SubX + E.VX);
        E.SubY = Narrow<int16_t>(E.SubY + E.VY);
      }

      // Whole pixels, whatever the state.
      CarrySubPixels(E.X, E.SubX, 32);
      CarrySubPixels(E.Y, E.SubY, 32);

      // Walls.
      if (E.X > 512) {
        E.X = 512;
        E.VX = Narrow<int16_t>(-std::abs(int32_t{E.VX}));
      }
      if (E.X < 0) {
        E.X = 0;
        E.VX = Narrow<int16_t>(std::abs(int32_t{E.VX}));
      }
      if (E.Y > 384) {
        E.Y = 384;
        E.VY = Narrow<int16_t>(-std::abs(int32_t{E.VY}));
      }
      if (E.Y < 0) {
        E.Y = 0;
        E.VY = Narrow<int16_t>(std::abs(int32_t{E.VY}));
      }

      AddSortedSprite(E.Kind == 10 ? 20 : E.Kind, E.X, E.Y);
    }

    // The explosion: four images of four frames each, then the remains.
    if (E.State >= 1 && E.State <= 9) {
      AddFrontSprite(Narrow<uint8_t>(E.State + 3), E.X, E.Y);
      E.Tick = Narrow<uint8_t>(E.Tick + 1);
      if (E.Tick > 3) {
        E.State = Narrow<uint8_t>(E.State + 1);
        E.Tick = 0;
      }
      if (E.State == 5) {
        E.State = 10;
        E.Kind = 10;
      }
    }
  }
}

}  // namespace zanthor
