// The faces of the game's fonts from the font files that come with the game, in the folder
// "fonts" beside the program (Windows, the browser: no fontconfig there, and the machine's
// own faces differ from one to the next). URW Bookman stands in for Bookman Old Style, the
// IPA faces for the Japanese ones.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/sdl/sdl_text.h"

namespace zanthor {
namespace {

struct FolderFace {
  const char* file;
  const char* family;
  bool synthetic_bold;  // asked bold, but the family has no bold face
};

FolderFace FaceFor(FontId font) {
  switch (font) {
    case FontId::Bookman10Semi:
    case FontId::Bookman27Semi:
      return {"URWBookman-Demi.otf", "URW Bookman", false};
    case FontId::Bookman10Light:
      return {"URWBookman-Light.otf", "URW Bookman", false};
    case FontId::Mincho11Bold:
      return {"ipamp.ttf", "IPAPMincho", true};
    case FontId::WindowDefault:
    case FontId::kCount:
      break;
  }
  return {"ipagp.ttf", "IPAPGothic", false};
}

// The game's font folder: "fonts" beside the program.
std::string FontFolder() {
  std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), SDL_free);
  return std::string(base ? base.get() : "") + "fonts/";
}

}  // namespace

bool FindFontFace(FontId font, FontFace& face, std::string& error) {
  static const std::string folder = FontFolder();
  const FolderFace found = FaceFor(font);
  const std::string file = folder + found.file;
  if (!IsRegularFile(file)) {
    error = std::string("no font file ") + file + " for \"" + FontFamilyName(font) + "\"";
    return false;
  }
  face.file = file;
  face.family = found.family;
  face.index = 0;
  face.pixel_size = FontPixelSize(font);
  face.crisp = font == FontId::WindowDefault;
  face.synthetic_bold = found.synthetic_bold;
  return true;
}

}  // namespace zanthor
