// The song's channel messages: notes handed to the voices, the controllers, program
// changes and pitch bend; and each channel's gains into the mix from its volume,
// expression, pan and reverb send.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lib/sound_engine/synth/engine.h"
#include "lib/sound_engine/synth/synth_math.h"

namespace zanthor::synth {

// Volume, pan, reverb send, program and bend range keep their values. The parameter number goes
// back to 127/127, so data entry changes nothing until 100 and 101 choose the bend range again.
void Engine::ResetControllers(int ch) {
  MidiChannel& c = channel[static_cast<size_t>(ch)];
  c.expression = 127;
  c.changed = true;
  c.modulation = 0;
  c.bend = 0;
  c.bend_value = 0;
  c.rpn_msb = c.rpn_lsb = 127;
  if (c.sustain) {
    c.sustain = false;
    ReleaseHeld(ch);
  }
}

void Engine::Controller(int ch, int number, int value) {
  MidiChannel& c = channel[static_cast<size_t>(ch)];
  const auto v = static_cast<uint8_t>(value);
  switch (number) {
    case 1:
      c.modulation = v;
      break;
    case 6:  // data entry: the bend range, when it is the parameter chosen
      if (c.rpn_msb == 0 && c.rpn_lsb == 0) {
        // Replaces the whole semitones and keeps the cents: a range of 2.5 with value 12 becomes
        // 12.5. The bend is then worked out again, so a wheel already off centre follows the new
        // range.
        c.bend_range = std::min<float>(v, 24) + std::fmod(c.bend_range, 1.0f);
        c.bend = c.bend_value / 8192.0f * c.bend_range;
      }
      break;
    case 38:
      if (c.rpn_msb == 0 && c.rpn_lsb == 0) {
        c.bend_range = std::floor(c.bend_range) + static_cast<float>(v) / 100.0f;
        c.bend = c.bend_value / 8192.0f * c.bend_range;
      }
      break;
    case 7:
      c.volume = v;
      c.changed = true;
      break;
    case 10:
      c.pan = v;
      c.changed = true;
      break;
    case 11:
      c.expression = v;
      c.changed = true;
      break;
    case 64: {
      const bool down = v >= 64;
      // Only the step from down to up releases held notes; a repeated value below 64 does nothing.
      if (c.sustain && !down) {
        c.sustain = false;
        ReleaseHeld(ch);
      }
      c.sustain = down;
      break;
    }
    case 91:
      c.reverb = v;
      c.changed = true;
      break;
    case 98:
    case 99:
      // Drops the choice of the bend range, or the data entry that follows would change it.
      c.rpn_msb = c.rpn_lsb = 127;
      break;  // NRPN: nothing of ours
    case 100:
      c.rpn_lsb = v;
      break;
    case 101:
      c.rpn_msb = v;
      break;
    case 120:
      AllNotesOff(ch, true);
      break;
    case 121:
      ResetControllers(ch);
      break;
    case 123:
    case 124:
    case 125:
    case 126:
    case 127:
      AllNotesOff(ch, false);
      break;
    default:
      break;
  }
}

void Engine::Dispatch(uint8_t status, uint8_t d1, uint8_t d2) {
  const int ch = status & 0x0F;
  MidiChannel& c = channel[static_cast<size_t>(ch)];
  switch (status & 0xF0) {
    case 0x80:
      NoteOff(ch, d1 & 0x7F);
      break;
    case 0x90:
      if ((d2 & 0x7F) == 0) {
        NoteOff(ch, d1 & 0x7F);
      } else {
        NoteOn(ch, d1 & 0x7F, d2 & 0x7F);
      }
      break;
    case 0xB0:
      Controller(ch, d1 & 0x7F, d2 & 0x7F);
      break;
    case 0xC0:
      c.program = d1 & 0x7F;
      break;
    case 0xE0:
      // Two 7-bit halves, the low one first: 0 and 64 make 8192, which gives 0, the centre. The
      // result runs from -8192 to 8191.
      c.bend_value = static_cast<int16_t>(((d2 & 0x7F) << 7 | (d1 & 0x7F)) - 8192);
      c.bend = c.bend_value / 8192.0f * c.bend_range;
      break;
    default:
      break;  // aftertouch and channel pressure change nothing here
  }
}

// Sets steps that take the gains to their targets in one block. The next call without a change
// puts them exactly there, whatever rounding left, and clears the steps, which would otherwise
// carry on past the targets.
void Engine::UpdateChannelGains(int ch, bool jump) {
  MidiChannel& c = channel[static_cast<size_t>(ch)];
  if (!c.changed) {  // the last glide has arrived: it stays there
    if (c.left_step != 0 || c.right_step != 0 || c.send_step != 0) {
      c.left = c.left_target;
      c.right = c.right_target;
      c.send = c.send_target;
      c.left_step = c.right_step = c.send_step = 0;
    }
    c.gliding = false;
    return;
  }
  c.changed = false;
  const float loud = curves.controller[c.volume] * curves.controller[c.expression];
  // Constant power across the field: 0 hard left, 64 the middle, 127 hard right.
  const float at = c.pan < 64 ? c.pan / 128.0f : 0.5f + (c.pan - 64) / 126.0f;
  // The added quarter turn makes the left side a cosine to the right's sine: at pan 64 `at` is 0.5
  // and each side gets about 0.707 of `loud`.
  const float left = loud * Sine01(Fraction(at * 0.25f + 0.25f));
  const float right = loud * Sine01(at * 0.25f);
  const float to_reverb = loud * static_cast<float>(c.reverb) / 127.0f;
  c.left_target = left;
  c.right_target = right;
  c.send_target = to_reverb;
  c.reach = std::max({left, right, to_reverb}) * kMasterGain;
  // With the gains already at their targets the steps below come out as zero, so the block is
  // mixed without a glide.
  if (jump) {
    c.left = left;
    c.right = right;
    c.send = to_reverb;
  }
  c.left_step = (left - c.left) / kBlock;
  c.right_step = (right - c.right) / kBlock;
  c.send_step = (to_reverb - c.send) / kBlock;
  c.gliding = true;
}

}  // namespace zanthor::synth
