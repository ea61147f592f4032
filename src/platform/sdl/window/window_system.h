// What the window system wants set before SDL starts its video, and how big the first
// window is (window_system_posix.cpp, window_system_windows.cpp, window_system_web.cpp).
#pragma once

#include <cstdint>

namespace zanthor {

// Linux: the X11 and D-Bus start-up work the game has no use for is skipped. Windows: the
// window takes the program's own icon from its resources (Explorer's and the taskbar's),
// beside the one the game sets from its picture.
void PrepareWindowSystem();

// The factor of the first window's size over the picture's, given the usable part of the
// display: on the desktop the largest whole multiple that fits (FirstWindowScale); in the
// browser 1, as the page scales the canvas by whole steps itself (the canvas keeps the
// picture's pixels, and the browser enlarges them).
int32_t FirstWindowScaleOn(int32_t usable_width, int32_t usable_height);

// Whether SDL's wait for an event sleeps until one comes (the desktop's window systems) or
// looks for one every millisecond (the browser, where each look is a turn of the page's
// event loop): then the window looks for events at its own, slower pace.
bool WaitsForEventsAsleep();

}  // namespace zanthor
