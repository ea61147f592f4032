// The game's keys as the window hears of them: the keyboard (either Ctrl fires), each
// gamepad (the d-pad and the left stick steer, the face buttons fire, Back quits) and the
// close button, which holds Esc from then on.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/sdl/input/key_state.h"
#include "platform/sdl/sdl_handles.h"

namespace zanthor {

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
  uint8_t keyboard_down_ = 0;  // bits of the keyboard keys held
  std::array<Pad, KeyState::kSourceCount - KeyState::kFirstPad> pads_{};
  uint64_t events_ = 0;
};

}  // namespace zanthor
