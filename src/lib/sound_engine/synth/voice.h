// One voice of the synthesizer: a note of a channel from its start to the end of its tail,
// with its oscillators' phases, its envelopes, its filter's state and the kernel that
// works its block (oscillators.h). A fixed pool of them lives in the engine (engine.h).
#pragma once

#include <cstdint>

#include "lib/sound_engine/instruments/tune_instruments.h"
#include "lib/sound_engine/synth/synth_math.h"
#include "lib/sound_engine/synth/vector4.h"

namespace zanthor::synth {

enum Stage : uint8_t { kAttack, kDecay, kRelease, kDone };

struct Voice {
  bool active = false;
  bool finishing = false;  // the last block faded it out: free at the next tick
  bool fading = false;     // cut off: fades out over the next block
  bool released = false;
  bool held = false;  // its note-off came while the sustain pedal was down
  bool drum = false;
  uint8_t channel = 0, note = 0, velocity = 0;
  uint32_t serial = 0;
  bool filtered = false;  // its sound goes through its filter (all but FM)
  bool low_pass = false;  // and that filter is a low pass
  const instruments::Patch* patch = nullptr;
  const instruments::Drum* kit = nullptr;
  // Works the voice's block: into `pre` what goes through the filter; what passes by it
  // goes at its level straight into `mix`, its channel's buffer.
  void (*render)(Voice&, float* mix) = nullptr;

  float p1 = 0, p2 = 0, pm = 0;
  float d1 = 0, d2 = 0, dm = 0, inv1 = 0, inv2 = 0;
  U4 noise = {1, 2, 3, 4};

  Stage stage = kDone;
  float level = 0;
  float attack_step = 1, k_decay = 0, k_release = 0;
  Stage f_stage = kDone;
  float f_level = 0, f_attack_step = 1, k_f_decay = 0;
  float gain = 0;
  float age = 0;  // seconds since the note began
  float lfo = 0;
  // What changes only with the note: the second oscillator's pitch against the first, the
  // filter's cutoff before its envelope; and the last pitch and envelope worked out, so
  // an unchanged one costs nothing.
  float ratio2 = 1, cutoff = 1000;
  float last_semis = 1e9f, last_f_level = -1;

  // The waveshaper's drive at the block's start, its step a sample, its fall a block.
  float drive = 0, drive_step = 0, k_drive = 1;

  // FM
  float index = 0, index_step = 0, k_index = 0;
  float tine = 0, tine_step = 0, k_tine = 0;
  // drums: the tone's level and pitch, the noise's level
  float tone = 0, tone_step = 0, k_tone = 0;
  float hiss = 0, hiss_step = 0, k_hiss = 0;
  float hz = 0, k_drop = 0;
  // the metallic bank's phases and steps a sample, in 2^32ths of a cycle
  uint32_t metal_p[6] = {}, metal_d[6] = {};

  // The level through the block (from `amp`, `amp_step` a sample), and the filter: a
  // state-variable filter in trapezoidal form, its two states and its step written out
  // as the sums that take the states and the input to the next states and the output.
  float amp = 0, amp_step = 0;
  float ic1 = 0, ic2 = 0;
  float m11 = 0, b1 = 0, b2 = 0, c1 = 0, c2 = 0, c0 = 0;
  alignas(16) float pre[kBlock] = {};
};

// Whether a part of a voice (a drum's tone or noise) still sounds or is on its way.
inline bool Sounding(float level, float step) {
  return level != 0 || step != 0;
}

}  // namespace zanthor::synth
