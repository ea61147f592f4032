// The window's fixed layout: every label and text box with its place, colours, font,
// alignment, initial text and initial visibility. The game changes only texts,
// visibility and the prompt's colour; the window shows a control's look as it was at
// its last redraw.
#pragma once

#include <array>
#include <cstdint>

#include "lib/base/text.h"
#include "lib/surfaces/playfield_size.h"

namespace zanthor {

enum class ControlId : uint8_t {
  SCORElab1,  // "HIGH"
  HighSc,
  SCORElab0,  // "SCORE"
  Score,
  POINTdisp,
  Spd,
  wait,
  SCORElab2,  // "SHIP"
  Mshp,
  Label1,  // "ROUND"
  ROUND,
  Label2,  // "ver1.1"
  ZANTHOR,
  GETREADY,
  COMMENT,
  kCount,
};
constexpr int kControlCount = static_cast<int>(ControlId::kCount);

enum class FontId : uint8_t {
  WindowDefault,  // the ordinary user-interface face; must show Japanese
  Bookman10Semi,  // "Bookman Old Style" 9.75 pt, weight 600
  Bookman10Light, // "Bookman Old Style" 9.75 pt, weight 300
  Bookman27Semi,  // "Bookman Old Style" 27 pt, weight 600
  Mincho11Bold,   // "ＭＳ Ｐ明朝" 11.25 pt, weight 700
  kCount,
};
constexpr int kFontCount = static_cast<int>(FontId::kCount);

enum class Align : uint8_t { Left, Right, Center };

// The fixed design of a control.
struct ControlDesign {
  const char* name;
  bool is_label;
  int16_t x, y, w, h;
  uint32_t color;       // 0x00RRGGBB
  bool has_background;  // false: the window's black shows through
  uint32_t background;
  FontId font;
  Align align;
  const char* initial_text;  // UTF-8
  bool initially_visible;
};

// What can change while the game runs.
struct ControlState {
  Text text;
  bool visible = false;
  uint32_t color = 0;
};

extern const std::array<ControlDesign, kControlCount> kLayout;

const ControlDesign& Design(ControlId id);

// The playfield's place in the window. 640 x 480 is the window's outer size, its frame
// included: what a window shows inside its frame is the content, the panel and the
// playfield, 626 x 448.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kDisplayLeft = 50;
constexpr int kDisplayTop = 0;
constexpr int kContentWidth = kDisplayLeft + kPlayfieldWidth;
constexpr int kContentHeight = kDisplayTop + kPlayfieldHeight;

// Point sizes at 96 dots per inch.
int FontPixelSize(FontId font);

}  // namespace zanthor
