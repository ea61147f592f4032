// The synthesizer's time grid and the cheap math its kernels share: sines, phases and noise
// in plain float arithmetic, so that every machine that runs a build gives the same
// samples. Inline: the oscillators' inner loops and the voices' control steps are built of
// it.
#pragma once

#include <cstdint>

#include "lib/sound_engine/synth/tune_synth.h"
#include "lib/sound_engine/synth/vector4.h"

namespace zanthor::synth {

inline constexpr int kBlock = TuneSynth::kControlSamples;
inline constexpr float kRate = static_cast<float>(TuneSynth::kSampleRate);
inline constexpr float kTick = kBlock / kRate;  // seconds of one control block

// The highest pitch an oscillator takes, in cycles a sample: 10.5 kHz, above MIDI's note
// 124. Below a quarter, four samples move a phase less than a whole cycle.
inline constexpr float kTopStep = 0.2375f;
// And the lowest, a few cycles a day: a step never rounds to nothing.
inline constexpr float kLowStep = 1e-7f;

// A phase step kept between the two (whatever the song did to the pitch).
inline float PhaseStep(float step) {
  if (!(step >= kLowStep)) return kLowStep;  // not a number, too, ends here
  return step < kTopStep ? step : kTopStep;
}

inline float Fraction(float x) {
  const float t = static_cast<float>(static_cast<int>(x));
  const float f = x - t;
  return f < 0 ? f + 1 : f;
}

// sin(2 pi x) for x in [0, 1): a parabola, sharpened; within a thousandth of the true sine.
inline float Sine01(float x) {
  const float t = x - 0.5f;  // sin(2 pi x) = -sin(2 pi t)
  const float a = t < 0 ? -t : t;
  const float y = 8 * t - 16 * t * a;
  const float b = y < 0 ? -y : y;
  return -(0.225f * (y * b - y) + y);
}

// The same for four phases at once, the terms gathered: -(0.225 (y |y| - y) + y).
inline F4 Sine4(F4 x) {
  const F4 t = x - 0.5f;
  const F4 y = t * (8.0f - 16.0f * Abs4(t));
  return y * (-0.775f - 0.225f * Abs4(y));
}

// sin(2 pi x) for any x within +-2^22, four at once: x less its nearest whole number
// (adding and taking away 1.5 * 2^23 rounds it, in plain float arithmetic), then the
// same parabola about 0.
inline F4 SineAny4(F4 x) {
  constexpr float kRound = 12582912.0f;
  const F4 t = x - ((x + kRound) - kRound);
  const F4 y = t * (8.0f - 16.0f * Abs4(t));
  return y * (0.775f + 0.225f * Abs4(y));
}

// Four independent noise generators side by side (xorshift), as values in [-1, 1).
inline F4 Noise4(U4& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return __builtin_convertvector(reinterpret_cast<I4&>(s), F4) * (1.0f / 2147483648.0f);
}

inline uint32_t NextNoise(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

}  // namespace zanthor::synth
