/*
 * Uses the surface SDL keeps for the window; a resize makes it invalid, so it must be fetched
 * again.
 */
#include <SDL.h>

#include "platform/sdl/window/surface_show.h"

namespace zanthor {

SDL_Surface* WindowSurfaceOf(SDL_Window* window) {
  return SDL_GetWindowSurface(window);
}

int ShowWindowSurface(SDL_Window* window, const SDL_Rect* rects, int count) {
  return count > 0 ? SDL_UpdateWindowSurfaceRects(window, rects, count)
                   : SDL_UpdateWindowSurface(window);
}

}  // namespace zanthor
