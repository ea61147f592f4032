// How the window differs between the desktop and the browser's page: how big the first
// window is, whether the player resizes it, what the page hears of the speed box and of the
// steps, and who reads the gamepads (window_system_posix.cpp for the desktop, Linux and
// Windows alike; window_system_web.cpp).
#pragma once

#include <cstdint>

#include "lib/base/rect.h"

namespace zanthor {

// The factor of the first window's size over the picture's, given the usable part of the
// display: on the desktop the largest whole multiple that fits (FirstWindowScale); in the
// browser 1, as the page scales the canvas by whole steps itself (the canvas keeps the
// picture's pixels, and the browser enlarges them).
int32_t FirstWindowScaleOn(int32_t usable_width, int32_t usable_height);

// Whether SDL's wait for an event sleeps until one comes (the desktop's window systems) or
// looks for one every millisecond (the browser, where each look is a turn of the page's
// event loop): then the window looks for events at its own, slower pace.
bool WaitsForEventsAsleep();

// Whether the window is made resizable: on the desktop the player sizes it; in the browser
// the page sizes the canvas on the screen (it keeps the picture's own pixels), and SDL's
// own resizing of a canvas, which sets its size anew and so clears it at every change of
// the page's size, stays off.
bool WindowResizable();

// The speed box as the player can use it now: whether it can be edited (the title waits
// and shows it), whether it has the focus, and its place in the picture. The page opens a
// phone's number keyboard over it and keeps the screen awake while a round is played; the
// desktop has nothing to do.
void SpeedBoxState(bool editable, bool focused, const Rect& place);

// A step of the game (a title tick or a frame) ended. The page counts them (its tests hold
// what it shows against the Linux build's picture of the same step); the desktop does not.
void StepEnded();

// Whether SDL opens the gamepads: on the desktop it does; in the browser the page reads them
// itself (and tells the program, page_calls_web.cpp), so that no pad starts a round before
// the browser lets the sound play.
bool SdlOpensGamepads();

}  // namespace zanthor
