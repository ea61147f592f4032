// SDL's objects held by RAII: each goes with its owner.
#pragma once

#include <SDL.h>

#include <memory>

namespace zanthor {

struct SdlDelete {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
  void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
};
template <typename T>
using SdlPtr = std::unique_ptr<T, SdlDelete>;

}  // namespace zanthor
