#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/window/surface_show.h"

namespace zanthor {

namespace {

// SDL's surface for a canvas holds its pixels as the canvas's ImageData wants their bytes
// (R, G, B, then an alpha to set), which the picture's pixels (0x00RRGGBB) are not: every
// frame would go through SDL's pixel-by-pixel conversion and then be copied whole into the
// canvas. The window's surface is ours instead, in the picture's own format, so that the
// picture is drawn straight into it, and what changed is turned into canvas bytes here.
struct Shown {
  SdlPtr<SDL_Surface> surface;   // the picture's format, the window's size
  std::vector<uint32_t> canvas;  // the same pixels as the canvas's bytes, opaque
};

Shown& TheShown() {
  static Shown shown;
  return shown;
}

// Puts the rectangles (x, y, w, h each, inside the picture) of the canvas's bytes into the
// canvas, each alone, through one ImageData over them (made again when the program's memory
// grew, which moves its buffer). The page hears of each picture shown (Module.onPictureShown)
// and may show the whole picture again at any time (Module.zanthorShowAll): the canvas's
// bytes are always what the canvas was last given, so whatever cleared the canvas (a new
// size, a lost context, a tab coming back) it shows the picture whole again at once.
// (JavaScript: not for clang-format.)
// clang-format off
EM_JS(void, PutRectangles, (const uint32_t* pixels, int width, int height, const int* rects,
                            int count), {
  const canvas = Module['canvas'];
  let shown = Module['zanthorShown'];
  if (!shown || shown.canvas !== canvas || shown.pixels !== pixels || shown.width !== width ||
      shown.height !== height) {
    shown = {canvas, buffer: null, pixels, width, height, context: canvas.getContext('2d'),
             image: null};
    Module['zanthorShown'] = shown;
    Module['zanthorShowAll'] = function () {
      const s = Module['zanthorShown'];
      if (s.buffer !== HEAPU8.buffer) {
        s.buffer = HEAPU8.buffer;
        s.image = new ImageData(new Uint8ClampedArray(s.buffer, s.pixels, s.width * s.height * 4),
                                s.width, s.height);
      }
      s.context.putImageData(s.image, 0, 0);
    };
  }
  if (shown.buffer !== HEAPU8.buffer) {
    shown.buffer = HEAPU8.buffer;
    shown.image = new ImageData(new Uint8ClampedArray(shown.buffer, pixels, width * height * 4),
                                width, height);
  }
  for (let i = 0; i < count; i++) {
    const at = (rects >> 2) + 4 * i;
    shown.context.putImageData(shown.image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2],
                               HEAP32[at + 3]);
  }
  if (Module['onPictureShown']) Module['onPictureShown'](shown.image);
});
// clang-format on

}  // namespace

SDL_Surface* WindowSurfaceOf(SDL_Window* window) {
  Shown& shown = TheShown();
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return nullptr;
  if (!shown.surface || shown.surface->w != w || shown.surface->h != h) {
    shown.surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
    if (!shown.surface) return nullptr;
    shown.canvas.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
  }
  return shown.surface.get();
}

int ShowWindowSurface(SDL_Window* /*window*/, const SDL_Rect* rects, int count) {
  Shown& shown = TheShown();
  SDL_Surface* surface = shown.surface.get();
  if (!surface) return -1;
  const int w = surface->w, h = surface->h;
  const SDL_Rect all{0, 0, w, h};
  if (count <= 0) {
    rects = &all;
    count = 1;
  }
  constexpr int kMostRects = 64;
  SDL_Rect clipped[kMostRects];
  int n = 0;
  for (int i = 0; i < count && n < kMostRects; ++i) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&rects[i], &all, &r)) continue;
    clipped[n++] = r;
    // 0x00RRGGBB to the bytes R, G, B, 255 (a whole-number loop the compiler makes vectors of).
    for (int y = r.y; y < r.y + r.h; ++y) {
      const uint32_t* from =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                            static_cast<ptrdiff_t>(y) * surface->pitch);
      uint32_t* to = shown.canvas.data() + static_cast<ptrdiff_t>(y) * w;
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint32_t v = from[x];
        to[x] = 0xFF000000u | (v & 0x0000FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
      }
    }
  }
  static_assert(sizeof(SDL_Rect) == 4 * sizeof(int));
  if (n > 0) PutRectangles(shown.canvas.data(), w, h, &clipped[0].x, n);
  // The page shows the canvas, and hears keys, only when it has its turn: it gets one at
  // every picture, as SDL's own update gives it.
  emscripten_sleep(0);
  return 0;
}

}  // namespace zanthor
