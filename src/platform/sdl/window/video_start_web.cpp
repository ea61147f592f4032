#include <SDL.h>

#include "platform/sdl/window/video_start.h"

namespace zanthor {

void PrepareWindowSystem() {
  // The picture goes into the canvas with the 2D canvas's putImageData, 626 x 448 pixels a
  // frame, and the browser enlarges it: WebGL would gain nothing, and it is not to be had
  // everywhere (no GPU, a blocked driver, a headless browser). The user's hint still decides.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
}

}  // namespace zanthor
