// What the browser's page (packaging/web/page.js) calls in the program, beside SDL's own
// handling of the page's events: the one rule of the picture's scale, and the input SDL
// cannot hear of by itself (the touch controls' keys, the gamepads as the page reads them,
// what a phone's number keyboard types into the speed box). Each call that brings input puts
// an event into SDL's queue, where the window takes it in turn with every other event.
// Exported by name (cmake/web.cmake).
#include <SDL.h>
#include <emscripten.h>

#include <cstdint>

#include "lib/window/window_fit.h"
#include "platform/sdl/input/sdl_input.h"

extern "C" {

// The picture's place in a page of `width` x `height` device pixels at `pixel_ratio`
// device pixels per CSS pixel (FitPicture): four numbers, x, y, width and height in device
// pixels, valid until the next call.
EMSCRIPTEN_KEEPALIVE const int32_t* zanthor_fit_picture(int32_t width, int32_t height,
                                                        double pixel_ratio) {
  static int32_t place[4];
  const zanthor::Rect r = zanthor::FitPicture(width, height, pixel_ratio);
  place[0] = r.x;
  place[1] = r.y;
  place[2] = r.w;
  place[3] = r.h;
  return place;
}

// The game's keys (a mask of kKeyLeft, kKeyUp, ...) that the touch controls hold from now
// on, in place of what they held before.
EMSCRIPTEN_KEEPALIVE void zanthor_touch_keys(int32_t keys) {
  SDL_Event e{};
  e.type = zanthor::TouchKeysEvent();
  e.user.type = e.type;
  e.user.code = keys;
  SDL_PushEvent(&e);
}

// A gamepad as the page reads it through the browser's Gamepad API, at each change:
// `buttons` its PadButton bits, the left stick from -32768 to 32767 (y downwards).
EMSCRIPTEN_KEEPALIVE void zanthor_gamepad(int32_t slot, int32_t buttons, int32_t stick_x,
                                          int32_t stick_y) {
  SDL_Event e{};
  e.type = zanthor::PagePadEvent();
  e.user.type = e.type;
  e.user.code = slot;
  e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(buttons)));
  const uint32_t stick = (static_cast<uint32_t>(static_cast<uint16_t>(stick_x)) << 16) |
                         static_cast<uint16_t>(stick_y);
  e.user.data2 = reinterpret_cast<void*>(static_cast<uintptr_t>(stick));
  SDL_PushEvent(&e);
}

// A character typed (a Unicode code point), as SDL's text input brings it.
EMSCRIPTEN_KEEPALIVE void zanthor_type_character(int32_t code_point) {
  if (code_point <= 0 || code_point > 0x10FFFF) return;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.type = SDL_TEXTINPUT;
  auto* out = reinterpret_cast<unsigned char*>(e.text.text);
  const auto c = static_cast<uint32_t>(code_point);
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  SDL_PushEvent(&e);
}

// A key pressed and let go (an SDL keycode: SDLK_BACKSPACE, SDLK_TAB), as the keyboard
// would send it.
EMSCRIPTEN_KEEPALIVE void zanthor_press_key(int32_t keycode) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = keycode;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

}  // extern "C"
