// The game's text over SDL2_ttf, in the faces found for the game's own font names (see
// FindFontFace). Every glyph is rasterised once into its font's atlas; drawing a text afterwards
// only blends atlas pixels into the target and allocates nothing (a character seen for
// the first time is added to the atlas then). Needs no window, so headless screenshots
// use it too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/window/layout.h"
#include "lib/window/window_image.h"

namespace zanthor {

// The face chosen for one of the game's fonts.
struct FontFace {
  std::string family;  // the face's own family name
  std::string file;
  int index = 0;                // the face within the file
  int pixel_size = 0;           // fitted to the layout (see FontPainter::Create)
  bool synthetic_bold = false;  // asked bold, but the family has no bold face
  bool crisp = false;           // drawn in whole pixels, as the window's own face is on screen
};

// The family the game asks for, and the weight (100 to 900).
const char* FontFamilyName(FontId font);
int FontWeight(FontId font);

// Finds the face of one of the game's fonts where the game runs: through fontconfig (our
// alias rules loaded first; fonts/fontconfig_faces.cpp), or among the font files that come
// with the game, beside the program (fonts/bundled_faces.cpp). The build picks one.
bool FindFontFace(FontId font, FontFace& face, std::string& error);
// Finds it among the font files that come with the game, in `folder` (ending in a slash).
bool FindFontFaceIn(const std::string& folder, FontId font, FontFace& face, std::string& error);

class FontPainter : public TextPainter {
 public:
  // Opens all the game's fonts; null with the reason when a font cannot be opened.
  static std::unique_ptr<FontPainter> Create(std::string& error);
  // The same with the font files in `folder` (ending in a slash).
  static std::unique_ptr<FontPainter> CreateFromFolder(const std::string& folder,
                                                       std::string& error);
  ~FontPainter() override;
  FontPainter(const FontPainter&) = delete;
  FontPainter& operator=(const FontPainter&) = delete;

  void DrawText(Surface& target, int32_t x, int32_t y, int32_t w, int32_t h, FontId font,
                uint32_t color, Align align, std::string_view utf8) override;

  // Where DrawText puts the left edge of the character at byte `position` of `utf8`
  // (the end of the text for a position at or past it), in target coordinates.
  int32_t CaretX(int32_t x, int32_t w, FontId font, Align align, std::string_view utf8,
                 size_t position);
  // The height of a line of the font, in pixels.
  int32_t LineHeight(FontId font) const;

  const FontFace& Face(FontId font) const { return faces_[static_cast<size_t>(font)]; }

 private:
  struct Fonts;
  using FaceFinder = std::function<bool(FontId, FontFace&, std::string&)>;
  FontPainter();
  static std::unique_ptr<FontPainter> Open(const FaceFinder& find, std::string& error);

  std::array<FontFace, kFontCount> faces_;
  std::unique_ptr<Fonts> fonts_;
};

// The painter as the window image wants it.
std::unique_ptr<TextPainter> CreateTextPainter(std::string& error);

}  // namespace zanthor
