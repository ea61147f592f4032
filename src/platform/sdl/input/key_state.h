// The keys the game polls, as the window learns them from its events. Several sources
// feed them at once (the keyboard, each gamepad, the close button); each tells which of
// the game's keys it holds now, and a key is down while any source holds it. A key that
// was pressed since its last query counts as down once more, so that a tap shorter than
// a frame is never lost between two polls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/keys/key_script.h"

namespace zanthor {

class KeyState {
 public:
  enum Source : uint8_t {
    kKeyboard,
    kCloseButton,
    kTouch,  // the browser page's on-screen controls
    kFirstPad,
    kSourceCount = kFirstPad + 8
  };

  // The keys (KeyBit mask) that `source` holds now. Keys it did not hold before are
  // latched as pressed until their next query.
  void SetHeld(int source, uint8_t keys);
  // Down now, or pressed since the last query of that key; the query clears the latch.
  bool Query(uint8_t key);
  // The same answer without clearing anything.
  bool Peek(uint8_t key) const { return ((Held() | latched_) & key) != 0; }
  uint8_t Held() const;

 private:
  std::array<uint8_t, kSourceCount> held_{};
  uint8_t latched_ = 0;
};

// A gamepad's controls as the game's keys: the d-pad and the left stick steer, the face
// buttons fire (A starts a game on the title, as Ctrl does), Back held with Start quits:
// quitting ends the session, so no single button does it by accident.
struct PadControls {
  bool dpad_left = false, dpad_right = false, dpad_up = false, dpad_down = false;
  int stick_x = 0, stick_y = 0;  // -32768 to 32767, y downwards
  bool a = false, b = false, x = false, y = false;
  bool back = false, start = false;
};
// The stick counts as an arrow beyond about a third of its way.
constexpr int kStickDeadZone = 12000;
uint8_t PadKeys(const PadControls& pad);

}  // namespace zanthor
