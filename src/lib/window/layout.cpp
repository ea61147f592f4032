/*
 * Holds the table of controls and looks things up in it. Design uses a ControlId directly as the
 * index, so the rows and the enumeration must change together: a row moved alone gives another
 * control its place, text and font, and still compiles. FontPixelSize gives the pixel height that
 * belongs to a FontId.
 */
#include "lib/window/layout.h"

namespace zanthor {

constexpr uint32_t kWhiteText = 0xFFFFFF;
constexpr uint32_t kPaleYellow = 0xFFFFC0;
constexpr uint32_t kPaleCyan = 0xC0FFFF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kLavender = 0xC0C0FF;
// A box with a background paints its whole place in it. Rows without one carry 0 as well, so
// has_background decides and not the value.
constexpr uint32_t kBlackBg = 0x000000;

// Declared in the order of ControlId.
const std::array<ControlDesign, kControlCount> kLayout = {{
    {"SCORElab(1)", true, 2, 8, 57, 17, kWhiteText, false, 0, FontId::Bookman10Semi, Align::Left,
     "HIGH", true},
    {"HighSc", false, 0, 24, 49, 18, kWhiteText, true, kBlackBg, FontId::WindowDefault,
     Align::Right, "Text1", true},
    {"SCORElab(0)", true, 2, 72, 57, 17, kPaleYellow, false, 0, FontId::Bookman10Semi,
     Align::Left, "SCORE", true},
    {"Score", false, -8, 88, 57, 18, kPaleYellow, true, kBlackBg, FontId::WindowDefault,
     Align::Right, "Text2", true},
    {"POINTdisp", false, 0, 112, 49, 25, kGreen, true, kBlackBg, FontId::Bookman10Light,
     Align::Right, "Text1", false},
    {"Spd", true, 2, 144, 57, 25, kWhiteText, false, 0, FontId::WindowDefault, Align::Left,
     "\xE9\x80\x9F\xE5\xBA\xA6(WAIT)", true},  // 速度(WAIT)
    {"wait", false, 0, 168, 57, 18, kPaleCyan, true, kBlackBg, FontId::WindowDefault,
     Align::Right, "Text1", true},
    {"SCORElab(2)", true, 2, 240, 57, 17, kPaleYellow, false, 0, FontId::Bookman10Semi,
     Align::Left, "SHIP", true},
    {"Mshp", false, 16, 256, 33, 17, kPaleYellow, true, kBlackBg, FontId::Bookman10Semi,
     Align::Right, "Text1", true},
    {"Label1", true, 2, 280, 57, 17, kPaleYellow, false, 0, FontId::Bookman10Semi, Align::Left,
     "ROUND", true},
    {"ROUND", false, 16, 296, 33, 18, kPaleYellow, true, kBlackBg, FontId::Bookman10Semi,
     Align::Right, "Text2", true},
    {"Label2", true, 0, 320, 49, 17, kPaleYellow, true, kBlackBg, FontId::WindowDefault,
     Align::Left, "ver1.1", true},
    {"ZANTHOR", false, 88, 64, 409, 57, kLavender, true, kBlackBg, FontId::Bookman27Semi,
     Align::Center, "ZANTHOR", false},
    {"GETREADY", false, 168, 120, 241, 16, kPaleYellow, true, kBlackBg, FontId::Mincho11Bold,
     Align::Center, "Text1", false},
    {"COMMENT", false, 40, 144, 497, 16, kPaleYellow, true, kBlackBg, FontId::Mincho11Bold,
     Align::Center, "Text1", false},
}};

// The id must be below ControlId::kCount, since it indexes the table as it stands.
const ControlDesign& Design(ControlId id) { return kLayout[static_cast<size_t>(id)]; }

// A point is 1/72 inch, so pixels are points * 96 / 72: 9.75 pt gives 13 and 27 pt gives 36.
int FontPixelSize(FontId font) {
  switch (font) {
    case FontId::WindowDefault:
      return 12;  // 9 pt, the usual user-interface size
    case FontId::Bookman10Semi:
    case FontId::Bookman10Light:
      return 13;  // 9.75 pt
    case FontId::Bookman27Semi:
      return 36;  // 27 pt
    case FontId::Mincho11Bold:
      return 15;  // 11.25 pt
    // Named so that the switch covers every enumerator and a compiler can warn when a font is
    // added without a size.
    case FontId::kCount:
      break;
  }
  return 13;
}

}  // namespace zanthor
