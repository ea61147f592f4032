// The voices' filters: a resonant state-variable filter a voice (low, band or high pass),
// its coefficients set at the voice's control step, and the filtering of a block, four
// voices side by side (a voice a lane of the vectors) and several groups of four at once.
#pragma once

#include <algorithm>

#include "lib/sound_engine/instruments/tune_instruments.h"
#include "lib/sound_engine/synth/synth_math.h"
#include "lib/sound_engine/synth/vector4.h"
#include "lib/sound_engine/synth/voice.h"

namespace zanthor::synth {

inline constexpr int kLanes = 4;  // voices filtered side by side

// tan(x) for the filter's warping, from a rational fit; close enough up to x = 1.4.
inline float WarpedTan(float x) {
  const float x2 = x * x;
  return x * (15 - x2) / (15 - 6 * x2);
}

// The filter's step at `hz`: with a1, a2, a3 the trapezoidal state-variable filter's
// coefficients, one sample is
//   v3 = x - ic2,  v1 = a1 ic1 + a2 v3,  v2 = ic2 + a2 ic1 + a3 v3,
//   ic1' = 2 v1 - ic1,  ic2' = 2 v2 - ic2,
// and the output takes the input, the band (v1) and the low pass (v2) by the mode's
// weights: low pass (0, 0, 1), band pass (0, 1, 0), high pass (1, -k, -1). Written out:
//   ic1' = m11 ic1 + b1 v3,  ic2' = ic2 + b1 ic1 + b2 v3,  y = c1 ic1 + c2 ic2 + c0 x.
inline void SetFilter(Voice& v, instruments::Filter mode, float hz, float q) {
  using instruments::Filter;
  v.low_pass = mode == Filter::Low;
  hz = std::clamp(hz, 20.0f, 16000.0f);
  const float gain = WarpedTan(3.14159265f * hz / kRate);
  const float k = 1.0f / std::max(q, 0.5f);
  const float a1 = 1.0f / (1.0f + gain * (gain + k));
  const float a2 = gain * a1;
  const float a3 = gain * a2;
  const float w_in = mode == Filter::High ? 1.0f : 0.0f;
  const float w_band = mode == Filter::Band ? 1.0f : mode == Filter::High ? -k : 0.0f;
  const float w_low = mode == Filter::Low ? 1.0f : mode == Filter::High ? -1.0f : 0.0f;
  v.m11 = 2 * a1 - 1;
  v.b1 = 2 * a2;
  v.b2 = 2 * a3;
  v.c1 = w_band * a1 + w_low * a2;
  v.c2 = w_low * (1 - a3) - w_band * a2;
  v.c0 = w_in + w_band * a2 + w_low * a3;
}

// Four filtered voices side by side for one block: their filters' states, matrices and
// levels, one voice a lane, and where their samples come from and go.
struct alignas(16) LaneGroup {
  F4 ic1, ic2;
  F4 m11, b1, b2, c1, c2, c0;
  F4 amp, amp_step;
  const float* in[kLanes];
  float* mix[kLanes];
  Voice* voice[kLanes];  // null for a lane left empty
};

// The filters of a chunk of groups through one block (filters.cpp), for each size of chunk
// (1 to 3 groups) and each count of its groups that hold low passes only: each voice's
// `pre` in, its output added into its `mix`; the states left in the groups.
using FilterFn = void (*)(LaneGroup*);
extern const FilterFn kFilterGroups[4][4];

// Filters `count` groups through one block, the first `low_groups` of them low passes only.
inline void RunFilters(LaneGroup* groups, int count, int low_groups) {
  // Three groups at a time at most (more would not fit the registers), the groups of low
  // passes first in each.
  for (int j = 0; j < count;) {
    const int left = count - j;
    const int size = left >= 5 || left == 3 ? 3 : left >= 2 ? 2 : 1;
    const int chunk_lows = std::clamp(low_groups - j, 0, size);
    kFilterGroups[size][chunk_lows](groups + j);
    j += size;
  }
}

}  // namespace zanthor::synth
