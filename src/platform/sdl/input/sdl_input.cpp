#include "platform/sdl/input/sdl_input.h"

namespace zanthor {
namespace {

// The keyboard keys the game polls, each by where it sits (its scancode) or, for a letter, by
// what it says (its keycode, whatever the layout puts where). Either Ctrl fires; so do Space
// and Z, for keyboards without a right Ctrl and systems that keep Ctrl with an arrow for
// themselves (macOS switches spaces with it): the game still polls its one fire key.
struct KeyboardKey {
  SDL_Scancode scancode;  // SDL_SCANCODE_UNKNOWN: by keycode
  SDL_Keycode keycode;
  uint8_t game_key;
};
constexpr std::array<KeyboardKey, 9> kKeyboardKeys = {{
    {SDL_SCANCODE_LEFT, 0, kKeyLeft},
    {SDL_SCANCODE_UP, 0, kKeyUp},
    {SDL_SCANCODE_RIGHT, 0, kKeyRight},
    {SDL_SCANCODE_DOWN, 0, kKeyDown},
    {SDL_SCANCODE_LCTRL, 0, kKeyCtrl},
    {SDL_SCANCODE_RCTRL, 0, kKeyCtrl},
    {SDL_SCANCODE_SPACE, 0, kKeyCtrl},
    {SDL_SCANCODE_UNKNOWN, SDLK_z, kKeyCtrl},
    {SDL_SCANCODE_ESCAPE, 0, kKeyEsc},
}};
static_assert(kKeyboardKeys.size() <= 16, "GameKeys::keyboard_down_ has a bit for each");

bool IsKey(const KeyboardKey& k, const SDL_Keysym& sym) {
  return k.scancode != SDL_SCANCODE_UNKNOWN ? sym.scancode == k.scancode : sym.sym == k.keycode;
}

}  // namespace

uint32_t TouchKeysEvent() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

uint32_t PagePadEvent() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

PadControls PagePad(uint32_t buttons, int32_t stick) {
  PadControls pad;
  pad.a = (buttons & kPadA) != 0;
  pad.b = (buttons & kPadB) != 0;
  pad.x = (buttons & kPadX) != 0;
  pad.y = (buttons & kPadY) != 0;
  pad.back = (buttons & kPadBack) != 0;
  pad.start = (buttons & kPadStart) != 0;
  pad.dpad_up = (buttons & kPadUp) != 0;
  pad.dpad_down = (buttons & kPadDown) != 0;
  pad.dpad_left = (buttons & kPadLeft) != 0;
  pad.dpad_right = (buttons & kPadRight) != 0;
  const auto packed = static_cast<uint32_t>(stick);
  pad.stick_x = static_cast<int16_t>(packed >> 16);
  pad.stick_y = static_cast<int16_t>(packed & 0xFFFF);
  return pad;
}

bool GameKeys::Handle(const SDL_Event& e) {
  if (e.type == TouchKeysEvent()) {
    ++events_;
    keys_.SetHeld(KeyState::kTouch, static_cast<uint8_t>(e.user.code));
    return true;
  }
  if (e.type == PagePadEvent()) {
    // The page's gamepads take the slots SDL's own would (the page has no others).
    ++events_;
    if (e.user.code < 0 || e.user.code >= static_cast<int>(pads_.size())) return true;
    const PadControls pad =
        PagePad(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.user.data1)),
                static_cast<int32_t>(reinterpret_cast<intptr_t>(e.user.data2)));
    keys_.SetHeld(KeyState::kFirstPad + e.user.code, PadKeys(pad));
    return true;
  }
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
    if (!IsKey(kKeyboardKeys[i], key.keysym)) continue;
    const auto bit = static_cast<uint16_t>(1u << i);
    keyboard_down_ = down ? static_cast<uint16_t>(keyboard_down_ | bit)
                          : static_cast<uint16_t>(keyboard_down_ & ~bit);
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
  controls.start = button(SDL_CONTROLLER_BUTTON_START);
  keys_.SetHeld(KeyState::kFirstPad + slot, PadKeys(controls));
}

}  // namespace zanthor
