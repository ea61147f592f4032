#include "platform/sdl/window/lost_display.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

#include "platform/system/end_request.h"

namespace zanthor {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// libX11 is SDL's, loaded by SDL at run time: its functions are looked up the same way.
using IoErrorHandler = int (*)(Display*);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);

pid_t g_game = 0;  // the game's process: the handler is a process's, and children inherit it

void Say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// The connection is gone. In a child of the game (a message box's, with a connection of its
// own) only that child ends.
int OnLostConnection(Display*) {
  if (getpid() != g_game) _exit(1);
  AskEndForLostDisplay();
  return 0;  // Xlib goes on to the exit handler below
}
void GoOnWithoutIt(Display*, void*) {}

// An older libX11 ends the program itself once this returns.
int OnLostConnectionForGood(Display*) {
  if (getpid() == g_game) {
    Say("zanthor: the display went away; the record is as last saved (this libX11 cannot go on "
        "without it)\n");
  }
  _exit(1);
}

}  // namespace

void WatchForLostDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  static void* const xlib = SDL_LoadObject("libX11.so.6");
  if (!xlib) return;
  const auto set_handler =
      reinterpret_cast<SetIoErrorHandler>(SDL_LoadFunction(xlib, "XSetIOErrorHandler"));
  const auto set_exit_handler =
      reinterpret_cast<SetIoErrorExitHandler>(SDL_LoadFunction(xlib, "XSetIOErrorExitHandler"));
  SDL_ClearError();  // a function the library lacks is no error of the game's
  if (!set_handler) return;
  g_game = getpid();
  if (set_exit_handler) {
    set_exit_handler(info.info.x11.display, GoOnWithoutIt, nullptr);
    set_handler(OnLostConnection);
  } else {
    set_handler(OnLostConnectionForGood);
  }
}

#else

void WatchForLostDisplay(SDL_Window* /*window*/) {}

#endif

}  // namespace zanthor
