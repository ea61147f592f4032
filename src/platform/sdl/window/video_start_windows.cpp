#include <SDL.h>

#include "platform/sdl/window/video_start.h"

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

}  // namespace zanthor
