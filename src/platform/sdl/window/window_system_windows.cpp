#include <SDL.h>

#include "lib/window/window_fit.h"
#include "platform/sdl/window/window_system.h"

namespace zanthor {

// The number of the icon in the program's resources (packaging/windows/zanthor.rc).
constexpr char kIconResource[] = "1";

void PrepareWindowSystem() {
  // SDL registers its window class with these icons as its video starts: the taskbar and
  // the window's corner show the program's own icon at the sizes Windows asks for, the same
  // one Explorer shows for zanthor.exe.
  SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, kIconResource);
  SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL, kIconResource);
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
