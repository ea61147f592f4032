// Editing the speed box on the title screen: a caret, digits and at most one decimal
// point, nine characters at most; Backspace, Delete, Home, End and the arrows inside the
// box. The text itself stays the game's (the box's text); the editor keeps only the
// caret and works on the text it is handed.
#pragma once

#include <cstddef>
#include <string_view>

#include "game/text.h"

namespace zanthor {

class WaitEditor {
 public:
  static constexpr size_t kMaxLength = 9;

  // Takes the focus with the caret at the end of the text, or gives it up.
  void Focus(const Text& text) {
    focused_ = true;
    caret_ = text.size();
  }
  void Blur() { focused_ = false; }
  bool focused() const { return focused_; }
  // The caret's position in bytes, within the text as it is now.
  size_t Caret(const Text& text) const { return caret_ < text.size() ? caret_ : text.size(); }
  void PlaceCaret(const Text& text, size_t position) { caret_ = Clamp(text, position); }

  // Inserts what was typed at the caret, character by character; characters that would
  // make the text anything but digits with at most one point, or longer than nine, are
  // left out. Each of these returns true when the text changed.
  bool Type(Text& text, std::string_view typed);
  bool Backspace(Text& text);
  bool Delete(Text& text);

  void Home() { caret_ = 0; }
  void End(const Text& text) { caret_ = text.size(); }
  void Left(const Text& text);
  void Right(const Text& text);

 private:
  size_t Clamp(const Text& text, size_t position) const {
    return position < text.size() ? position : text.size();
  }

  bool focused_ = false;
  size_t caret_ = 0;
};

}  // namespace zanthor
