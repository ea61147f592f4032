// The window's surface, and how it reaches the screen (surface_show_posix.cpp: SDL's own, on
// the desktop; surface_show_web.cpp: a surface of the picture's own format, put straight
// into the page's canvas).
#pragma once

struct SDL_Rect;
struct SDL_Surface;
struct SDL_Window;

namespace zanthor {

// The surface to draw the window's picture into (null when there is none just now).
SDL_Surface* WindowSurfaceOf(SDL_Window* window);

// Shows the given rectangles of the window's surface, or all of it when count is 0; 0 when
// done, else SDL's error code (the surface went with a change of size).
int ShowWindowSurface(SDL_Window* window, const SDL_Rect* rects, int count);

}  // namespace zanthor
