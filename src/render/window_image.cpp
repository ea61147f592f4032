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

void WindowImage::Snapshot(ControlId id) {
  const ControlState& c = game_.Control(id);
  shown_[static_cast<size_t>(id)] = {c.text, c.visible, c.color};
}

void WindowImage::SnapshotAll() {
  for (int i = 0; i < kControlCount; ++i) Snapshot(static_cast<ControlId>(i));
}

void WindowImage::Hide(ControlId id) { shown_[static_cast<size_t>(id)].visible = false; }

void WindowImage::SetDisplay(const Surface& display) {
  if (display.width == display_.width && display.height == display_.height) {
    std::copy(display.pixels.begin(), display.pixels.end(), display_.pixels.begin());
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

const Surface& WindowImage::Compose() {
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
  return image_;
}

}  // namespace zanthor
