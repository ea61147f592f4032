#include "platform/sdl/input/sdl_input.h"

namespace zanthor {
namespace {

// The keyboard keys the game polls. Either Ctrl fires.
struct KeyboardKey {
  SDL_Scancode scancode;
  uint8_t game_key;
};
constexpr std::array<KeyboardKey, 7> kKeyboardKeys = {{
    {SDL_SCANCODE_LEFT, kKeyLeft},
    {SDL_SCANCODE_UP, kKeyUp},
    {SDL_SCANCODE_RIGHT, kKeyRight},
    {SDL_SCANCODE_DOWN, kKeyDown},
    {SDL_SCANCODE_LCTRL, kKeyCtrl},
    {SDL_SCANCODE_RCTRL, kKeyCtrl},
    {SDL_SCANCODE_ESCAPE, kKeyEsc},
}};

}  // namespace

bool GameKeys::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key);
      return false;  // the window may want it too (F11, F12, the speed box)
    case SDL_CONTROLLERDEVICEADDED:
      OpenPad(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      UpdatePad(e.cbutton.which);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      UpdatePad(e.caxis.which);
      return true;
    default:
      return false;
  }
}

void GameKeys::Close() {
  // The close button holds Esc from now on: the game saves and quits at its next look.
  keys_.SetHeld(KeyState::kCloseButton, kKeyEsc);
  ++events_;
}

void GameKeys::OnKey(const SDL_KeyboardEvent& key) {
  ++events_;
  const bool down = key.type == SDL_KEYDOWN;
  for (size_t i = 0; i < kKeyboardKeys.size(); ++i) {
    if (kKeyboardKeys[i].scancode != key.keysym.scancode) continue;
    const auto bit = static_cast<uint8_t>(1u << i);
    keyboard_down_ = down ? static_cast<uint8_t>(keyboard_down_ | bit)
                          : static_cast<uint8_t>(keyboard_down_ & ~bit);
    uint8_t held = 0;
    for (size_t k = 0; k < kKeyboardKeys.size(); ++k) {
      if (keyboard_down_ & (1u << k)) held |= kKeyboardKeys[k].game_key;
    }
    keys_.SetHeld(KeyState::kKeyboard, held);
  }
}

GameKeys::Pad* GameKeys::FindPad(SDL_JoystickID id, int& slot) {
  for (size_t i = 0; i < pads_.size(); ++i) {
    if (pads_[i].controller && pads_[i].id == id) {
      slot = static_cast<int>(i);
      return &pads_[i];
    }
  }
  return nullptr;
}

void GameKeys::OpenPad(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  SdlPtr<SDL_GameController> controller(SDL_GameControllerOpen(device_index));
  if (!controller) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
  int slot = 0;
  if (FindPad(id, slot)) return;  // already open
  for (Pad& pad : pads_) {
    if (pad.controller) continue;
    pad.controller = std::move(controller);
    pad.id = id;
    UpdatePad(id);
    return;
  }
}

void GameKeys::ClosePad(SDL_JoystickID id) {
  int slot = 0;
  Pad* pad = FindPad(id, slot);
  if (!pad) return;
  keys_.SetHeld(KeyState::kFirstPad + slot, 0);
  pad->controller.reset();
  pad->id = -1;
}

void GameKeys::UpdatePad(SDL_JoystickID id) {
  int slot = 0;
  Pad* pad = FindPad(id, slot);
  if (!pad) return;
  ++events_;
  SDL_GameController* c = pad->controller.get();
  auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
  PadControls controls;
  controls.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  controls.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  controls.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  controls.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  controls.stick_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  controls.stick_y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
  controls.a = button(SDL_CONTROLLER_BUTTON_A);
  controls.b = button(SDL_CONTROLLER_BUTTON_B);
  controls.x = button(SDL_CONTROLLER_BUTTON_X);
  controls.y = button(SDL_CONTROLLER_BUTTON_Y);
  controls.back = button(SDL_CONTROLLER_BUTTON_BACK);
  keys_.SetHeld(KeyState::kFirstPad + slot, PadKeys(controls));
}

}  // namespace zanthor
