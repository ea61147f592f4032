// The window as the player sees it, composed on a 640 x 480 pixel buffer: the black
// window, the labels of the panel, the playfield as last presented, and the text boxes
// over it. Each control shows its look as it was at its last redraw; a hidden control
// leaves at once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/surface.h"
#include "render/layout.h"

namespace zanthor {

class Vorx;

// Draws text into a pixel buffer; the platform supplies the fonts.
class TextPainter {
 public:
  virtual ~TextPainter() = default;
  // Draws `utf8` in `font` and `color` inside the box (x, y, w, h) of `target`, aligned
  // horizontally as asked and centred vertically, clipped to the box and the target.
  virtual void DrawText(Surface& target, int32_t x, int32_t y, int32_t w, int32_t h, FontId font,
                        uint32_t color, Align align, std::string_view utf8) = 0;
};

class WindowImage {
 public:
  explicit WindowImage(const Vorx& game);

  void SetPainter(TextPainter* painter);

  // The control's current look shows from now on; true when that changed what shows.
  bool Snapshot(ControlId id);
  bool SnapshotAll();
  // The control leaves the screen at once.
  void Hide(ControlId id);
  // The playfield as presented.
  void SetDisplay(const Surface& display);
  // A caret in the speed box (position in bytes of its text), or none.
  void SetCaret(int32_t position, bool shown);

  // Composes the whole window. When only the playfield changed since the last time,
  // only the playfield and the boxes over it are drawn again.
  const Surface& Compose();
  const Surface& image() const { return image_; }

 private:
  struct Shown {
    Text text;
    bool visible = false;
    uint32_t color = 0;
  };
  void DrawControl(ControlId id);

  const Vorx& game_;
  TextPainter* painter_ = nullptr;
  std::array<Shown, kControlCount> shown_{};
  Surface display_;
  Surface image_;
  int32_t caret_ = -1;
  bool composed_ = false;         // image_ shows shown_ as it is now
  bool display_changed_ = false;  // but not yet display_
};

}  // namespace zanthor
