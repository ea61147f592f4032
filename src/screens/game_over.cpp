// Game over: the score becomes the high score when it is higher, the playfield goes
// black behind "GAME OVER", the speed setting comes back, and the title follows.
#include "game/vorx.h"

namespace zanthor {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kPaleYellow = 0xFFFFC0;

void Vorx::GameOver() {
  if (ValueOf(ControlId::Score) > ValueOf(ControlId::HighSc)) {
    SetText(ControlId::HighSc, TextOf(ControlId::Score));
  }
  SetMasterPicture("\\black.bmp");
  ResetDisplayFromMaster();
  SetVisible(ControlId::GETREADY, true);
  Control(ControlId::GETREADY).color = kRed;
  SetText(ControlId::GETREADY, "GAME OVER");
  Redraw(ControlId::GETREADY);
  Redraw(ControlId::Mshp);
  Redraw(ControlId::Score);
  Redraw(ControlId::ROUND);
  SetVisible(ControlId::Spd, true);
  SetVisible(ControlId::wait, true);
  Redraw(ControlId::Spd);
  Redraw(ControlId::wait);
  RedrawDisplay();
  Redraw(ControlId::HighSc);
  // Back to pale yellow without a redraw: "GAME OVER" stays red on screen.
  Control(ControlId::GETREADY).color = kPaleYellow;
  TitlePending = 1;
}

}  // namespace zanthor
