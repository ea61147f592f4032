// The faces of the game's fonts from the font files that come with the game. URW Bookman
// stands in for Bookman Old Style, and the IPA faces for the Japanese ones, cut down to
// what the game shows under names of their own (tools/fonts/subset_font.py); the whole IPA
// files are taken instead when they are in the folder.
#include <array>
#include <string>

#include "platform/sdl/text/sdl_text.h"
#include "platform/system/files.h"

namespace zanthor {
namespace {

struct FolderFace {
  std::array<const char*, 2> files;  // the first one found is taken (null: none)
  const char* family;
  bool synthetic_bold;  // asked bold, but the family has no bold face
};

FolderFace FaceFor(FontId font) {
  switch (font) {
    case FontId::Bookman10Semi:
    case FontId::Bookman27Semi:
      return {{"URWBookman-Demi.otf", nullptr}, "URW Bookman", false};
    case FontId::Bookman10Light:
      return {{"URWBookman-Light.otf", nullptr}, "URW Bookman", false};
    case FontId::Mincho11Bold:
      return {{"ipamp.ttf", "zanthor-pmincho.ttf"}, "ZanthorPMincho", true};
    case FontId::WindowDefault:
    case FontId::kCount:
      break;
  }
  return {{"ipagp.ttf", "zanthor-pgothic.ttf"}, "ZanthorPGothic", false};
}

}  // namespace

bool FindFontFaceIn(const std::string& folder, FontId font, FontFace& face, std::string& error) {
  const FolderFace found = FaceFor(font);
  for (const char* name : found.files) {
    if (!name) break;
    const std::string file = folder + name;
    if (!IsRegularFile(file)) continue;
    face.file = file;
    face.family = found.family;
    face.index = 0;
    face.pixel_size = FontPixelSize(font);
    face.crisp = font == FontId::WindowDefault;
    face.synthetic_bold = found.synthetic_bold;
    return true;
  }
  error = std::string("no font file ") + folder +
          (found.files[1] ? found.files[1] : found.files[0]) + " for \"" + FontFamilyName(font) +
          "\"";
  return false;
}

}  // namespace zanthor
