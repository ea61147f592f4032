// The play controller: at every timer tick it shows the title, or waits for Ctrl, or
// plays one whole round (set-up, main loop, saving the record).
#include "game/vorx.h"

namespace zanthor {

void Vorx::Timer1_Timer() {
  if (TitlePending == 1) {
    TitlePending = 0;
    ShowTitle();
  }
  if (GameStarted != 1) {
    // The whole key handling of the title: Ctrl starts, Esc quits.
    if (ReadFire() == 17) GameStarted = 1;
    CheckQuit();
    if (GameStarted != 1) {
      // The window is the player's until the next tick: it repaints every control as it
      // is, and the speed box takes typing.
      platform_.TitleWaits(Controls());
      EndStep(StepKind::Tick);
      return;
    }
  }

  // The speed setting is hidden while a round is played.
  SetVisible(ControlId::Spd, false);
  SetVisible(ControlId::wait, false);
  Redraw(ControlId::Spd);
  Redraw(ControlId::wait);
  RedrawForm();
  EndStep(StepKind::Tick);  // the round's set-up belongs to its first frame

  StartGame();
  RestartCount = 0;  // counts only the set-ups made from within the main loop
  RunGame();
  SaveRecord();
}

}  // namespace zanthor
