#include "lib/sound_engine/synth/filters.h"

#include <algorithm>

namespace zanthor::synth {
namespace {

// The filters of `N` groups of four voices side by side through one block (several
// chains of dependent steps overlap), and their levels: the input from each voice's
// `pre`, the output added into its channel's buffer. The first `Lows` groups hold low
// passes only: they take their output as the mean of ic2 before and after the step (v2),
// their levels halved.
template <int N, int Lows>
void FilterGroups(LaneGroup* g) {
  // The input, a register of the group's four voices per sample.
  alignas(16) F4 x[N][kBlock];
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < kBlock; i += 4) {
      F4 a = Load4(g[j].in[0] + i), b = Load4(g[j].in[1] + i);
      F4 c = Load4(g[j].in[2] + i), d = Load4(g[j].in[3] + i);
      Transpose(a, b, c, d);
      x[j][i] = a;
      x[j][i + 1] = b;
      x[j][i + 2] = c;
      x[j][i + 3] = d;
    }
  }
  F4 ic1[N], ic2[N], amp[N];
  for (int j = 0; j < N; ++j) {
    ic1[j] = g[j].ic1;
    ic2[j] = g[j].ic2;
    amp[j] = g[j].amp;
  }
  for (int i = 0; i < kBlock; ++i) {
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      const LaneGroup& k = g[j];
      const F4 in = x[j][i];
      const F4 v3 = in - ic2[j];
      const F4 next1 = k.m11 * ic1[j] + k.b1 * v3;
      const F4 next2 = ic2[j] + k.b1 * ic1[j] + k.b2 * v3;
      if (j < Lows) {
        x[j][i] = (ic2[j] + next2) * amp[j];
      } else {
        x[j][i] = (k.c1 * ic1[j] + k.c2 * ic2[j] + k.c0 * in) * amp[j];
      }
      ic1[j] = next1;
      ic2[j] = next2;
      amp[j] += k.amp_step;
    }
  }
  for (int j = 0; j < N; ++j) {
    g[j].ic1 = ic1[j];
    g[j].ic2 = ic2[j];
    for (int i = 0; i < kBlock; i += 4) {
      F4 a = x[j][i], b = x[j][i + 1], c = x[j][i + 2], d = x[j][i + 3];
      Transpose(a, b, c, d);
      float* const* mix = g[j].mix;
      Store4(mix[0] + i, Load4(mix[0] + i) + a);
      Store4(mix[1] + i, Load4(mix[1] + i) + b);
      Store4(mix[2] + i, Load4(mix[2] + i) + c);
      Store4(mix[3] + i, Load4(mix[3] + i) + d);
    }
  }
}

}  // namespace

// FilterGroups for each size of chunk (1 to 3 groups) and each count of low-pass groups.
const FilterFn kFilterGroups[4][4] = {
    {},
    {&FilterGroups<1, 0>, &FilterGroups<1, 1>},
    {&FilterGroups<2, 0>, &FilterGroups<2, 1>, &FilterGroups<2, 2>},
    {&FilterGroups<3, 0>, &FilterGroups<3, 1>, &FilterGroups<3, 2>, &FilterGroups<3, 3>},
};

}  // namespace zanthor::synth
