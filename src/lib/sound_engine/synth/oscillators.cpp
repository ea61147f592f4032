#include "lib/sound_engine/synth/oscillators.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "lib/sound_engine/synth/synth_math.h"
#include "lib/sound_engine/synth/vector4.h"

namespace zanthor::synth {
namespace {

using instruments::Kind;
using instruments::Wave;

// Four samples of a waveform at phases `p` (in [0, 1)), without their band-limiting: the
// saw's and the square's jumps are smoothed afterwards (SmoothJumps).
template <Wave W>
inline F4 Oscillator4(F4 p, float width) {
  if constexpr (W == Wave::Saw) {
    return 2.0f * p - 1.0f;
  } else if constexpr (W == Wave::Square) {
    return Where(p < width, Splat(2)) - 1.0f;
  } else if constexpr (W == Wave::Triangle) {
    return 4.0f * Abs4(p - 0.5f) - 1.0f;
  } else if constexpr (W == Wave::Sine) {
    return Sine4(p);
  } else {
    return F4{};
  }
}

// The polynomial band-limited step (PolyBLEP): the correction that takes the alias out of a
// jump by `gain` / 2 in a wave at the phase `edge`, for each sample within one step of it:
// -gain (1 - t / dt)^2 for a sample a phase t after the edge, gain (1 - t / dt)^2 for one
// t before it.
inline F4 EdgeCorrection4(F4 phase, float inv, float edge, float gain) {
  F4 t = phase - edge;
  t += Where(t < 0.0f, Splat(1));  // how far past the edge, in [0, 1)
  F4 after = 1.0f - t * inv;
  after = Where(after > 0.0f, after);
  F4 before = 1.0f - (1.0f - t) * inv;
  before = Where(before > 0.0f, before);
  return gain * (before * before - after * after);
}

// The jumps come once a cycle, so only the samples around them are looked at: four
// around each place where the phase passes the edge, and the block's first.
void SmoothEdge(float* out, const float* phases, float dt, float inv, float edge, float gain) {
  if (!(dt > 0)) return;  // a phase that does not move has no jumps
  // One sample, as EdgeCorrection4 does it.
  auto fix = [&](int i) {
    float t = phases[i] - edge;
    if (t < 0) t += 1;
    const float after = std::max(1.0f - t * inv, 0.0f);
    const float before = std::max(1.0f - (1.0f - t) * inv, 0.0f);
    out[i] += gain * (before * before - after * after);
  };
  float t0 = phases[0] - edge;
  if (t0 < 0) t0 += 1;
  if (!(t0 >= 0 && t0 <= 1)) return;
  if (t0 < dt || t0 > 1 - dt) fix(0);
  int next = 1;  // the first sample not looked at yet
  // Where the phase passes the edge: first after (1 - t0) / dt samples, then every 1 / dt
  // (a block holds at most kBlock * kTopStep cycles; the places are over four apart).
  for (int cycle = 0; cycle <= kBlock; ++cycle) {
    const float at = (1 - t0 + static_cast<float>(cycle)) * inv;
    if (!(at < static_cast<float>(kBlock) + 1)) break;
    const int i = static_cast<int>(at) - 1;
    if (i >= next && i + 4 <= kBlock) {
      Store4(out + i, Load4(out + i) + EdgeCorrection4(Load4(phases + i), inv, edge, gain));
    } else {
      for (int k = std::max(i, next); k < std::min(i + 4, kBlock); ++k) fix(k);
    }
    next = std::max(next, i + 4);
  }
}

template <Wave W>
void SmoothJumps(float* out, const float* phases, float dt, float inv, float width, float level) {
  if constexpr (W == Wave::Saw) {
    SmoothEdge(out, phases, dt, inv, 0, -level);
  } else if constexpr (W == Wave::Square) {
    SmoothEdge(out, phases, dt, inv, 0, level);
    SmoothEdge(out, phases, dt, inv, width, -level);
  }
}

template <Wave W>
constexpr bool kJumps = W == Wave::Saw || W == Wave::Square;

// A phase that starts the block at `p` and moves `dt` a sample: its four samples from the
// `k`-th quad on, and where it stands after the block. Within a block the phases run on
// past 1 (they stay under 17), and only what needs a phase in [0, 1) takes its fractional
// part: a step of a phase is then a single addition.
inline F4 PhaseQuad(float p, float dt, int k) {
  return Splat(p) + (kRamp + static_cast<float>(4 * k)) * dt;
}
inline float PhaseAfterBlock(float p, float dt) {
  return Fraction(p + static_cast<float>(kBlock) * dt);
}

// The waveshaper: the block's mix driven into a soft clipper, tanh(x) as the rational
// x (27 + x^2) / (27 + 9 x^2), which meets +-1 smoothly at x = +-3 and stays there.
void Shape(Voice& v) {
  float* const pre = v.pre;
  F4 drive = v.drive + kRamp * v.drive_step;
  const F4 step = Splat(4 * v.drive_step);
  for (int k = 0; k < kBlock / 4; ++k) {
    F4 x = Load4(pre + 4 * k) * drive;
    x = x > 3.0f ? Splat(3) : x;
    x = x < -3.0f ? Splat(-3) : x;
    const F4 x2 = x * x;
    Store4(pre + 4 * k, x * (27.0f + x2) / (27.0f + 9.0f * x2));
    drive += step;
  }
  v.drive += kBlock * v.drive_step;
}

// The kernels below copy what they use of the voice into locals first: their stores
// could otherwise be taken to change the voice, and every step would read it again.
template <Wave W1, Wave W2, bool Noise>
void RenderSubtractive(Voice& v, float*) {
  const float width = v.patch->width;
  const float level2 = v.patch->level2;
  const float noise = v.patch->noise;
  const float d1 = v.d1, d2 = v.d2;
  const F4 step1 = Splat(4 * d1), step2 = Splat(4 * d2);
  F4 p1 = PhaseQuad(v.p1, d1, 0), p2 = PhaseQuad(v.p2, d2, 0);
  alignas(16) float phases1[kBlock], phases2[kBlock];
  U4 seeds = v.noise;
  float* const pre = v.pre;
  for (int k = 0; k < kBlock / 4; ++k) {
    const F4 w1 = Wrap4(p1);
    F4 s = Oscillator4<W1>(w1, width);
    if constexpr (kJumps<W1>) Store4(phases1 + 4 * k, w1);
    p1 += step1;
    if constexpr (W2 != Wave::None) {
      const F4 w2 = Wrap4(p2);
      s += level2 * Oscillator4<W2>(w2, width);
      if constexpr (kJumps<W2>) Store4(phases2 + 4 * k, w2);
      p2 += step2;
    }
    if constexpr (Noise) s += noise * Noise4(seeds);
    Store4(pre + 4 * k, s);
  }
  if constexpr (kJumps<W1>) SmoothJumps<W1>(pre, phases1, d1, v.inv1, width, 1);
  if constexpr (kJumps<W2>) SmoothJumps<W2>(pre, phases2, d2, v.inv2, width, level2);
  if (v.drive > 0) Shape(v);
  v.noise = seeds;
  v.p1 = PhaseAfterBlock(v.p1, d1);
  v.p2 = PhaseAfterBlock(v.p2, d2);
}

// A level gliding through the block: its first four samples, and its step over four.
struct Ramp {
  F4 at, step4;
  Ramp(float start, float step) : at(start + kRamp * step), step4(Splat(4 * step)) {}
  F4 Next() {
    const F4 now = at;
    at += step4;
    return now;
  }
};

template <bool Tine>
void FmBlock(Voice& v, float* mix) {
  const float ratio = v.patch->tine_ratio;
  const F4 step_c = Splat(4 * v.d1), step_m = Splat(4 * v.dm);
  F4 carrier = PhaseQuad(v.p1, v.d1, 0), modulator = PhaseQuad(v.pm, v.dm, 0);
  Ramp index(v.index, v.index_step), tine(v.tine, v.tine_step), amp(v.amp, v.amp_step);
  for (int k = 0; k < kBlock / 4; ++k) {
    F4 s = SineAny4(carrier + index.Next() * SineAny4(modulator));
    if constexpr (Tine) s += tine.Next() * SineAny4(carrier * ratio);
    Store4(mix + 4 * k, Load4(mix + 4 * k) + s * amp.Next());
    carrier += step_c;
    modulator += step_m;
  }
  v.p1 = PhaseAfterBlock(v.p1, v.d1);
  v.pm = PhaseAfterBlock(v.pm, v.dm);
  v.index += kBlock * v.index_step;
  v.tine += kBlock * v.tine_step;
}

void RenderFm(Voice& v, float* mix) {
  if (v.tine != 0 || v.tine_step != 0) {  // until the tine has died away
    FmBlock<true>(v, mix);
  } else {
    FmBlock<false>(v, mix);
  }
}

// What brings the six squares' sum (6 units of power) to the noise's power (a third).
constexpr float kMetalScale = 0.2357f;

// A drum: its noise (and metallic bank) goes through the filter, its tone past it; a part
// that has died away (or never sounds in this drum) costs nothing.
template <bool Tone, bool Hiss, bool Metal, bool FmTone>
void DrumBlock(Voice& v, float* mix) {
  if constexpr (Hiss) {
    U4 seeds = v.noise;
    Ramp hiss(v.hiss, v.hiss_step);
    float* const pre = v.pre;
    if constexpr (Metal) {
      // A square is +1 in the first half of its cycle and -1 in the second: its phase's top
      // bit says which. The six add up as whole numbers, 6 less twice the count of those
      // in their second half; they are counted a square at a time through the block.
      I4 second_halves[kBlock / 4] = {};
      for (int i = 0; i < 6; ++i) {
        const uint32_t d = v.metal_d[i];
        U4 phase = v.metal_p[i] + U4{0, d, 2 * d, 3 * d};
        const U4 step = U4{} + 4 * d;
#pragma GCC unroll 16
        for (I4& count : second_halves) {
          count += reinterpret_cast<I4>(phase) >> 31;  // -1 in the second half
          phase += step;
        }
        v.metal_p[i] += static_cast<uint32_t>(kBlock) * d;
      }
      const float metal = v.kit->metal_mix * kMetalScale, noise = 1 - v.kit->metal_mix;
      for (int k = 0; k < kBlock / 4; ++k) {
        const F4 squares = __builtin_convertvector(6 + 2 * second_halves[k], F4);
        Store4(pre + 4 * k, hiss.Next() * (noise * Noise4(seeds) + metal * squares));
      }
    } else {
      for (int k = 0; k < kBlock / 4; ++k) Store4(pre + 4 * k, hiss.Next() * Noise4(seeds));
    }
    v.noise = seeds;
    v.hiss += kBlock * v.hiss_step;
  }
  if constexpr (Tone) {
    const F4 step = Splat(4 * v.d1);
    F4 phase = PhaseQuad(v.p1, v.d1, 0);
    Ramp tone(v.tone, v.tone_step), amp(v.amp, v.amp_step);
    if constexpr (FmTone) {
      const float index = v.kit->tone_index;
      const F4 step_m = Splat(4 * v.dm);
      F4 modulator = PhaseQuad(v.pm, v.dm, 0);
      for (int k = 0; k < kBlock / 4; ++k) {
        const F4 s = SineAny4(phase + index * SineAny4(modulator));
        Store4(mix + 4 * k, Load4(mix + 4 * k) + tone.Next() * s * amp.Next());
        phase += step;
        modulator += step_m;
      }
      v.pm = PhaseAfterBlock(v.pm, v.dm);
    } else {
      for (int k = 0; k < kBlock / 4; ++k) {
        Store4(mix + 4 * k, Load4(mix + 4 * k) + tone.Next() * SineAny4(phase) * amp.Next());
        phase += step;
      }
    }
    v.tone += kBlock * v.tone_step;
  }
  v.p1 = PhaseAfterBlock(v.p1, v.d1);
}

// DrumBlock for what of the drum sounds: [tone][hiss][metal][FM tone].
using DrumFn = void (*)(Voice&, float*);
constexpr DrumFn kDrumBlocks[2][2][2][2] = {
    {{{&DrumBlock<false, false, false, false>, &DrumBlock<false, false, false, false>},
      {&DrumBlock<false, false, false, false>, &DrumBlock<false, false, false, false>}},
     {{&DrumBlock<false, true, false, false>, &DrumBlock<false, true, false, false>},
      {&DrumBlock<false, true, true, false>, &DrumBlock<false, true, true, false>}}},
    {{{&DrumBlock<true, false, false, false>, &DrumBlock<true, false, false, true>},
      {&DrumBlock<true, false, false, false>, &DrumBlock<true, false, false, true>}},
     {{&DrumBlock<true, true, false, false>, &DrumBlock<true, true, false, true>},
      {&DrumBlock<true, true, true, false>, &DrumBlock<true, true, true, true>}}},
};

template <size_t... I>
constexpr std::array<RenderFn, sizeof...(I)> SubtractiveTable(std::index_sequence<I...>) {
  return {
      &RenderSubtractive<static_cast<Wave>(I / 10), static_cast<Wave>(I / 2 % 5), I % 2 == 1>...};
}
constexpr auto kSubtractive = SubtractiveTable(std::make_index_sequence<50>());

}  // namespace

void RenderDrum(Voice& v, float* mix) {
  const bool tone = Sounding(v.tone, v.tone_step), hiss = Sounding(v.hiss, v.hiss_step);
  const bool metal = v.kit->metal_hz > 0, fm = v.kit->tone_index > 0;
  kDrumBlocks[tone][hiss][metal][fm](v, mix);
}

RenderFn RendererFor(const instruments::Patch& p) {
  if (p.kind == Kind::Fm) return &RenderFm;
  return kSubtractive[static_cast<size_t>(p.wave1) * 10 + static_cast<size_t>(p.wave2) * 2 +
                      (p.noise != 0 ? 1 : 0)];
}

}  // namespace zanthor::synth
