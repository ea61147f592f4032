// The main loop of a round: one frame after another, each polling the keys, waiting the
// speed setting's delay, moving everything in a fixed order and showing the result.
#include "game/vorx.h"

namespace zanthor {

void Vorx::ClearKeyFlags() {
  KeyLeft = 0;
  KeyUp = 0;
  KeyRight = 0;
  KeyDown = 0;
  KeyFire = 0;
}

int16_t Vorx::ReadLeftRight() {
  if (platform_.KeyDown(kVkLeft)) return 37;
  if (platform_.KeyDown(kVkRight)) return 39;  // asked only when left is not down
  return 0;
}

int16_t Vorx::ReadUpDown() {
  if (platform_.KeyDown(kVkUp)) return 38;
  if (platform_.KeyDown(kVkDown)) return 40;
  return 0;
}

int16_t Vorx::ReadFire() { return platform_.KeyDown(kVkControl) ? 17 : 0; }

int16_t Vorx::CheckQuit() {
  if (!platform_.KeyDown(kVkEscape)) return 0;
  SaveRecord();
  StopMusic();
  EndStep(StepKind::Quit);
  throw ProgramEnd{0};
}

void Vorx::RunGame() {
  for (;;) {
    if (RestartCount >= 200) return;

    ClearKeyFlags();
    CheckQuit();

    // Every 11th frame one pending keyboard message is taken off the queue.
    PumpCount = Narrow<int16_t>(PumpCount + 1);
    if (PumpCount > 10) {
      platform_.FlushKeyMessage();
      PumpCount = 0;
    }

    const double delay = RoundHalfEven(WaitValue());
    SleepEx(static_cast<uint32_t>(delay));

    switch (ReadLeftRight()) {
      case 37: KeyLeft = 1; break;
      case 39: KeyRight = 1; break;
      default: break;
    }
    switch (ReadUpDown()) {
      case 38: KeyUp = 1; break;
      case 40: KeyDown = 1; break;
      default: break;
    }
    if (ReadFire() == 17) KeyFire = 1;

    ShipAndShot();
    LostShip();
    SoulPhase();
    ReflectorPhase();
    EnemyPass();
    RoundClearTest();
    if (ShotState == 2) ShotState = 0;  // the burst lasts one frame
    BulletPass();

    DrawSprites();
    PresentDisplay();
    EraseSprites();
    KeepMusicPlaying();
    EndStep(StepKind::Frame);
  }
}

}  // namespace zanthor
