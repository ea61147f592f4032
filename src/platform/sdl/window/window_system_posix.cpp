/*
 * Answers for the desktop: SDL does the waiting, resizing and gamepads, and the two notices are
 * empty because no page listens.
 */
#include "lib/window/window_fit.h"
#include "platform/sdl/window/window_system.h"

namespace zanthor {

int32_t FirstWindowScaleOn(int32_t usable_width, int32_t usable_height) {
  return FirstWindowScale(usable_width, usable_height);
}

bool WaitsForEventsAsleep() {
  return true;
}

bool WindowResizable() {
  return true;
}

void SpeedBoxState(bool /*editable*/, bool /*focused*/, const Rect& /*place*/) {}

void StepEnded() {}

bool SdlOpensGamepads() {
  return true;
}

}  // namespace zanthor
