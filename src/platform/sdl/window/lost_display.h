// The window's display connection lost under the game (the X server ended or was killed, the
// network to it cut). Xlib would print its own text and end the program there and then, with
// nothing saved. The window watches for it instead: where libX11 lets a program go on
// without its connection (XSetIOErrorExitHandler, libX11 1.7 and later) the loss asks the
// game to end as the close button does (end_request.h), and Xlib's calls on the lost
// connection do nothing from then on; an older libX11 cannot go on, and the program ends at
// once with one line that says the record is as last saved.
#pragma once

#include <SDL.h>

namespace zanthor {

// Watches the window's display (X11 only; other window systems are left as they are).
void WatchForLostDisplay(SDL_Window* window);

}  // namespace zanthor
