// The music device that the game's command strings drive, the same for every platform: it
// reads the strings, keeps the alias, whether it is playing and whether it stands at the
// tune's start, and answers as the game expects. What actually plays the tune (or keeps
// the time of a tune that plays nowhere) is a back end of the platform's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zanthor {

class MusicBackEnd {
 public:
  virtual ~MusicBackEnd() = default;
  // Gets the tune in the file ready to play from its start: 0, or the device's error code
  // (mci_command.h) for a file that is missing or cannot be played, or for no sound.
  virtual uint32_t Load(const std::string& path) = 0;
  virtual void PlayFromStart() = 0;
  virtual void Resume() = 0;
  virtual void Pause() = 0;
  // Whether the pass being played has come to its end.
  virtual bool Ended() const = 0;
};

class MusicDevice {
 public:
  // `native_path` writes the file that the path of an open command means into `file` (whose
  // room is kept from one open to the next: the game opens the tune at every set-up of
  // round 1, and in its game-over tail at every frame).
  using PathMapper = std::function<void(std::string_view mci_path, std::string& file)>;
  MusicDevice(MusicBackEnd& back_end, PathMapper native_path)
      : back_end_(back_end), native_path_(std::move(native_path)) {}

  // One command string; returns 0 or an error code, with the reply (when one is wanted)
  // in `reply`, at most `reply_length` characters with its terminating NUL.
  uint32_t Command(const char* text, char* reply, uint32_t reply_length);

 private:
  MusicBackEnd& back_end_;
  PathMapper native_path_;
  std::string file_;
  bool open_ = false;  // the alias exists
  std::string alias_;
  bool playing_ = false;  // played and not stopped since
  bool at_start_ = true;  // just opened: a plain "play" starts from the beginning
};

}  // namespace zanthor
