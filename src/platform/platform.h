// Everything the game asks of the machine, in one small interface with two implementations:
// a real window over SDL2 and a scripted, headless one. The platform is told what to show
// (the playfield's picture, the controls as they look, the trace line of a step) and
// reports what the player did (keys, the text typed into the speed box, the close button,
// which holds Esc) through its calls. It never sees the game itself.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/surfaces/playfield_changes.h"
#include "lib/surfaces/surface.h"
#include "lib/window/layout.h"
#include "platform/music/music_device.h"
#include "platform/random.h"
#include "platform/record/record_place.h"
#include "platform/record/record_store.h"
#include "platform/system/files.h"

namespace zanthor {

// Virtual-key codes of the keys the game polls.
enum VirtualKey : int16_t {
  kVkControl = 17,
  kVkEscape = 27,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
};

// The four sound-effect channels, in their set-up order.
enum class Channel : uint8_t { ExtendSnd, BombSnd, ShotSnd, SoulSnd, kCount };
const char* ChannelName(Channel channel);

// The command words of an effect channel (besides "Open").
enum class SoundCommand : uint8_t { Prev, Play, Stop };
const char* SoundCommandWord(SoundCommand command);

// What ended a step of play: a timer tick, a frame of a round, or the quit.
enum class StepKind : uint8_t { Tick, Frame, Quit };

// The music device's error code for a name that is not open.
constexpr uint32_t kMciErrorInvalidDeviceName = 263;

class Platform {
 public:
  virtual ~Platform() = default;

  // --- the event loop ------------------------------------------------------------
  // Start-up is done: the window appears, showing the controls as they are.
  virtual void ShowWindow(std::span<const ControlState, kControlCount> controls) = 0;
  // Waits for the next timer tick, handling the window meanwhile. Ticks come one at a
  // time and never while the game is handling one.
  virtual void WaitTick() = 0;
  // The title waits for the player: until the next tick the window shows every control as
  // it is now, and the player may edit the speed box.
  virtual void TitleWaits(std::span<const ControlState, kControlCount> controls) = 0;
  // What the player typed into the speed box since the last tick: true with the box's new
  // text, false when it was left alone.
  virtual bool TakeTypedSpeed(Text& /*text*/) { return false; }

  // --- keys ----------------------------------------------------------------------
  // True when the key is down now or was pressed since the last query of that key.
  virtual bool KeyDown(int16_t virtual_key) = 0;
  // Takes at most one pending keyboard message off the window's queue.
  virtual void FlushKeyMessage() = 0;

  // --- time ----------------------------------------------------------------------
  virtual void Sleep(uint32_t milliseconds) = 0;

  // --- the random stream ---------------------------------------------------------
  double Random() { return random_.Next(); }
  uint32_t RandomState() const { return random_.State(); }

  // --- files -----------------------------------------------------------------------
  // The program's folder, without a trailing separator.
  const std::string& Folder() const { return folder_; }
  // The run's folder and the record's places (record_place.h chooses them).
  void UsePlaces(const RunPlaces& places);
  // The folder as --folder names it: the pictures, sounds and tune, and the record.
  void SetFolder(const std::string& folder) { UsePlaces(PlacesOfRun(folder)); }
  // Turns a file literal of the game ("\vorx.bmp") into a path in the program's folder.
  std::string PathOf(std::string_view literal) const;
  // Loads a BMP file from the program's folder into `into`; false when it is missing or
  // cannot be read as a picture (the reason goes to `error`). A file that has not changed
  // since it was last read is not read again: a round's set-up then allocates nothing.
  virtual bool LoadPicture(const char* literal, Surface& into, std::string& error);
  // The record file: where it lives, and how it is read and written (record_store.h).
  RecordStore& Record() { return record_; }

  // --- the screen and the window --------------------------------------------------
  virtual void ScreenSize(int32_t& width, int32_t& height) = 0;
  virtual void PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // Shows the playfield's backing image in the window. `changed` marks what the game drew
  // or erased since its last present (the rest is as it was then). The display stays the
  // game's; the window may read it again, as it is then, to repaint itself.
  virtual void PresentDisplay(const Surface& display, const PlayfieldChanges& changed) = 0;
  // Repaints one control (with its look as given) or the whole window.
  virtual void RedrawControl(ControlId id, const ControlState& control) = 0;
  virtual void RedrawWindow(std::span<const ControlState, kControlCount> controls) = 0;
  // A control was hidden: it leaves the screen at once.
  virtual void ControlHidden(ControlId id) = 0;

  // --- sound ---------------------------------------------------------------------
  virtual void OpenChannel(Channel channel, const std::string& path) = 0;
  virtual void ChannelCommand(Channel channel, SoundCommand command) = 0;
  // The music device's command strings (music_device.h); returns 0 or an error code. The
  // reply, when wanted, is written into `reply` (at most `reply_length` characters).
  virtual uint32_t SendMusicCommand(const char* command, char* reply, uint32_t reply_length);

  // --- steps -----------------------------------------------------------------------
  // Whether the platform keeps a trace of the steps (EndStep then has their lines).
  virtual bool WantsTrace() const { return false; }
  // A step has ended; `trace_line` is its line of the trace (empty without one).
  virtual void EndStep(StepKind kind, std::string_view trace_line) = 0;

  // --- ending ----------------------------------------------------------------------
  // Shows a run-time error to the player (a message box in a window) and on standard
  // error. The caller then ends the program with status 1.
  virtual void ReportFatal(const std::string& message) = 0;

 protected:
  // What plays the tune for the music device: the platform's own, for its whole life.
  void SetMusicBackEnd(MusicBackEnd& back_end);
  // The file an open command's path means: the program's folder with a file literal after
  // it is that file in the folder, however the folder is spelled; any other path is taken
  // as it is written.
  void MusicPath(std::string_view mci_path, std::string& file) const;

 private:
  std::unique_ptr<MusicDevice> music_;
  RandomStream random_;
  std::string folder_;
  RecordStore record_;

  struct CachedPicture {
    std::string literal;
    std::string path;
    FileStamp stamp;  // of the file as read into `picture`
    Surface picture;
  };
  std::vector<CachedPicture> pictures_;
};

}  // namespace zanthor
