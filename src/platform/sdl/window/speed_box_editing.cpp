/*
 * Type, Backspace and Delete change a string copy of the text, write it back with Set and store
 * the caret that matches. The selection is the whole text or nothing, so a deletion tries
 * TakeSelection first. The stored caret is read through Caret, which keeps it inside a text that
 * has become shorter.
 */
#include "platform/sdl/window/speed_box_editing.h"

#include <string>

namespace zanthor {

bool SpeedBoxEditing::TakeSelection(Text& text) {
  if (!selected(text)) return false;
  text.Set("");
  caret_ = 0;
  selected_ = false;
  return true;
}

// With the caret after "1.5", typing "2,7" gives "1.527": the comma turns into a point and is
// dropped as a second one. With "1.5" selected it gives "2.7".
bool SpeedBoxEditing::Type(Text& text, std::string_view typed) {
  const Text before = text;
  const bool was_selected = selected(text);
  std::string s(text.view());
  size_t at = Caret(text);
  bool replaced = false;
  for (char c : typed) {
    if (c == ',') c = '.';
    const bool digit = c >= '0' && c <= '9';
    const bool point = c == '.';
    if (!digit && !point) continue;
    // The first character that may go in replaces the selection.
    if (was_selected && !replaced) {
      s.clear();
      at = 0;
      replaced = true;
    }
    if ((point && s.find('.') != std::string::npos) || s.size() >= kMaxLength) continue;
    s.insert(at, 1, c);
    ++at;
  }
  // Input without a digit or point leaves the selection standing.
  if (replaced) selected_ = false;
  text.Set(s);
  caret_ = at;
  return !(before == text.view());
}

bool SpeedBoxEditing::Backspace(Text& text) {
  if (TakeSelection(text)) return true;
  const size_t at = Caret(text);
  if (at == 0) return false;
  std::string s(text.view());
  s.erase(at - 1, 1);
  text.Set(s);
  caret_ = at - 1;
  return true;
}

bool SpeedBoxEditing::Delete(Text& text) {
  if (TakeSelection(text)) return true;
  const size_t at = Caret(text);
  if (at >= text.size()) return false;
  std::string s(text.view());
  s.erase(at, 1);
  text.Set(s);
  caret_ = at;
  return true;
}

void SpeedBoxEditing::Left(const Text& text) {
  if (selected(text)) {
    caret_ = 0;
    selected_ = false;
    return;
  }
  const size_t at = Caret(text);
  caret_ = at > 0 ? at - 1 : 0;
}

void SpeedBoxEditing::Right(const Text& text) {
  if (selected(text)) {
    caret_ = text.size();
    selected_ = false;
    return;
  }
  caret_ = Clamp(text, Caret(text) + 1);
}

}  // namespace zanthor
