/*
 * Joins SDL's keyboard, typed text and clicks to the editor, and turns the editor's state into an
 * overlay to draw. Key handles Tab and the editing keys; characters come in separately through
 * Type, from the text input that Focus starts and Blur stops. The text belongs to the caller and
 * is passed in with each call that needs it. What is kept here is the editor, the painter and the
 * time the blinking counts from.
 */
#include "platform/sdl/window/speed_box.h"

#include <climits>

#include "lib/window/layout.h"

namespace zanthor {
namespace {

// The border while the box can be edited: the text's colour, dimmed; lit while focused.
uint32_t Dimmed(uint32_t color) {
  // Each 8-bit channel is scaled to two fifths by itself, so none spills into its neighbour:
  // 0xFF8000 gives 0x663300. Bits above the low 24 come out as zero.
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) out |= (((color >> shift) & 0xFF) * 2 / 5) << shift;
  return out;
}

}  // namespace

void SpeedBox::Focus(const Text& text, uint64_t now) {
  editor_.Focus(text);
  const ControlDesign& box = Design(ControlId::wait);
  const SDL_Rect area = window_.ToWindow({box.x, box.y, box.w, box.h});
  // The design gives the box in the picture's coordinates, while SDL wants the window's, hence
  // ToWindow above.
  SDL_SetTextInputRect(&area);
  SDL_StartTextInput();
  blink_from_ = now;
}

void SpeedBox::Blur() {
  editor_.Blur();
  SDL_StopTextInput();
}

bool SpeedBox::Key(const SDL_KeyboardEvent& key, Text& text, uint64_t now, bool& changed) {
  changed = false;
  const SDL_Keycode sym = key.keysym.sym;
  if (sym == SDLK_TAB) {
    // A held Tab is taken but does nothing, or its repeats would flip the focus back and forth.
    if (!key.repeat) editor_.focused() ? Blur() : Focus(text, now);
    return true;
  }
  if (!editor_.focused()) return false;
  switch (sym) {
    case SDLK_BACKSPACE:
      changed = editor_.Backspace(text);
      break;
    case SDLK_DELETE:
      changed = editor_.Delete(text);
      break;
    case SDLK_HOME:
      editor_.Home();
      break;
    case SDLK_END:
      editor_.End(text);
      break;
    case SDLK_LEFT:
      editor_.Left(text);
      break;
    case SDLK_RIGHT:
      editor_.Right(text);
      break;
    default:
      // Other keys, digits included, are not taken here: characters reach the text through Type.
      return false;
  }
  blink_from_ = now;  // the caret stays lit while it moves
  return true;
}

bool SpeedBox::Type(const char* typed, Text& text, uint64_t now) {
  if (!editor_.focused()) return false;
  blink_from_ = now;
  return editor_.Type(text, typed);
}

void SpeedBox::Click(int32_t x, int32_t y, const Text& text, uint64_t now) {
  const ControlDesign& box = Design(ControlId::wait);
  if (x < box.x || x >= box.x + box.w || y < box.y || y >= box.y + box.h) {
    if (editor_.focused()) Blur();
    return;
  }
  if (!editor_.focused()) {
    Focus(text, now);
    return;
  }
  // A click in the focused box puts the caret at the nearest gap between characters.
  if (!painter_) return;
  // Tries the gaps from 0 to size(), both ends included; on a tie the strict comparison keeps the
  // earlier one.
  size_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (size_t at = 0; at <= text.size(); ++at) {
    const int32_t cx = painter_->CaretX(box.x, box.w, box.font, box.align, text.view(), at);
    const int32_t distance = cx > x ? cx - x : x - cx;
    if (distance < best_distance) {
      best_distance = distance;
      best = at;
    }
  }
  editor_.PlaceCaret(text, best);
  blink_from_ = now;
}

bool SpeedBox::CaretLit(uint64_t now) const {
  return ((now - blink_from_) / (kBlinkNanos)) % 2 == 0;
}

uint64_t SpeedBox::UntilBlink(uint64_t now) const {
  // The result runs from 1 to kBlinkNanos, never 0: 600 ms after blink_from_ the caret is dark,
  // and 530 - 70 = 460 ms remain.
  return kBlinkNanos - (now - blink_from_) % kBlinkNanos;
}

Overlay SpeedBox::Look(const Text& text, bool editable, uint64_t now) const {
  Overlay o;
  if (!editable) return o;
  const ControlDesign& box = Design(ControlId::wait);
  o.place = {box.x, box.y, box.w, box.h};
  o.color = box.color;
  // The box's left edge lies off the window's; its border starts at the window's edge.
  o.border = {std::max<int32_t>(box.x, 0), box.y, box.w - std::max<int32_t>(-box.x, 0), box.h};
  o.border_color = editor_.focused() ? box.color : Dimmed(box.color);
  if (!editor_.focused()) return o;
  const int32_t line = painter_ ? painter_->LineHeight(box.font) : box.h - 4;
  const int32_t top = box.y + (box.h - line) / 2;
  // Selection and caret are never shown together. Without a painter the selection cannot be
  // measured, so the caret's branch runs, with a place near the box's right edge.
  if (editor_.selected(text) && painter_) {
    const int32_t x0 = painter_->CaretX(box.x, box.w, box.font, box.align, text.view(), 0);
    const int32_t x1 =
        painter_->CaretX(box.x, box.w, box.font, box.align, text.view(), text.size());
    o.selection = {x0, top, x1 - x0, line};
  } else if (CaretLit(now)) {
    const int32_t cx = painter_ ? painter_->CaretX(box.x, box.w, box.font, box.align, text.view(),
                                                   editor_.Caret(text))
                                : box.x + box.w - 2;
    o.caret = {cx, top, 1, line};
  }
  return o;
}

}  // namespace zanthor
