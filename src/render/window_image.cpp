#include "render/window_image.h"

#include <algorithm>

#include "game/vorx.h"
#include "platform/raster.h"

namespace zanthor {

WindowImage::WindowImage(const Vorx& game) : game_(game) {
  image_.Resize(kWindowWidth, kWindowHeight);
  display_.Resize(kPlayfieldWidth, kPlayfieldHeight);
  for (int i = 0; i < kControlCount; ++i) {
    const ControlDesign& d = kLayout[static_cast<size_t>(i)];
    shown_[static_cast<size_t>(i)] = {Text(d.initial_text), d.initially_visible, d.color};
  }
}

bool WindowImage::Snapshot(ControlId id) {
  const ControlState& c = game_.Control(id);
  Shown& s = shown_[static_cast<size_t>(id)];
  const bool changed =
      s.visible != c.visible || (c.visible && (s.color != c.color || !(s.text == c.text.view())));
  s = {c.text, c.visible, c.color};
  if (changed) composed_ = false;
  return changed;
}

bool WindowImage::SnapshotAll() {
  bool changed = false;
  for (int i = 0; i < kControlCount; ++i) changed |= Snapshot(static_cast<ControlId>(i));
  return changed;
}

void WindowImage::Hide(ControlId id) {
  Shown& s = shown_[static_cast<size_t>(id)];
  if (s.visible) composed_ = false;
  s.visible = false;
}

void WindowImage::SetDisplay(const Surface& display) {
  if (display.width == display_.width && display.height == display_.height) {
    std::copy(display.pixels.begin(), display.pixels.end(), display_.pixels.begin());
    display_changed_ = true;
  }
}

void WindowImage::SetCaret(int32_t position, bool shown) { caret_ = shown ? position : -1; }

void WindowImage::DrawControl(ControlId id) {
  const ControlDesign& d = Design(id);
  const Shown& s = shown_[static_cast<size_t>(id)];
  if (!s.visible) return;
  if (d.has_background) {
    for (int32_t y = std::max<int32_t>(0, d.y); y < std::min<int32_t>(kWindowHeight, d.y + d.h); ++y) {
      uint32_t* row = image_.Row(y);
      for (int32_t x = std::max<int32_t>(0, d.x); x < std::min<int32_t>(kWindowWidth, d.x + d.w); ++x) {
        row[x] = d.background;
      }
    }
  }
  if (painter_) painter_->DrawText(image_, d.x, d.y, d.w, d.h, d.font, s.color, d.align, s.text.view());
}

namespace {

// A text box that lies over the playfield, with a background of its own: drawing it again
// over a fresh copy of the playfield gives what drawing everything would.
bool OverPlayfield(const ControlDesign& d) {
  return !d.is_label && d.has_background && d.x < kDisplayLeft + kPlayfieldWidth &&
         d.x + d.w > kDisplayLeft && d.y < kDisplayTop + kPlayfieldHeight &&
         d.y + d.h > kDisplayTop;
}

bool Overlap(const ControlDesign& a, const ControlDesign& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The short way of composing holds when every other box keeps out of the playfield and
// out of the boxes that are drawn again (labels lie behind the playfield anyway).
bool ShortWayHolds() {
  static const bool holds = [] {
    const ControlDesign playfield{"", false, kDisplayLeft, kDisplayTop, kPlayfieldWidth,
                                  kPlayfieldHeight, 0, false, 0, FontId::WindowDefault,
                                  Align::Left, "", false};
    for (const ControlDesign& d : kLayout) {
      if (d.is_label || OverPlayfield(d)) continue;
      if (Overlap(d, playfield)) return false;
      for (const ControlDesign& over : kLayout) {
        if (OverPlayfield(over) && Overlap(d, over)) return false;
      }
    }
    return true;
  }();
  return holds;
}

}  // namespace

void WindowImage::SetPainter(TextPainter* painter) {
  painter_ = painter;
  composed_ = false;
}

const Surface& WindowImage::Compose() {
  if (composed_) {
    if (display_changed_) {
      // Only the playfield changed: it covers the labels, and the boxes lie over it.
      BitBlt(image_, kDisplayLeft, kDisplayTop, kPlayfieldWidth, kPlayfieldHeight, display_, 0,
             0, RasterOp::SrcCopy);
      for (int i = 0; i < kControlCount; ++i) {
        const ControlDesign& d = kLayout[static_cast<size_t>(i)];
        if (OverPlayfield(d)) DrawControl(static_cast<ControlId>(i));
      }
      display_changed_ = false;
    }
    return image_;
  }
  std::fill(image_.pixels.begin(), image_.pixels.end(), kBlack);
  // Labels lie on the window's own background, behind the playfield.
  for (int i = 0; i < kControlCount; ++i) {
    if (kLayout[static_cast<size_t>(i)].is_label) DrawControl(static_cast<ControlId>(i));
  }
  BitBlt(image_, kDisplayLeft, kDisplayTop, kPlayfieldWidth, kPlayfieldHeight, display_, 0, 0,
         RasterOp::SrcCopy);
  for (int i = 0; i < kControlCount; ++i) {
    if (!kLayout[static_cast<size_t>(i)].is_label) DrawControl(static_cast<ControlId>(i));
  }
  composed_ = ShortWayHolds();
  display_changed_ = false;
  return image_;
}

}  // namespace zanthor
