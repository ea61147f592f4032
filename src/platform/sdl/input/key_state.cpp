/*
 * Merges every source's mask into one answer per key; SetHeld fills a latch shared by all sources,
 * and Query empties it.
 */
#include "platform/sdl/input/key_state.h"

namespace zanthor {

void KeyState::SetHeld(int source, uint8_t keys) {
  if (source < 0 || source >= kSourceCount) return;
  uint8_t& held = held_[static_cast<size_t>(source)];
  // Needs the old mask, so it precedes the overwrite: going from 1 to 3 latches only 2.
  latched_ |= static_cast<uint8_t>(keys & ~held);
  held = keys;
}

uint8_t KeyState::Held() const {
  uint8_t all = 0;
  for (uint8_t keys : held_) all |= keys;
  return all;
}

bool KeyState::Query(uint8_t key) {
  const bool down = Peek(key);
  latched_ &= static_cast<uint8_t>(~key);
  return down;
}

uint8_t PadKeys(const PadControls& pad) {
  uint8_t keys = 0;
  // A stick at exactly 12000 is still centred; d-pad and stick can set opposite arrows together.
  if (pad.dpad_left || pad.stick_x < -kStickDeadZone) keys |= kKeyLeft;
  if (pad.dpad_right || pad.stick_x > kStickDeadZone) keys |= kKeyRight;
  if (pad.dpad_up || pad.stick_y < -kStickDeadZone) keys |= kKeyUp;
  if (pad.dpad_down || pad.stick_y > kStickDeadZone) keys |= kKeyDown;
  if (pad.a || pad.b || pad.x || pad.y) keys |= kKeyCtrl;
  if (pad.back && pad.start) keys |= kKeyEsc;
  return keys;
}

}  // namespace zanthor
