// The game's side of the window's controls: texts, visibility and explicit redraws.
#include <cmath>
#include <limits>

#include "game/vorx.h"

namespace zanthor {

void Vorx::SetVisible(ControlId id, bool visible) {
  ControlState& c = Control(id);
  const bool was = c.visible;
  c.visible = visible;
  // A hidden control leaves the screen at once; one made visible shows at its next redraw.
  if (was && !visible) platform_.ControlHidden(id);
}

void Vorx::Redraw(ControlId id) { platform_.RedrawControl(id, Control(id)); }

void Vorx::RedrawForm() { platform_.RedrawWindow(Controls()); }

double Vorx::ValueOf(ControlId id) const {
  double value = 0;
  if (!ParseNumber(TextOf(id).view(), value)) RuntimeError(RuntimeErrorKind::TypeMismatch);
  return value;
}

double Vorx::WaitValue() {
  double value = 0;
  const bool readable = ParseNumber(TextOf(ControlId::wait).view(), value) && value >= 0 &&
                        RoundHalfEven(value) <= std::numeric_limits<int32_t>::max();
  if (readable) {
    last_valid_wait_ = TextOf(ControlId::wait);
    return value;
  }
  // Not a usable delay: the last valid setting goes back into the box and is used.
  SetText(ControlId::wait, last_valid_wait_);
  Redraw(ControlId::wait);
  ParseNumber(last_valid_wait_.view(), value);
  return value;
}

}  // namespace zanthor
