// The speed box as the player edits it on the title screen: it takes the focus with Tab or
// a click, takes digits and a point (or comma), and shows what can be done with it: a thin
// border while it can be edited, its text selected when it takes the focus, a blinking
// caret. The window draws that over the box; the text itself is the window's copy of the
// box's, which the platform reports to the game.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "lib/base/text.h"
#include "platform/sdl/text/sdl_text.h"
#include "platform/sdl/window/sdl_window.h"
#include "platform/sdl/window/speed_box_editing.h"

namespace zanthor {

class SpeedBox {
 public:
  // The caret blinks at the usual rate.
  static constexpr uint64_t kBlinkNanos = 530000000;

  explicit SpeedBox(SdlWindow& window) : window_(window) {}
  void SetPainter(FontPainter* painter) { painter_ = painter; }

  bool focused() const { return editor_.focused(); }
  void Focus(const Text& text, uint64_t now);
  void Blur();

  // A key while the box can be edited; true when the box took it. `changed` tells whether
  // the text changed.
  bool Key(const SDL_KeyboardEvent& key, Text& text, uint64_t now, bool& changed);
  // Typed text; true when the text changed.
  bool Type(const char* typed, Text& text, uint64_t now);
  // A click at a point of the picture: in the box it takes the focus, or places the caret
  // at the nearest gap between characters; elsewhere it gives the focus up.
  void Click(int32_t x, int32_t y, const Text& text, uint64_t now);

  // What is drawn over the box now; `editable`: the title waits and the box shows.
  Overlay Look(const Text& text, bool editable, uint64_t now) const;
  // Nanoseconds from `now` until the caret next blinks.
  uint64_t UntilBlink(uint64_t now) const;

 private:
  bool CaretLit(uint64_t now) const;

  SdlWindow& window_;
  FontPainter* painter_ = nullptr;
  SpeedBoxEditing editor_;
  uint64_t blink_from_ = 0;  // the caret is lit from here for half a period, then dark
};

}  // namespace zanthor
