// The title screen: resets what belongs to one game, silences the music, blanks the
// playfield and shows the title, the start prompt and the extra-ship rule.
#include "game/vorx.h"

namespace zanthor {

void Vorx::ShowTitle() {
  // The very first title may start the game at a chosen round (--round).
  SetText(ControlId::ROUND, first_title_shown_ ? Text("1") : NumberText(first_round_));
  first_title_shown_ = true;
  SetText(ControlId::Score, "0");
  ExtendCount = 0;
  SetText(ControlId::Mshp, "3");
  ShipHit = 0;
  GameStarted = 0;
  StopMusic();
  SetMasterPicture("\\black.bmp");
  ResetDisplayFromMaster();
  SetVisible(ControlId::ZANTHOR, true);
  SetVisible(ControlId::GETREADY, true);
  SetText(ControlId::GETREADY, "PUSH [Ctrl] TO START");
  Redraw(ControlId::GETREADY);
  SetVisible(ControlId::COMMENT, true);
  SetText(ControlId::COMMENT, "EXTEND 10000PTS AND EVERY 40000PTS.");
  Redraw(ControlId::COMMENT);
  Redraw(ControlId::Mshp);
  Redraw(ControlId::Score);
  Redraw(ControlId::ROUND);
  RedrawDisplay();
  Redraw(ControlId::HighSc);
  RestartCount = 0;
}

}  // namespace zanthor
