// Where there is no fontconfig (Windows, the browser), the game's fonts are the files that
// come with it, in the folder "fonts" beside the program.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/text/sdl_text.h"

namespace zanthor {

bool FindFontFace(FontId font, FontFace& face, std::string& error) {
  static const std::string folder = [] {
    std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), SDL_free);
    return std::string(base ? base.get() : "") + "fonts/";
  }();
  return FindFontFaceIn(folder, font, face, error);
}

}  // namespace zanthor
