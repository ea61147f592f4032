// Editing the speed box on the title screen: a caret, digits and at most one decimal
// point, nine characters at most; Backspace, Delete, Home, End and the arrows inside the
// box. A comma is the decimal point as many players write it, and goes in as one. When the
// box takes the focus its whole text is selected, so that typing replaces it. The editor
// keeps only the caret and the selection, and works on the text it is handed.
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/base/text.h"

namespace zanthor {

class SpeedBoxEditing {
 public:
  static constexpr size_t kMaxLength = 9;

  // Takes the focus with the whole text selected and the caret at its end, or gives it up.
  void Focus(const Text& text) {
    focused_ = true;
    selected_ = text.size() > 0;
    caret_ = text.size();
  }
  void Blur() {
    focused_ = false;
    selected_ = false;
  }
  bool focused() const { return focused_; }
  // Whether the whole text is selected (typing replaces it).
  bool selected(const Text& text) const { return selected_ && text.size() > 0; }
  // The caret's position in bytes, within the text as it is now.
  size_t Caret(const Text& text) const { return caret_ < text.size() ? caret_ : text.size(); }
  void PlaceCaret(const Text& text, size_t position) {
    caret_ = Clamp(text, position);
    selected_ = false;
  }

  // Inserts what was typed at the caret (in place of the selection), character by
  // character; characters that would make the text anything but digits with at most one
  // point, or longer than nine, are left out. Each of these returns true when the text
  // changed.
  bool Type(Text& text, std::string_view typed);
  bool Backspace(Text& text);
  bool Delete(Text& text);

  // The caret's moves end the selection (an arrow puts the caret at its near end).
  void Home() {
    caret_ = 0;
    selected_ = false;
  }
  void End(const Text& text) {
    caret_ = text.size();
    selected_ = false;
  }
  void Left(const Text& text);
  void Right(const Text& text);

 private:
  size_t Clamp(const Text& text, size_t position) const {
    return position < text.size() ? position : text.size();
  }
  // Takes the selected text away; true when there was one.
  bool TakeSelection(Text& text);

  bool focused_ = false;
  bool selected_ = false;
  size_t caret_ = 0;
};

}  // namespace zanthor
