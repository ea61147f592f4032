// The controls' looks as a window is told them, standing in for the game's own: every control
// as the layout designs it, and the title's boxes shown over the playfield as the title shows
// them. For the tests of the window's picture and its text, which need no game.
#pragma once

#include <array>
#include <span>

#include "lib/window/layout.h"

namespace zanthor::test {

class ControlLooks {
 public:
  ControlLooks() {
    for (size_t i = 0; i < looks_.size(); ++i) {
      looks_[i].text = kLayout[i].initial_text;
      looks_[i].visible = kLayout[i].initially_visible;
      looks_[i].color = kLayout[i].color;
    }
  }
  // The title's three boxes over the playfield, two of them overlapping.
  void ShowTitle() {
    SetVisible(ControlId::ZANTHOR, true);
    SetText(ControlId::GETREADY, "PUSH [Ctrl] TO START");
    SetVisible(ControlId::GETREADY, true);
    SetText(ControlId::COMMENT, "EXTEND 10000PTS AND EVERY 40000PTS.");
    SetVisible(ControlId::COMMENT, true);
  }
  void SetText(ControlId id, const char* text) { looks_[static_cast<size_t>(id)].text = text; }
  void SetVisible(ControlId id, bool visible) { looks_[static_cast<size_t>(id)].visible = visible; }
  const ControlState& Control(ControlId id) const { return looks_[static_cast<size_t>(id)]; }
  std::span<const ControlState, kControlCount> Controls() const { return looks_; }

 private:
  std::array<ControlState, kControlCount> looks_{};
};

}  // namespace zanthor::test
