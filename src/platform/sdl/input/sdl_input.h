// The game's keys as the window hears of them: the keyboard (either Ctrl, Space and Z fire),
// each gamepad (the d-pad and the left stick steer, the face buttons fire, Back with Start
// quits), the keys the browser's page holds for its touch controls, and the close button,
// which holds Esc from then on.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/sdl/input/key_state.h"
#include "platform/sdl/sdl_handles.h"

namespace zanthor {

// The events by which the browser's page tells of input SDL does not hear of itself,
// registered with SDL at the first call:
//   TouchKeysEvent: the keys the touch controls hold (`user.code`, a mask of the game's keys);
//   PagePadEvent: a gamepad as the page reads it (`user.code` its slot, 0 to 7; `data1` its
//     PadButton bits; `data2` the left stick, x in the high 16 bits and y in the low 16).
uint32_t TouchKeysEvent();
uint32_t PagePadEvent();
enum PadButton : uint32_t {
  kPadA = 1,
  kPadB = 2,
  kPadX = 4,
  kPadY = 8,
  kPadBack = 16,
  kPadStart = 32,
  kPadUp = 64,
  kPadDown = 128,
  kPadLeft = 256,
  kPadRight = 512,
};
PadControls PagePad(uint32_t buttons, int32_t stick);

class GameKeys {
 public:
  // Takes the events that concern the keys; true for one it took. `events` counts every
  // key, button, pad and close event: a title tick without any changes nothing.
  bool Handle(const SDL_Event& e);
  void Close();

  // Down now, or pressed since its last query; the query clears that.
  bool Query(uint8_t key) { return keys_.Query(key); }
  bool Peek(uint8_t key) const { return keys_.Peek(key); }
  uint64_t events() const { return events_; }

 private:
  struct Pad {
    SdlPtr<SDL_GameController> controller;
    SDL_JoystickID id = -1;
  };
  void OnKey(const SDL_KeyboardEvent& key);
  void OpenPad(int device_index);
  void ClosePad(SDL_JoystickID id);
  void UpdatePad(SDL_JoystickID id);
  Pad* FindPad(SDL_JoystickID id, int& slot);

  KeyState keys_;
  uint16_t keyboard_down_ = 0;  // bits of the keyboard keys held
  std::array<Pad, KeyState::kSourceCount - KeyState::kFirstPad> pads_{};
  uint64_t events_ = 0;
};

}  // namespace zanthor
