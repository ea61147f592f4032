// A small stereo reverb run at half the sample rate (its tail is dark anyway): four
// delay lines of their own lengths in one feedback loop, mixed into each other at every
// pass (an orthogonal 4 x 4 matrix) and darkened a little. The left output takes two of
// the lines, the right the other two.
//
// The shortest line is longer than a block's steps, so all that a block reads of the
// lines was written before it: it works four steps at a time, a line a register.
#pragma once

#include <cstdint>

#include "lib/sound_engine/synth/vector4.h"

namespace zanthor::synth {

class SharedReverb {
 public:
  static constexpr int kMaxSamples = 64;  // a block, at most

  void Clear() { *this = SharedReverb{}; }

  // Writes the reverb of `n` samples of `in` (n even, at most kMaxSamples, the same every
  // call) into `left` and `right`: one step for each pair of samples, the output halfway
  // between steps interpolated.
  void Process(const float* in, float* left, float* right, int n);

 private:
  static constexpr uint32_t kMask = 1023;
  static constexpr uint32_t kLength[4] = {557, 617, 691, 751};  // at 22050 Hz: 25 to 34 ms
  static constexpr float kFeedback = 0.89f;                     // about 1.8 s to fall 60 dB
  static constexpr float kDamping = 0.55f;

  // Four steps of a line's darkening from `last`, its state before them: what the steps
  // add up to, shifted along (as the offset blocker does), and the state's own share.
  static F4 Darken(F4 y, float last);

  alignas(16) float lines_[4][kMask + 1 + kMaxSamples / 2] = {};
  float damped_[4] = {};
  uint32_t at_ = 0;
  float last_l_ = 0, last_r_ = 0;
};

}  // namespace zanthor::synth
