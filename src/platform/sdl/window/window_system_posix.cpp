#include <cstdlib>

#include "lib/window/window_fit.h"
#include "platform/sdl/window/window_system.h"

namespace zanthor {

void PrepareWindowSystem() {
  // What the window system's libraries would do at start-up that the game has no use for:
  // on X11, Xlib reads the locale's table of compose sequences (a dozen milliseconds; the
  // speed box takes digits), and without a session bus D-Bus starts one of its own. The
  // user's own settings of either stay.
#ifdef __linux__
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
#endif
}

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
