#include <cstdlib>

#include "platform/sdl/window/video_start.h"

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

}  // namespace zanthor
