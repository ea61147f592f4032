/*
 * Edits a copy of the game's text at the caret and sets it back only when it changed. The edits
 * and arrows start from Caret(), which brings a caret left past the end of a shortened text back
 * to that end.
 */
#include "platform/sdl/wait_editor.h"

#include <string>

namespace zanthor {

bool WaitEditor::Type(Text& text, std::string_view typed) {
  std::string s(text.view());
  size_t at = Caret(text);
  bool changed = false;
  for (char c : typed) {
    const bool digit = c >= '0' && c <= '9';
    // The search sees what this call has already inserted: "1.2.5" typed into an empty box gives
    // "1.25".
    const bool point = c == '.' && s.find('.') == std::string::npos;
    if ((!digit && !point) || s.size() >= kMaxLength) continue;
    s.insert(at, 1, c);
    ++at;
    changed = true;
  }
  if (changed) text.Set(s);
  caret_ = at;
  return changed;
}

bool WaitEditor::Backspace(Text& text) {
  const size_t at = Caret(text);
  if (at == 0) return false;
  std::string s(text.view());
  s.erase(at - 1, 1);
  text.Set(s);
  caret_ = at - 1;
  return true;
}

bool WaitEditor::Delete(Text& text) {
  const size_t at = Caret(text);
  if (at >= text.size()) return false;
  std::string s(text.view());
  s.erase(at, 1);
  text.Set(s);
  caret_ = at;
  return true;
}

void WaitEditor::Left(const Text& text) {
  const size_t at = Caret(text);
  caret_ = at > 0 ? at - 1 : 0;
}

void WaitEditor::Right(const Text& text) {
  caret_ = Clamp(text, Caret(text) + 1);
}

}  // namespace zanthor
