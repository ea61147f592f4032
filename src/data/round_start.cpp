// The round set-up: the ship back at its start, the round's enemies from its stage list,
// the soul and the reflector at random places, no bullets, empty draw lists, and the
// get-ready screen with its pause. The same call takes a ship off after a loss and, with
// none left, ends the game.
#include <cmath>

#include "game/vorx.h"

namespace zanthor {

// Rounds beyond 50 replay stages 11 to 50, each pass with faster bullets.
StageChoice ChooseStage(int16_t round) {
  int32_t stage = round;
  int32_t passes = 0;
  while (stage > 50) {
    stage -= 40;
    ++passes;
  }
  return {static_cast<int16_t>(stage), static_cast<int16_t>(std::min(8 * passes, 24))};
}

void Vorx::StartGame() {
  if (ValueOf(ControlId::ROUND) == 1) StartMusic();

  if (ShipHit != 0) {  // the ship was lost
    SetValue(ControlId::Mshp, static_cast<int64_t>(ValueOf(ControlId::Mshp)) - 1);
    if (ValueOf(ControlId::Mshp) == 0) GameOver();
  }
  RestartCount = Narrow<int16_t>(RestartCount + 1);
  if (ValueOf(ControlId::Mshp) >= 0) Redraw(ControlId::Mshp);  // below 0 left as last drawn
  if (TitlePending != 0) return;

  const StageChoice choice =
      ChooseStage(Narrow<int16_t>(RoundHalfEven(ValueOf(ControlId::ROUND))));
  const int32_t base = (choice.stage - 1) * 140;
  const int32_t w = choice.wrap_bonus;

  // Enemies. Remains stay remains after a restart; every other slot is loaded again.
  for (SlotIndex = 0; SlotIndex <= 19; ++SlotIndex) {
    ObjectRecord& E = Objects[SlotIndex + 1];
    if (E.Kind == 10 && ShipHit != 0) continue;
    const int32_t at = base + 7 * SlotIndex;
    E.Present = 0;
    E.State = 0;
    E.Tick = 0;
    E.Kind = Narrow<uint8_t>(StageTable[at + 0]);
    if (E.Kind != 0 && E.Kind != 5) E.Present = 1;
    E.FireOdds = Narrow<uint8_t>(StageTable[at + 1]);
    E.Slowness = Narrow<uint8_t>(StageTable[at + 2]);
    if (E.Slowness > w) E.Slowness = Narrow<uint8_t>(E.Slowness - w);
    E.X = StageTable[at + 3];
    E.Y = StageTable[at + 4];
    E.VX = StageTable[at + 5];
    E.VY = StageTable[at + 6];
  }

  // The soul comes back only at a round start: one that has flown off stays gone.
  ObjectRecord& soul = Objects[50];
  if (ShipHit == 0) soul.Present = 1;
  soul.X = Narrow<int16_t>(std::floor(platform_.Random() * 512) + 32);
  soul.Y = Narrow<int16_t>(std::floor(platform_.Random() * 384) + 32);
  soul.VX = 0;
  soul.VY = 0;
  ChainValue = 0;
  ChainTotal = 0;
  soul.State = 0;

  ObjectRecord& reflector = Objects[51];
  reflector.Present = 1;
  reflector.X = Narrow<int16_t>(std::floor(platform_.Random() * 512) + 32);
  reflector.Y = Narrow<int16_t>(std::floor(platform_.Random() * 384) + 32);
  reflector.State = 0;

  for (SlotIndex = 0; SlotIndex <= kBulletSlots; ++SlotIndex) Bullets[SlotIndex].Active = 0;

  EndTimer = 0;
  ShipHit = 0;
  ShipX = 280;
  ShipY = 400;
  ShipDir = 9;
  ShotState = 0;
  FaceDX = 0;
  FaceDY = -1;
  ClearKeyFlags();

  BackList[0] = 0;
  SortedList[0] = 0;
  FrontList[0] = 0;
  ComputeSpriteStart();

  // The get-ready screen, and a pause as long as 200 frames' delay.
  SetMasterPicture("\\black.bmp");
  ResetDisplayFromMaster();
  SetVisible(ControlId::GETREADY, true);
  SetText(ControlId::GETREADY, "PLAYER 1 GET READY");
  Redraw(ControlId::GETREADY);
  PresentDisplay();
  const double pause = RoundHalfEven(WaitValue() * 200);
  SleepEx(pause >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(pause));

  // The round's own background; the first frame shows it with the sprites.
  SetMasterPicture("\\back.bmp");
  ResetDisplayFromMaster();
  SetVisible(ControlId::GETREADY, false);
  SetVisible(ControlId::COMMENT, false);
  SetVisible(ControlId::ZANTHOR, false);
  SetText(ControlId::POINTdisp, "");
  Redraw(ControlId::POINTdisp);
}

}  // namespace zanthor
