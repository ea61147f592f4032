// The game: one object, the window `vorx`, holding all state and all procedures. Its
// members keep the names the game has always used for them; every procedure lives in the
// file of its subsystem (game/, data/, render/, screens/, audio/).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "game/trace.h"
#include "lib/base/fixed_array.h"
#include "lib/base/text.h"
#include "lib/surfaces/display_surface.h"
#include "lib/surfaces/raster.h"
#include "lib/surfaces/surface.h"
#include "lib/window/layout.h"
#include "platform/platform.h"

namespace zanthor {

// One playfield object: an enemy (slots 1 to 20), the soul (50) or the reflector (51).
struct ObjectRecord {
  uint8_t State = 0;     // enemy: 0 active, 1-4 exploding, 10 remains; soul: 0 resting, 1 launched
  uint8_t Tick = 0;      // frames shown of the current explosion image, 0-4
  uint8_t Present = 0;   // 1 = on the playfield; anything else: the slot is skipped
  uint8_t Kind = 0;      // enemy kind 1, 2, 3, 24 (also its sprite); 10 remains; 0 or 5 none
  uint8_t FireOdds = 0;  // fires with a chance of 1 in FireOdds per frame
  uint8_t Slowness = 0;  // handed to every bullet the enemy fires
  int16_t X = 0, Y = 0;  // top-left corner, playfield pixels
  int16_t SubX = 0, SubY = 0;  // sub-pixel remainders; a set-up leaves them alone
  int16_t VX = 0, VY = 0;      // enemies: 1/32 pixel per frame; the soul: a unit step
};

// The bullet slots that fly: 1 to 70 (slot 0 and 71 to 100 of the table take no part).
constexpr int16_t kBulletSlots = 70;

// One enemy bullet.
struct BulletRecord {
  uint8_t Active = 0;    // 1 = in flight
  uint8_t Slowness = 0;  // one pixel of movement per 2 x Slowness units
  int16_t X = 0, Y = 0;
  int16_t SubX = 0, SubY = 0;
  int16_t VX = 0, VY = 0;
};

// The record file's image: the speed setting and the high score.
struct RecordType {
  int32_t Wait = 0;
  int32_t HighScore = 0;
};

// Sub-pixel motion: whole pixels are taken off the remainder, one at a time, while it
// exceeds the threshold either way (32 for enemies, 2 x Slowness for bullets).
inline void CarrySubPixels(int16_t& position, int16_t& remainder, int32_t threshold) {
  while (remainder > threshold) {
    position = Narrow<int16_t>(position + 1);
    remainder = Narrow<int16_t>(remainder - threshold);
  }
  while (remainder < -threshold) {
    position = Narrow<int16_t>(position - 1);
    remainder = Narrow<int16_t>(remainder + threshold);
  }
}

// The stage a round plays, and how much faster its bullets are.
struct StageChoice {
  int16_t stage;       // 1 to 50
  int16_t wrap_bonus;  // 0, 8, 16 or 24: taken off every Slowness above it
};
StageChoice ChooseStage(int16_t round);
std::span<const int16_t> StageList(int stage);

// The picture last loaded into Master, for the trace.
enum class MasterPicture : uint8_t { None, Back, Black };

class Vorx {
 public:
  explicit Vorx(Platform& platform);

  // --- start-up and the timer (data/start_up.cpp, game/play_controller.cpp) ---
  void Form_Load();
  void Timer1_Timer();

  // --- the frame loop and input (game/frame_loop.cpp) ---
  void RunGame();
  void ClearKeyFlags();  // every key flag 0: at start-up, every set-up and every frame
  int16_t ReadLeftRight();
  int16_t ReadUpDown();
  int16_t ReadFire();
  int16_t CheckQuit();

  // --- the phases of a frame ---
  void ShipAndShot();                        // game/ship.cpp
  void LostShip();                           // game/ship_loss.cpp
  void RoundClearTest();                     // game/ship_loss.cpp
  void SoulPhase();                          // game/soul.cpp
  void ReflectorPhase();                     // game/soul.cpp
  void EnemyPass();                          // game/enemies.cpp
  void LaunchBullet(const ObjectRecord& E);  // game/bullets.cpp
  void BulletPass();                         // game/bullets.cpp

  // --- tables and the round set-up (data/) ---
  template <int Lo, int Hi>
  void AppendValues(FixedArray<int16_t, Lo, Hi>& table, std::span<const int16_t> values) {
    for (int16_t value : values) {
      table[FillIndex] = value;  // the bounds check of the table stops a stray list
      FillIndex = Narrow<int16_t>(FillIndex + 1);
    }
  }
  void LoadTables();
  void StartGame();

  // --- rendering (render/) ---
  void DrawTile(uint8_t tile, int16_t x, int16_t y, DisplaySurface& target);
  void RestoreRect(uint8_t sprite, int16_t x, int16_t y, DisplaySurface& target);
  void DrawComposite(uint8_t width, uint8_t height, int16_t start, int16_t x, int16_t y,
                     DisplaySurface& target);
  void AddBackSprite(uint8_t sprite, int16_t x, int16_t y);
  void AddSortedSprite(uint8_t sprite, int16_t x, int16_t y);
  void AddFrontSprite(uint8_t sprite, int16_t x, int16_t y);
  void DrawSprites();
  void EraseSprites();
  void ComputeSpriteStart();
  // Surface operations.
  void SetMasterPicture(const char* literal);
  void ResetDisplayFromMaster();
  void PresentDisplay();

  // --- controls (render/controls.cpp) ---
  ControlState& Control(ControlId id) { return controls_[static_cast<size_t>(id)]; }
  const ControlState& Control(ControlId id) const { return controls_[static_cast<size_t>(id)]; }
  std::span<const ControlState, kControlCount> Controls() const { return controls_; }
  const Text& TextOf(ControlId id) const { return Control(id).text; }
  void SetText(ControlId id, const Text& text) { Control(id).text = text; }
  void SetVisible(ControlId id, bool visible);
  void Redraw(ControlId id);
  void RedrawDisplay() { PresentDisplay(); }
  void RedrawForm();
  // The numeric value of a box's text; a text that is not a number is a run-time error.
  double ValueOf(ControlId id) const;
  void SetValue(ControlId id, int64_t value) { SetText(id, NumberText(value)); }
  // The speed setting as a number: a text that cannot be read puts the last valid value
  // back into the box and uses it.
  double WaitValue();

  // --- title, game over, extra ships, the record file (screens/) ---
  void ShowTitle();
  void GameOver();
  void CheckExtend();
  void LoadRecord();
  void SaveRecord();

  // --- audio (audio/) ---
  void OpenEffects();
  void PlayEffect(Channel channel);  // "prev", then "play"
  void StopEffect(Channel channel);  // "stop"
  void StartMusic();
  void StopMusic();
  void KeepMusicPlaying();

  // --- the calls to the machine that the trace lists (game/trace.cpp) ---
  void SleepEx(uint32_t milliseconds);
  uint32_t MciSendString(const char* command, char* reply, uint32_t reply_length);
  void ChannelCommand(Channel channel, SoundCommand command);
  // Ends a step: its trace line, if one is kept, goes to the platform.
  void EndStep(StepKind kind);

  // --- options of the command line ---
  void SetFirstRound(int16_t round) { first_round_ = round; }

  // ========================= the game state =========================

  // The play controller's flags and counters.
  uint8_t TitlePending = 0;  // 1 = show the title at the next tick
  uint8_t GameStarted = 0;   // 0 = the title waits for Ctrl; 1 = a game is in progress
  int16_t RestartCount = 0;  // the main loop runs while it is below 200
  int16_t PumpCount = 0;     // frames since the last keyboard-message flush

  // The player's ship and shot, and this frame's keys.
  int16_t ShipX = 0, ShipY = 0;      // top-left of the ship's tile
  int16_t ShipDir = 0;               // facing code, also the ship's sprite
  int16_t FaceDX = 0, FaceDY = 0;    // the facing as a unit step
  int16_t ShipHit = 0;               // 0 = in play; 1 and up = the explosion counter
  int16_t KeyLeft = 0, KeyUp = 0, KeyRight = 0, KeyDown = 0;
  uint8_t KeyFire = 0;
  int16_t ShotState = 0;             // 0 none, 1 in flight, 2 burst (one frame)
  int16_t ShotX = 0, ShotY = 0;
  int16_t ShotDX = 0, ShotDY = 0;
  int16_t TargetX = 0, TargetY = 0;  // where the shot bursts
  int16_t FireLatch = 0;             // 1 from a launch until Ctrl is up with no shot

  // Round and scoring.
  int16_t EnemiesLeft = 0;  // 1 = this frame's enemy pass met an active enemy
  int16_t EndTimer = 0;     // frames towards the round's end (60) or the restart (70)
  int32_t ChainValue = 0;   // kind values of the soul's kills since the last set-up
  int32_t ChainTotal = 0;   // points the soul has scored since the last set-up
  int32_t ExtendCount = 0;  // extra ships awarded in this game

  // Scratch variables. They carry nothing from one use to the next; they are members, not
  // locals, because the game has always kept them at window level, where their widths
  // bound the loops and sums that use them (an index past 255 is an overflow) and the
  // procedures that share them may look at them.
  uint8_t SlotIndex = 0;    // loop index over object and bullet slots
  uint8_t BulletIndex = 0;  // loop index of the free-bullet-slot search
  int16_t ScratchFlag = 0;  // a free bullet slot was taken; in DrawTile: a quarter is drawn
  uint8_t ListCount = 0;    // entry count of the draw list being added to
  int16_t FillIndex = 0;    // write position of the table loading; a loop index otherwise
  int16_t QuarterX = 0, QuarterY = 0;  // the quarter of tile 8 chosen for the current draw
  // The result of the latest copy of a tile or of the background. It is written and never
  // read: the game has always kept it, and so does this one.
  int32_t BltResult = 0;

  // The record file. RecordPath is where it is kept, set before each load and save as the
  // game has always set it; the record store (platform/record/) decides that place and
  // opens the file, so nothing reads it back: like BltResult, it stays for the state's sake.
  std::string RecordPath;
  RecordType Record;

  // The fixed arrays.
  FixedArray<ObjectRecord, 0, 55> Objects;
  FixedArray<BulletRecord, 0, 100> Bullets;
  FixedArray<int16_t, 0, 765> BackList;
  FixedArray<int16_t, 0, 1020> SortedList;
  FixedArray<int16_t, 0, 765> FrontList;
  FixedArray<int16_t, 0, 49> SpriteSize;
  FixedArray<int16_t, 0, 24> SpriteStart;
  FixedArray<int16_t, 0, 200> SpriteTiles;
  FixedArray<int16_t, 0, 7500> StageTable;

  // The picture surfaces.
  DisplaySurface Display;  // the playfield as the player sees it
  Surface Master;          // the clean background
  Surface Pattern;  // the colour sheet
  Surface Masking;  // the mask sheet
  MasterPicture MasterShows = MasterPicture::None;

 private:
  void AddListSprite(FixedArray<int16_t, 0, 765>& list, uint8_t sprite, int16_t x, int16_t y);

  Platform& platform_;
  StepTrace trace_;
  uint64_t step_ = 1;  // the step under way, counted from 1
  std::array<ControlState, kControlCount> controls_;
  Text last_valid_wait_ = "0";
  int16_t first_round_ = 1;
  bool first_title_shown_ = false;
};

}  // namespace zanthor
