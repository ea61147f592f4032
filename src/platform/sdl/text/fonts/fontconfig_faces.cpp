// The faces of the game's fonts as the machine's fontconfig finds them for the game's own
// font names (Linux, and wherever fontconfig is at hand).
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/sdl/text/sdl_text.h"

namespace zanthor {
namespace {

// The game's Japanese names find the IPA faces; the window's own user-interface face is
// the Japanese system's proportional Gothic, so that the speed label's kanji show.
constexpr char kAliasRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>ＭＳ Ｐ明朝</family>
    <prefer><family>IPAPMincho</family><family>IPA P明朝</family></prefer>
  </alias>
  <alias binding="same">
    <family>ＭＳ Ｐゴシック</family>
    <prefer><family>IPAPGothic</family><family>IPA Pゴシック</family></prefer>
  </alias>
</fontconfig>
)";

bool LoadAliasRules(std::string& error) {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    if (!FcInit()) return;
    // Fontconfig's caches are the program's to the end; they are given back at exit.
    std::atexit(FcFini);
    FcConfig* config = FcConfigGetCurrent();
    ok = config && FcConfigParseAndLoadFromMemory(
                       config, reinterpret_cast<const FcChar8*>(kAliasRules), FcTrue);
  });
  if (!ok) error = "fontconfig cannot be set up";
  return ok;
}

// A font's weight on fontconfig's scale.
int FcWeightOf(int weight) {
  if (weight <= 300) return FC_WEIGHT_REGULAR;  // light faces are drawn as regular
  if (weight < 600) return FC_WEIGHT_REGULAR;
  if (weight < 700) return FC_WEIGHT_DEMIBOLD;
  return FC_WEIGHT_BOLD;
}

}  // namespace

bool FindFontFace(FontId font, FontFace& face, std::string& error) {
  if (!LoadAliasRules(error)) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) {
    error = "out of memory";
    return false;
  }
  const int weight = FcWeightOf(FontWeight(font));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(FontFamilyName(font)));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) {
    error = std::string("no font for \"") + FontFamilyName(font) + "\"";
    return false;
  }
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  int found_weight = FC_WEIGHT_REGULAR;
  const bool has_file = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch) family = nullptr;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &found_weight);
  // Fontconfig's own rules mark a face to be emboldened when the family has no bold one.
  FcBool embolden = FcFalse;
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  if (has_file) {
    face.file = reinterpret_cast<const char*>(file);
    face.family = family ? reinterpret_cast<const char*>(family) : "";
    face.index = index;
    face.pixel_size = FontPixelSize(font);
    // The window's own face shows its small digits in whole pixels, bright on black.
    face.crisp = font == FontId::WindowDefault;
    face.synthetic_bold =
        weight >= FC_WEIGHT_DEMIBOLD && (embolden || found_weight < FC_WEIGHT_DEMIBOLD);
  }
  FcPatternDestroy(match);
  if (!has_file) {
    error = std::string("no font file for \"") + FontFamilyName(font) + "\"";
    return false;
  }
  return true;
}

}  // namespace zanthor
