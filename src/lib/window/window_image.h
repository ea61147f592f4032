// The window as the player sees it, 640 x 480 pixels: the black window, the labels of the
// panel, the playfield as last presented, and the text boxes over it. Each control shows
// its look as it was at its last redraw; a hidden control leaves at once.
//
// The image keeps the window without its playfield (black, labels, boxes) composed in a
// cache, and brings a picture kept elsewhere up to date from it: a locked texture, the
// window's own surface, or its own buffer for headless screenshots. A frame in which only
// the playfield changed costs a copy of the cells the game drew or erased, straight from
// the game's display, and the few boxes over them; a changed control costs its own place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/base/rect.h"
#include "lib/surfaces/playfield_changes.h"
#include "lib/surfaces/surface.h"
#include "lib/window/layout.h"

namespace zanthor {

// A picture of the window's size kept somewhere else: pixel (x, y) at pixels[y * pitch + x],
// 0x00RRGGBB. The image writes only inside the rectangle its update names, and reads back
// only the playfield pixels it wrote there before.
struct PixelView {
  uint32_t* pixels = nullptr;
  ptrdiff_t pitch = 0;  // in pixels
  uint32_t* Row(int32_t y) const { return pixels + y * pitch; }
};

// Draws text into a pixel buffer; the platform supplies the fonts.
class TextPainter {
 public:
  virtual ~TextPainter() = default;
  // Draws `utf8` in `font` and `color` inside the box (x, y, w, h) of `target`, aligned
  // horizontally as asked and centred vertically, clipped to the box and the target.
  virtual void DrawText(Surface& target, int32_t x, int32_t y, int32_t w, int32_t h, FontId font,
                        uint32_t color, Align align, std::string_view utf8) = 0;
};

// True when every text box that reaches into the playfield paints the whole of its place
// (a background of its own): then no pixel of the cache depends on the playfield under it,
// which is what lets the image keep the window without its playfield.
bool BoxesOverPlayfieldAreOpaque(std::span<const ControlDesign> layout);

class WindowImage {
 public:
  WindowImage();

  void SetPainter(TextPainter* painter);
  // A picture that holds only this part of the window (the window's content): nothing is
  // written outside it. The whole window unless said.
  void SetBounds(const Rect& bounds) { bounds_ = bounds; }

  // The control's look as given shows from now on; true when that changed what shows.
  bool Snapshot(ControlId id, const ControlState& control);
  bool SnapshotAll(std::span<const ControlState, kControlCount> controls);
  // The control leaves the screen at once.
  void Hide(ControlId id);

  // --- a picture kept elsewhere ---------------------------------------------------------
  // The place of `id` on the picture was drawn over (a caret): the next update paints it.
  void Damage(ControlId id);
  // The picture lost what it showed (a new window surface): the next update paints it all,
  // the playfield as presented then or, without a present, as `latest` is at that moment.
  void Repaint();
  // What the next update will write: the places of the changed controls, the playfield's
  // changed cells (all of it without `changed`) and the boxes over them when a display is
  // presented, everything after Repaint.
  Rect Changes(bool presenting, const PlayfieldChanges* changed = nullptr) const;
  // The same but for the changed cells themselves (which `changed`, when it stands, holds).
  Rect ChangesBesideCells(bool presenting, const PlayfieldChanges* changed = nullptr) const;
  // Brings `target` up to date: `presented` is the playfield presented now (read here, not
  // kept), null when none was; `changed` marks where it differs from the one presented
  // before (null: anywhere). Writes only inside Changes(presented != null, changed) and
  // returns it. `latest` stands in for the playfield when the whole picture is painted
  // without a present.
  // With `besides_cells`, also says what it wrote apart from the changed cells themselves
  // (the boxes over them and the panel), and whether it wrote those cells one by one (else
  // the whole playfield, which `besides_cells` then holds).
  Rect Update(PixelView target, const Surface* presented, const Surface& latest,
                    const PlayfieldChanges* changed = nullptr,
                    Rect* besides_cells = nullptr, bool* by_cells = nullptr);
  // The picture as the last update left it on `target`, without anything drawn over it since.
  void CopyShown(PixelView target, Surface& out);

  // --- the image's own picture (headless screenshots) -----------------------------------
  // The playfield as presented (copied: the game goes on drawing into its display).
  void SetDisplay(const Surface& display);
  // Brings the image's own picture up to date and returns it.
  const Surface& Compose();

 private:
  struct Shown {
    Text text;
    bool visible = false;
    uint32_t color = 0;
  };
  void DrawControl(ControlId id);
  void ComposeCache();
  uint32_t Cover() const;  // the boxes over the playfield that show now
  bool Covered(uint32_t cover, int32_t x, int32_t y) const;
  const PlayfieldChanges* Effective(const PlayfieldChanges* changed) const;
  // The boxes over the playfield that show now and lie on the changed part of a present,
  // or changed themselves.
  uint32_t CoverTouched(uint32_t cover, const PlayfieldChanges* changed) const;
  void PresentPlayfield(PixelView target, const Surface& display, uint32_t cover,
                        const PlayfieldChanges* changed);
  void PaintPanel(PixelView target, const Rect& r);
  void PaintPlaces(PixelView target, const Surface& latest, uint32_t cover);

  TextPainter* painter_ = nullptr;
  Rect bounds_{0, 0, kWindowWidth, kWindowHeight};
  std::array<Shown, kControlCount> shown_{};
  Surface cache_;            // the window without its playfield
  bool cache_ready_ = false;  // cache_ shows shown_ as it is now
  Surface under_;            // playfield-sized: the presented playfield under the boxes
  uint32_t pending_ = 0;     // controls whose place the next update paints
  bool repaint_ = true;      // the next update paints everything
  uint32_t on_target_ = 0;   // the boxes over the playfield that the picture shows

  Surface display_;  // the image's own picture and its playfield as presented
  Surface image_;
  bool display_changed_ = false;
};

}  // namespace zanthor
