#include "lib/sound_engine/synth/tune_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/sound_engine/instruments/tune_instruments.h"

namespace zanthor {
namespace {

using instruments::Drum;
using instruments::Filter;
using instruments::Kind;
using instruments::Patch;
using instruments::Wave;

constexpr int kBlock = TuneSynth::kControlSamples;
constexpr float kRate = static_cast<float>(TuneSynth::kSampleRate);
constexpr float kTick = kBlock / kRate;  // seconds of one control block
constexpr int kLanes = 4;                // voices filtered side by side
constexpr int kChannels = 16;
constexpr int kDrumChannel = 9;
constexpr size_t kEventsPerTick = 256;  // more in one block wait for the next
constexpr uint64_t kShortestLoop = TuneSynth::kSampleRate / 100;  // shorter songs play once
constexpr float kSilent = 1e-3f;  // -60 dB: a voice this quiet is over
// And a fading voice whose share of the output has fallen this low (-72 dBFS, a few steps
// of the 16-bit output and some 50 dB under the tune) is over too: the rest of its tail
// would not be heard, only paid for.
constexpr float kInaudible = 2.5e-4f;
// The highest pitch an oscillator takes, in cycles a sample: 10.5 kHz, above MIDI's note
// 124. Below a quarter, four samples move a phase less than a whole cycle.
constexpr float kTopStep = 0.2375f;
// And the lowest, a few cycles a day: a step never rounds to nothing.
constexpr float kLowStep = 1e-7f;

// A phase step kept between the two (whatever the song did to the pitch).
inline float PhaseStep(float step) {
  if (!(step >= kLowStep)) return kLowStep;  // not a number, too, ends here
  return step < kTopStep ? step : kTopStep;
}
constexpr float kMasterGain = 0.25f;
// The output's peaks are rounded off from here up, and never pass kPeak (-6.5 dBFS).
constexpr float kKnee = 0.32f;
constexpr float kPeak = 0.47f;
constexpr float kReverbWet = 1.0f;

// Four floats in one register: four samples of one voice, or one sample of four voices.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));

constexpr F4 kRamp = {0, 1, 2, 3};

inline F4 Splat(float x) {
  return F4{x, x, x, x};
}
inline F4 Load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store4(float* p, F4 v) {
  std::memcpy(p, &v, sizeof v);
}
// The four where a comparison held (all bits set), 0 elsewhere.
inline F4 Where(I4 mask, F4 v) {
  return reinterpret_cast<F4>(mask & reinterpret_cast<I4>(v));
}
inline F4 Abs4(F4 v) {
  return reinterpret_cast<F4>(reinterpret_cast<I4>(v) & 0x7FFFFFFF);
}

// ---- cheap, exact-every-time math ---------------------------------------------------------
// 2 to the power x, good to a few parts in a million; plain arithmetic, so every machine
// that runs this build gives the same result.
float Exp2(float x) {
  x = std::clamp(x, -60.0f, 60.0f);
  int whole = static_cast<int>(x);  // towards zero; one less below zero
  if (static_cast<float>(whole) > x) --whole;
  const float f = x - static_cast<float>(whole);
  const float p =
      1.0f +
      f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * 0.0013333f))));
  const auto exponent = static_cast<uint32_t>(whole + 127) << 23;
  // The float of those bits (std::bit_cast, which emscripten 3.1.6's library lacks).
  float scale;
  std::memcpy(&scale, &exponent, sizeof scale);
  return p * scale;
}

// Per control block: the factor that lowers a level by 60 dB in `seconds`.
float FallPerTick(float seconds) {
  if (seconds <= 0) return 0;
  return Exp2(-kTick / seconds * 9.965784f);
}

// Per control block: the factor that takes what is left of a glide to a third (1/e) in
// `seconds`, its time constant.
float GlidePerTick(float seconds) {
  if (seconds <= 0) return 0;
  return Exp2(-kTick / seconds * 1.442695f);
}

float Fraction(float x) {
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

// The fractional part of a phase that is not negative.
inline F4 Wrap4(F4 v) {
  return v - __builtin_convertvector(__builtin_convertvector(v, I4), F4);
}

// Turns four rows of four into four columns.
inline void Transpose(F4& a, F4& b, F4& c, F4& d) {
  const F4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const F4 t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const F4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const F4 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Leaves the signal as it is below the knee and bends it smoothly towards kPeak above:
// a few coinciding accents cannot clip, and a hostile file cannot get louder.
inline float SoftLimit(float x) {
  const float a = x < 0 ? -x : x;
  if (a <= kKnee) return x;
  const float u = (a - kKnee) / (kPeak - kKnee);
  const float y = kKnee + (kPeak - kKnee) * u / (1 + u);
  return x < 0 ? -y : y;
}

// 128 steps of velocity and of the volume controllers, as gains.
struct Curves {
  std::array<float, 128> velocity{};
  std::array<float, 128> controller{};
  Curves() {
    for (int i = 0; i < 128; ++i) {
      const float x = static_cast<float>(i) / 127.0f;
      velocity[i] = 0.08f + 0.92f * std::pow(x, 1.6f);
      controller[i] = x * x;  // 40 log10: the General MIDI volume law
    }
  }
};

enum Stage : uint8_t { kAttack, kDecay, kRelease, kDone };

}  // namespace

// =====================================================================================
// The engine's parts
// =====================================================================================
struct TuneSynth::Voice {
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
  const Patch* patch = nullptr;
  const Drum* kit = nullptr;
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

struct TuneSynth::MidiChannel {
  uint8_t program = 0;
  uint8_t volume = 100, expression = 127, pan = 64, reverb = 40, modulation = 0;
  uint8_t rpn_msb = 127, rpn_lsb = 127;
  bool sustain = false;
  float bend = 0;        // semitones
  float bend_range = 2;  // semitones
  int16_t bend_value = 0;
  // The mix gains as they ramp through a block, and their steps.
  float left = 0, right = 0, send = 0;
  float left_step = 0, right_step = 0, send_step = 0;
  float left_target = 0, right_target = 0, send_target = 0;
  float reach = 0;       // the most a voice at full level gives the output: the largest gain
  bool changed = true;   // volume, expression, pan or reverb moved since the last block
  bool gliding = false;  // the gains are on their way to new ones
  bool used = false;     // a voice wrote into `buffer` this block
  alignas(16) float buffer[kBlock] = {};
};

// Four filtered voices side by side for one block: their filters' states, matrices and
// levels, one voice a lane, and where their samples come from and go.
struct alignas(16) LaneGroup {
  F4 ic1, ic2;
  F4 m11, b1, b2, c1, c2, c0;
  F4 amp, amp_step;
  const float* in[kLanes];
  float* mix[kLanes];
  TuneSynth::Voice* voice[kLanes];  // null for a lane left empty
};

// A small stereo reverb run at half the sample rate (its tail is dark anyway): four
// delay lines of their own lengths in one feedback loop, mixed into each other at every
// pass (an orthogonal 4 x 4 matrix) and darkened a little. The left output takes two of
// the lines, the right the other two.
//
// The shortest line is longer than a block's steps, so all that a block reads of the
// lines was written before it: it works four steps at a time, a line a register.
class SharedReverb {
 public:
  static constexpr int kMaxSamples = 64;  // a block, at most

  void Clear() { *this = SharedReverb{}; }

  // Writes the reverb of `n` samples of `in` (n even, at most kMaxSamples, the same every
  // call) into `left` and `right`: one step for each pair of samples, the output halfway
  // between steps interpolated.
  void Process(const float* in, float* left, float* right, int n) {
    const int steps = n / 2;
    // What the lines give at each step of the block, a row of four steps a line.
    const float* from[4];
    for (int k = 0; k < 4; ++k) from[k] = lines_[k] + ((at_ - kLength[k]) & kMask);
    for (int s = 0; s < steps; s += 4) {
      F4 y0 = Load4(from[0] + s), y1 = Load4(from[1] + s);
      F4 y2 = Load4(from[2] + s), y3 = Load4(from[3] + s);
      // The two sides, interpolated halfway between the steps.
      const F4 l = y0 + y1, r = y2 + y3;
      const F4 before_l = __builtin_shufflevector(Splat(last_l_), l, 3, 4, 5, 6);
      const F4 before_r = __builtin_shufflevector(Splat(last_r_), r, 3, 4, 5, 6);
      const F4 half_l = (before_l + l) * 0.5f, half_r = (before_r + r) * 0.5f;
      Store4(left + 2 * s, __builtin_shufflevector(before_l, half_l, 0, 4, 1, 5));
      Store4(left + 2 * s + 4, __builtin_shufflevector(before_l, half_l, 2, 6, 3, 7));
      Store4(right + 2 * s, __builtin_shufflevector(before_r, half_r, 0, 4, 1, 5));
      Store4(right + 2 * s + 4, __builtin_shufflevector(before_r, half_r, 2, 6, 3, 7));
      last_l_ = l[3];
      last_r_ = r[3];
      // The input of the four steps, each pair of samples in one (the offset keeps
      // denormals out).
      const F4 a = Load4(in + 2 * s), b = Load4(in + 2 * s + 4);
      const F4 x =
          (__builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7)) *
              0.5f +
          1e-20f;
      // The darkening of each line, d' = k1 d + (1 - k1) y, along its four steps.
      F4 d[4] = {Darken(y0, damped_[0]), Darken(y1, damped_[1]), Darken(y2, damped_[2]),
                 Darken(y3, damped_[3])};
      for (int k = 0; k < 4; ++k) damped_[k] = d[k][3];
      // The mixing matrix (a Hadamard matrix, halved) in two butterfly steps, a line a
      // register.
      const F4 f0 = d[0] + d[1], f1 = d[0] - d[1], f2 = d[2] + d[3], f3 = d[2] - d[3];
      constexpr float kHalf = 0.5f * kFeedback;
      Store4(lines_[0] + at_ + s, (f0 + f2) * kHalf + x);
      Store4(lines_[1] + at_ + s, (f1 + f3) * kHalf + x);
      Store4(lines_[2] + at_ + s, (f0 - f2) * kHalf + x);
      Store4(lines_[3] + at_ + s, (f1 - f3) * kHalf + x);
    }
    // The start of each line again past its end, so that reading a block's steps never
    // wraps.
    if (at_ < static_cast<uint32_t>(kMaxSamples / 2)) {
      for (int k = 0; k < 4; ++k) {
        std::memcpy(lines_[k] + kMask + 1 + at_, lines_[k] + at_, sizeof(float) * steps);
      }
    }
    at_ = (at_ + static_cast<uint32_t>(steps)) & kMask;
  }

 private:
  static constexpr uint32_t kMask = 1023;
  static constexpr uint32_t kLength[4] = {557, 617, 691, 751};  // at 22050 Hz: 25 to 34 ms
  static constexpr float kFeedback = 0.89f;                     // about 1.8 s to fall 60 dB
  static constexpr float kDamping = 0.55f;

  // Four steps of a line's darkening from `last`, its state before them: what the steps
  // add up to, shifted along (as the offset blocker does), and the state's own share.
  static F4 Darken(F4 y, float last) {
    constexpr float k1 = 1 - kDamping, k2 = k1 * k1;
    constexpr F4 powers = {k1, k2, k2 * k1, k2 * k2};
    constexpr F4 zero = {};
    F4 q = kDamping * y;
    q += k1 * __builtin_shufflevector(zero, q, 0, 4, 5, 6);
    q += k2 * __builtin_shufflevector(zero, q, 0, 1, 4, 5);
    return q + powers * last;
  }

  alignas(16) float lines_[4][kMask + 1 + kMaxSamples / 2] = {};
  float damped_[4] = {};
  uint32_t at_ = 0;
  float last_l_ = 0, last_r_ = 0;
};

struct TuneSynth::Engine {
  Curves curves;
  std::array<Voice, kVoices> voice{};
  std::array<MidiChannel, kChannels> channel{};
  SharedReverb reverb;
  uint32_t serial = 0;
  float dc_in_l = 0, dc_out_l = 0, dc_in_r = 0, dc_out_r = 0;
  alignas(16) float mix_l[kBlock] = {};
  alignas(16) float mix_r[kBlock] = {};
  alignas(16) float send[kBlock] = {};
  alignas(16) float block[2 * kBlock] = {};  // the block being handed out, stereo
  alignas(16) float nothing[kBlock] = {};    // the input of an empty filter lane
  alignas(16) float nowhere[kBlock] = {};    // and where its output goes

  void Reset() {
    for (int v = 0; v < kVoices; ++v) Free(v);
    for (MidiChannel& c : channel) c = MidiChannel{};
    for (int c = 0; c < kChannels; ++c) UpdateChannelGains(c, true);
    reverb.Clear();
    serial = 0;
    dc_in_l = dc_out_l = dc_in_r = dc_out_r = 0;
  }

  // ---- voices ---------------------------------------------------------------------------
  void Free(int v) { voice[static_cast<size_t>(v)] = Voice{}; }

  int CountActive() const {
    int n = 0;
    for (const Voice& v : voice) n += v.active ? 1 : 0;
    return n;
  }

  // A voice for a new note: a free one, else the quietest of those already let go, else
  // the oldest.
  int TakeVoice() {
    for (int v = 0; v < kVoices; ++v) {
      if (!voice[static_cast<size_t>(v)].active) return v;
    }
    int best = -1;
    float best_level = 2;
    for (int v = 0; v < kVoices; ++v) {
      const Voice& x = voice[static_cast<size_t>(v)];
      const float level = x.drum ? std::max(x.tone, x.hiss) : x.level;
      if ((x.released || x.finishing) && !x.held && level < best_level) {
        best = v;
        best_level = level;
      }
    }
    if (best >= 0) return best;
    best = 0;
    for (int v = 1; v < kVoices; ++v) {
      if (voice[static_cast<size_t>(v)].serial < voice[static_cast<size_t>(best)].serial) best = v;
    }
    return best;
  }

  void NoteOn(int ch, int note, int velocity);
  void NoteOff(int ch, int note) {
    MidiChannel& c = channel[static_cast<size_t>(ch)];
    for (Voice& v : voice) {
      if (!v.active || v.channel != ch || v.note != note || v.released || v.drum) continue;
      if (c.sustain) {
        v.held = true;
      } else {
        Release(v);
      }
    }
  }
  static void Release(Voice& v) {
    v.released = true;
    v.held = false;
    if (v.stage != kDone) v.stage = kRelease;
  }
  void ReleaseHeld(int ch) {
    for (Voice& v : voice) {
      if (v.active && v.channel == ch && v.held) Release(v);
    }
  }
  void AllNotesOff(int ch, bool cut) {
    for (int i = 0; i < kVoices; ++i) {
      Voice& v = voice[static_cast<size_t>(i)];
      if (!v.active || v.channel != ch) continue;
      if (cut) {
        Fade(i);
      } else if (!v.drum) {
        Release(v);
      }
    }
  }
  // Fades the voice out over the next block and frees it after.
  void Fade(int v) {
    Voice& x = voice[static_cast<size_t>(v)];
    x.released = true;
    x.held = false;
    x.fading = true;
  }

  // ---- channels -------------------------------------------------------------------------
  void ResetControllers(int ch) {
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

  void Controller(int ch, int number, int value) {
    MidiChannel& c = channel[static_cast<size_t>(ch)];
    const auto v = static_cast<uint8_t>(value);
    switch (number) {
      case 1:
        c.modulation = v;
        break;
      case 6:  // data entry: the bend range, when it is the parameter chosen
        if (c.rpn_msb == 0 && c.rpn_lsb == 0) {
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

  void Dispatch(uint8_t status, uint8_t d1, uint8_t d2) {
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
        c.bend_value = static_cast<int16_t>(((d2 & 0x7F) << 7 | (d1 & 0x7F)) - 8192);
        c.bend = c.bend_value / 8192.0f * c.bend_range;
        break;
      default:
        break;  // aftertouch and channel pressure change nothing here
    }
  }

  void UpdateChannelGains(int ch, bool jump) {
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
    const float left = loud * Sine01(Fraction(at * 0.25f + 0.25f));
    const float right = loud * Sine01(at * 0.25f);
    const float to_reverb = loud * static_cast<float>(c.reverb) / 127.0f;
    c.left_target = left;
    c.right_target = right;
    c.send_target = to_reverb;
    c.reach = std::max({left, right, to_reverb}) * kMasterGain;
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

  void UpdateVoice(int v);
  void RenderBlock(float* out);  // one control block, stereo
  void Finish(const float* wet_l, const float* wet_r, float* out);
};

namespace {

// ---- the oscillators of one voice for one block, four samples at a time -------------------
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
void Shape(TuneSynth::Voice& v) {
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
void RenderSubtractive(TuneSynth::Voice& v, float*) {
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
void FmBlock(TuneSynth::Voice& v, float* mix) {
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

void RenderFm(TuneSynth::Voice& v, float* mix) {
  if (v.tine != 0 || v.tine_step != 0) {  // until the tine has died away
    FmBlock<true>(v, mix);
  } else {
    FmBlock<false>(v, mix);
  }
}

// The metallic bank's six square waves, as ratios to the lowest: the inharmonic spread of a
// classic drum machine's cymbal, whose partials (and their odd harmonics) crowd together
// high up into a metallic shimmer once filtered.
constexpr float kMetalRatios[6] = {1.0f, 1.4827f, 1.8003f, 2.546f, 2.6303f, 3.8967f};
// What brings the six squares' sum (6 units of power) to the noise's power (a third).
constexpr float kMetalScale = 0.2357f;

// A drum: its noise (and metallic bank) goes through the filter, its tone past it; a part
// that has died away (or never sounds in this drum) costs nothing.
template <bool Tone, bool Hiss, bool Metal, bool FmTone>
void DrumBlock(TuneSynth::Voice& v, float* mix) {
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

bool Sounding(float level, float step) {
  return level != 0 || step != 0;
}

// DrumBlock for what of the drum sounds: [tone][hiss][metal][FM tone].
using DrumFn = void (*)(TuneSynth::Voice&, float*);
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

void RenderDrum(TuneSynth::Voice& v, float* mix) {
  const bool tone = Sounding(v.tone, v.tone_step), hiss = Sounding(v.hiss, v.hiss_step);
  const bool metal = v.kit->metal_hz > 0, fm = v.kit->tone_index > 0;
  kDrumBlocks[tone][hiss][metal][fm](v, mix);
}

using RenderFn = void (*)(TuneSynth::Voice&, float*);

template <size_t... I>
constexpr std::array<RenderFn, sizeof...(I)> SubtractiveTable(std::index_sequence<I...>) {
  return {
      &RenderSubtractive<static_cast<Wave>(I / 10), static_cast<Wave>(I / 2 % 5), I % 2 == 1>...};
}
constexpr auto kSubtractive = SubtractiveTable(std::make_index_sequence<50>());

RenderFn RendererFor(const Patch& p) {
  if (p.kind == Kind::Fm) return &RenderFm;
  return kSubtractive[static_cast<size_t>(p.wave1) * 10 + static_cast<size_t>(p.wave2) * 2 +
                      (p.noise != 0 ? 1 : 0)];
}

// tan(x) for the filter's warping, from a rational fit; close enough up to x = 1.4.
float WarpedTan(float x) {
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
void SetFilter(TuneSynth::Voice& v, Filter mode, float hz, float q) {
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

}  // namespace

void TuneSynth::Engine::NoteOn(int ch, int note, int velocity) {
  const bool drum = ch == kDrumChannel;
  const Drum* kit = drum ? &instruments::ForDrumKey(note) : nullptr;
  if (kit && kit->choke) {  // a closed hi-hat silences the open one
    for (int i = 0; i < kVoices; ++i) {
      const Voice& x = voice[static_cast<size_t>(i)];
      if (x.active && x.drum && x.note != note && x.kit->choke == kit->choke) Fade(i);
    }
  }
  // The same note again on the channel takes over its voice: no second voice, no click.
  int v = -1;
  for (int i = 0; i < kVoices; ++i) {
    const Voice& x = voice[static_cast<size_t>(i)];
    if (x.active && !x.finishing && x.channel == ch && x.note == note) {
      v = i;
      break;
    }
  }
  const MidiChannel& c = channel[static_cast<size_t>(ch)];
  const Patch* patch = drum ? nullptr : &instruments::ForProgram(c.program);
  if (v >= 0 && voice[static_cast<size_t>(v)].patch != patch) v = -1;  // another program now
  const bool fresh = v < 0;
  if (fresh) {
    v = TakeVoice();
    if (voice[static_cast<size_t>(v)].active) Free(v);
  }
  Voice& x = voice[static_cast<size_t>(v)];
  if (fresh) {
    x.active = true;
    const uint32_t seed =
        0x2545F491u ^ (static_cast<uint32_t>(v) * 0x9E3779B9u) ^ (serial * 0x85EBCA6Bu);
    for (int k = 0; k < 4; ++k) {
      uint32_t lane_seed = seed + static_cast<uint32_t>(k) * 0x6A09E667u;
      NextNoise(lane_seed);
      x.noise[k] = lane_seed == 0 ? 1 : lane_seed;
    }
    x.level = 0;
    x.f_level = 0;
    x.p1 = x.p2 = x.pm = 0;
    for (uint32_t& p : x.metal_p) p = 0;
  }
  x.serial = ++serial;
  x.channel = static_cast<uint8_t>(ch);
  x.note = static_cast<uint8_t>(note);
  x.velocity = static_cast<uint8_t>(velocity);
  x.finishing = x.fading = x.released = x.held = false;
  x.drum = drum;
  x.age = 0;
  x.lfo = 0;
  if (drum) {
    x.kit = kit;
    x.patch = nullptr;
    x.render = &RenderDrum;
    x.gain = curves.velocity[velocity] * kit->gain;
    x.hz = kit->tone_start;
    x.k_drop = GlidePerTick(kit->tone_drop);
    x.k_tone = FallPerTick(kit->tone_decay);
    x.k_hiss = FallPerTick(kit->noise_decay);
    x.attack_step = kit->attack > kTick ? kTick / kit->attack : 1;
    for (int i = 0; i < 6; ++i) {
      const float cycles = PhaseStep(kit->metal_hz * kMetalRatios[i] / kRate);
      x.metal_d[i] = static_cast<uint32_t>(cycles * 4294967296.0f);
    }
    x.stage = kAttack;
    x.filtered = true;
    SetFilter(x, kit->noise_filter, kit->noise_cutoff, kit->noise_q);
  } else {
    const Patch& p = *patch;
    x.patch = patch;
    x.kit = nullptr;
    x.render = RendererFor(p);
    x.filtered = p.kind != Kind::Fm;
    x.gain = curves.velocity[velocity] * p.gain;
    x.stage = kAttack;
    x.attack_step = p.attack > kTick ? kTick / p.attack : 1;
    x.k_decay = FallPerTick(p.decay);
    x.k_release = FallPerTick(p.release);
    x.f_stage = kAttack;
    x.f_attack_step = p.f_attack > kTick ? kTick / p.f_attack : 1;
    x.ratio2 = Exp2(p.semis2 / 12.0f);
    x.cutoff = p.cutoff * Exp2(p.key_track * (static_cast<float>(note) - 60.0f) / 12.0f +
                               p.vel_octaves * static_cast<float>(velocity) / 127.0f);
    x.last_semis = 1e9f;
    x.last_f_level = -1;
    x.k_f_decay = GlidePerTick(p.f_decay);
    x.drive = p.drive * (1 - p.drive_vel + p.drive_vel * static_cast<float>(velocity) / 127.0f);
    x.drive_step = 0;
    x.k_drive = p.drive_decay > 0 ? FallPerTick(p.drive_decay) : 1;
    if (p.kind == Kind::Fm) {
      // High notes get less modulation: their sidebands would pass the top of the band.
      const float scale = std::clamp((96.0f - static_cast<float>(note)) / 36.0f, 0.1f, 1.0f);
      x.index = p.index * scale;
      x.k_index = GlidePerTick(p.index_decay);
      x.tine = 0;
      x.tine_step = 0;
      x.k_tine = FallPerTick(p.tine_decay);
    }
  }
  if (fresh) {  // silent until the next control step starts it
    x.tone = x.hiss = 0;
    x.tone_step = x.hiss_step = x.index_step = x.tine_step = 0;
    x.amp = 0;
    x.amp_step = 0;
  }
}

// One control step of a voice: its envelopes a block on, and its pitch, filter and level
// for the block to come.
void TuneSynth::Engine::UpdateVoice(int v) {
  Voice& x = voice[static_cast<size_t>(v)];
  const MidiChannel& c = channel[x.channel];
  if (x.fading) {  // cut off: down to silence over this block, then free
    x.finishing = true;
    x.index_step = x.tine_step = x.tone_step = x.hiss_step = 0;
    x.amp_step = -x.amp / kBlock;
    return;
  }
  float target = 0;
  if (x.drum) {
    const Drum& d = *x.kit;
    if (x.stage == kAttack) {  // struck: the tone and the noise rise through this block
      // (or the blocks of the drum's attack)
      x.level = std::min(1.0f, x.level + x.attack_step);
      if (x.level >= 1) x.stage = kDecay;
      x.tone_step = ((d.tone_start > 0 ? d.tone_level * x.level : 0) - x.tone) / kBlock;
      x.hiss_step = (d.noise_level * x.level - x.hiss) / kBlock;
    } else if (x.age < d.hold) {  // held at its level
      x.tone_step = x.hiss_step = 0;
    } else {
      // A part that has died away (under the 16-bit floor) stops at 0, and costs nothing
      // from then on.
      const float floor = kInaudible * 0.1f;
      if (x.tone < kSilent * 1e-3f || x.tone * x.gain * c.reach < floor) x.tone = 0;
      if (x.hiss < kSilent * 1e-3f || x.hiss * x.gain * c.reach < floor) x.hiss = 0;
      x.tone_step = (x.tone * x.k_tone - x.tone) / kBlock;
      x.hiss_step = (x.hiss * x.k_hiss - x.hiss) / kBlock;
      const float left = std::max(x.tone, x.hiss);
      if (left < kSilent || left * x.gain * c.reach < kInaudible) x.finishing = true;
    }
    x.hz = d.tone_end + (x.hz - d.tone_end) * x.k_drop;
    x.d1 = PhaseStep(x.hz / kRate);
    if (d.tone_index > 0) x.dm = PhaseStep(x.d1 * d.tone_ratio);
    target = x.finishing ? 0 : x.gain;
  } else {
    const Patch& p = *x.patch;
    // A fading voice ends once it is no longer heard; but an FM voice rings on to the
    // end of its envelope: its note struck again takes it over with its phases, and a
    // fresh voice would start at phase 0, in step with its octave (the arpeggio sounds
    // them in turn), which changes the blend.
    auto heard = [&] { return p.kind == Kind::Fm || x.level * x.gain * c.reach >= kInaudible; };
    // The level.
    switch (x.stage) {
      case kAttack:
        x.level += x.attack_step;
        if (x.level >= 1) {
          x.level = 1;
          x.stage = kDecay;
        }
        break;
      case kDecay:
        x.level = p.sustain + (x.level - p.sustain) * x.k_decay;
        if (p.sustain == 0 && (x.level < kSilent || !heard())) x.stage = kDone;
        break;
      case kRelease:
        x.level *= x.k_release;
        if (x.level < kSilent || !heard()) x.stage = kDone;
        break;
      case kDone:
        break;
    }
    if (x.stage == kDone) {
      x.level = 0;
      x.finishing = true;
    }
    // The filter's envelope.
    if (x.f_stage == kAttack) {
      x.f_level += x.f_attack_step;
      if (x.f_level >= 1) {
        x.f_level = 1;
        x.f_stage = kDecay;
      }
    } else if (x.f_level != p.f_sustain) {
      x.f_level = p.f_sustain + (x.f_level - p.f_sustain) * x.k_f_decay;
      if (std::fabs(x.f_level - p.f_sustain) < 1e-4f) x.f_level = p.f_sustain;  // arrived
    }
    // Pitch: the note, the channel's bend, and the vibrato that comes in after a delay.
    float cents = 0;
    const float depth = p.vibrato_cents * std::clamp((x.age - p.vibrato_delay) / 0.3f, 0.0f, 1.0f) +
                        static_cast<float>(c.modulation) * (50.0f / 127.0f);
    if (depth > 0) cents = depth * Sine01(x.lfo);
    x.lfo = Fraction(x.lfo + p.vibrato_rate * kTick);
    const float semis = static_cast<float>(x.note) - 69.0f + c.bend + cents / 100.0f;
    const bool new_pitch = semis != x.last_semis;
    if (new_pitch) {
      x.last_semis = semis;
      x.d1 = PhaseStep(440.0f / kRate * Exp2(semis / 12.0f));
      x.inv1 = 1.0f / x.d1;
    }
    if (p.kind == Kind::Fm) {
      x.dm = PhaseStep(x.d1 * p.ratio);
      float index_next = p.index_end + (x.index - p.index_end) * x.k_index;
      if (index_next < 1e-6f) index_next = 0;
      x.index_step = (index_next - x.index) / kBlock;
      // The tine starts at its full level and dies away (it is over 60 dB down); it is
      // left out where it would pass the top of the band.
      const float tine_start = x.age == 0 ? p.tine_level : x.tine;
      float tine_next = x.d1 * p.tine_ratio < 0.45f ? tine_start * x.k_tine : 0;
      if (tine_next < p.tine_level * kSilent) tine_next = 0;
      if (x.age == 0) x.tine = tine_start;
      x.tine_step = (tine_next - x.tine) / kBlock;
    } else {
      if (new_pitch) {
        x.d2 = PhaseStep(x.d1 * x.ratio2);
        x.inv2 = 1.0f / x.d2;
      }
      if (x.drive > 0) x.drive_step = (x.drive * x.k_drive - x.drive) / kBlock;
      // A new cutoff when the envelope has moved it by more than 0.3 % (unheard).
      if (x.last_f_level < 0 || std::fabs(x.f_level - x.last_f_level) * p.env_octaves > 0.004f) {
        x.last_f_level = x.f_level;
        SetFilter(x, p.filter, x.cutoff * Exp2(p.env_octaves * x.f_level), p.q);
      }
    }
    target = x.gain * x.level;
  }
  x.age += kTick;
  x.amp_step = (target - x.amp) / kBlock;
  // A filter left ringing with no input decays towards denormal numbers: stop it first.
  if (std::fabs(x.ic1) < 1e-20f) x.ic1 = 0;
  if (std::fabs(x.ic2) < 1e-20f) x.ic2 = 0;
}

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

// FilterGroups for each size of chunk (1 to 3 groups) and each count of low-pass groups.
using FilterFn = void (*)(LaneGroup*);
constexpr FilterFn kFilterGroups[4][4] = {
    {},
    {&FilterGroups<1, 0>, &FilterGroups<1, 1>},
    {&FilterGroups<2, 0>, &FilterGroups<2, 1>, &FilterGroups<2, 2>},
    {&FilterGroups<3, 0>, &FilterGroups<3, 1>, &FilterGroups<3, 2>, &FilterGroups<3, 3>},
};

}  // namespace

void TuneSynth::Engine::RenderBlock(float* out) {
  constexpr int n = kBlock;
  // The oscillators, voice by voice; the filtered voices gathered four to a group, the
  // low passes first.
  Voice* filtered[kVoices];
  Voice* others[kVoices];
  int lows = 0, all = 0;
  for (Voice& x : voice) {
    if (!x.active) continue;
    x.render(x, channel[x.channel].buffer);
    channel[x.channel].used = true;
    // A drum whose noise is over and whose filter has stopped ringing skips its filter.
    const bool quiet = x.drum && !Sounding(x.hiss, x.hiss_step) && x.ic1 == 0 && x.ic2 == 0;
    if (!x.filtered || quiet) {
      x.amp += x.amp_step * static_cast<float>(n);
    } else if (x.low_pass) {
      filtered[lows++] = &x;
    } else {
      others[all++] = &x;
    }
  }
  std::copy(others, others + all, filtered + lows);
  all += lows;
  const int count = (all + kLanes - 1) / kLanes;
  LaneGroup groups[(kVoices + kLanes - 1) / kLanes];
  for (int j = 0; j < count; ++j) {
    LaneGroup& g = groups[j];
    const float half = (j + 1) * kLanes <= lows ? 0.5f : 1.0f;  // low passes only
    for (int lane = 0; lane < kLanes; ++lane) {
      const int at = j * kLanes + lane;
      if (at >= all) {
        g.voice[lane] = nullptr;
        g.in[lane] = nothing;
        g.mix[lane] = nowhere;
        g.ic1[lane] = g.ic2[lane] = g.m11[lane] = g.b1[lane] = g.b2[lane] = g.c1[lane] =
            g.c2[lane] = g.c0[lane] = g.amp[lane] = g.amp_step[lane] = 0;
        continue;
      }
      Voice& x = *filtered[at];
      g.voice[lane] = &x;
      g.in[lane] = x.pre;
      g.mix[lane] = channel[x.channel].buffer;
      g.ic1[lane] = x.ic1;
      g.ic2[lane] = x.ic2;
      g.m11[lane] = x.m11;
      g.b1[lane] = x.b1;
      g.b2[lane] = x.b2;
      g.c1[lane] = x.c1;
      g.c2[lane] = x.c2;
      g.c0[lane] = x.c0;
      g.amp[lane] = x.amp * half;
      g.amp_step[lane] = x.amp_step * half;
    }
  }
  // Three groups at a time at most (more would not fit the registers), the groups of low
  // passes first in each.
  const int low_groups = lows / kLanes;
  for (int j = 0; j < count;) {
    const int left = count - j;
    const int size = left >= 5 || left == 3 ? 3 : left >= 2 ? 2 : 1;
    const int chunk_lows = std::clamp(low_groups - j, 0, size);
    kFilterGroups[size][chunk_lows](groups + j);
    j += size;
  }
  for (int j = 0; j < count; ++j) {
    const LaneGroup& g = groups[j];
    for (int lane = 0; lane < kLanes; ++lane) {
      Voice* x = g.voice[lane];
      if (x == nullptr) continue;
      x->ic1 = g.ic1[lane];
      x->ic2 = g.ic2[lane];
      x->amp += x->amp_step * static_cast<float>(n);
    }
  }
  // The channels into the mix, both sides and the reverb's send, a quad of samples at a
  // time over every channel that sounded: those at rest at their gains, then those gliding
  // to new ones.
  struct Gains {
    float* buffer;
    F4 left, right, send;     // at rest: the gains; gliding: where they start
    F4 left4, right4, send4;  // gliding: their steps over a quad
  };
  Gains steady[kChannels], gliding[kChannels];
  int at_rest = 0, moving = 0;
  for (MidiChannel& c : channel) {
    if (c.used) {
      const bool glides = c.left_step != 0 || c.right_step != 0 || c.send_step != 0;
      Gains& g = glides ? gliding[moving++] : steady[at_rest++];
      g.buffer = c.buffer;
      if (glides) {
        g.left = c.left + kRamp * c.left_step;
        g.right = c.right + kRamp * c.right_step;
        g.send = c.send + kRamp * c.send_step;
        g.left4 = Splat(4 * c.left_step);
        g.right4 = Splat(4 * c.right_step);
        g.send4 = Splat(4 * c.send_step);
      } else {
        g.left = Splat(c.left);
        g.right = Splat(c.right);
        g.send = Splat(c.send);
      }
      c.used = false;
    }
    c.left += c.left_step * static_cast<float>(n);
    c.right += c.right_step * static_cast<float>(n);
    c.send += c.send_step * static_cast<float>(n);
  }
  for (int i = 0; i < n; i += 4) {
    F4 l{}, r{}, to_reverb{};
    for (int k = 0; k < at_rest; ++k) {
      const Gains& g = steady[k];
      const F4 x = Load4(g.buffer + i);
      Store4(g.buffer + i, F4{});  // empty for the next block
      l += x * g.left;
      r += x * g.right;
      to_reverb += x * g.send;
    }
    for (int k = 0; k < moving; ++k) {
      Gains& g = gliding[k];
      const F4 x = Load4(g.buffer + i);
      Store4(g.buffer + i, F4{});
      l += x * g.left;
      r += x * g.right;
      to_reverb += x * g.send;
      g.left += g.left4;
      g.right += g.right4;
      g.send += g.send4;
    }
    Store4(mix_l + i, l);
    Store4(mix_r + i, r);
    Store4(send + i, to_reverb);
  }
  static_assert(n <= SharedReverb::kMaxSamples);
  alignas(16) float wet_l[kBlock];
  alignas(16) float wet_r[kBlock];
  reverb.Process(send, wet_l, wet_r, n);
  Finish(wet_l, wet_r, out);
}

// The mix and its reverb at the master level, through a blocker for the offset a narrow
// pulse leaves (y = x - x' + a y') and the limiter, into the stereo block. Four samples a
// step: the blocker's recursion is unrolled over them.
void TuneSynth::Engine::Finish(const float* wet_l, const float* wet_r, float* out) {
  constexpr float a = 0.9995f, a2 = a * a, a3 = a2 * a, a4 = a3 * a;
  constexpr F4 powers = {a, a2, a3, a4};
  constexpr F4 zero = {};
  F4 in_l = Splat(dc_in_l), out_l = Splat(dc_out_l);
  F4 in_r = Splat(dc_in_r), out_r = Splat(dc_out_r);
  auto blocker = [&](F4 x, F4& in, F4& y) {
    F4 d = x - __builtin_shufflevector(in, x, 3, 4, 5, 6);
    d += a * __builtin_shufflevector(zero, d, 0, 4, 5, 6);
    d += a2 * __builtin_shufflevector(zero, d, 0, 1, 4, 5);
    in = x;
    y = d + powers * __builtin_shufflevector(y, y, 3, 3, 3, 3);
  };
  F4 loudest{};
  for (int i = 0; i < kBlock; i += 4) {
    blocker((Load4(mix_l + i) + Load4(wet_l + i) * kReverbWet) * kMasterGain, in_l, out_l);
    blocker((Load4(mix_r + i) + Load4(wet_r + i) * kReverbWet) * kMasterGain, in_r, out_r);
    Store4(out + 2 * i, __builtin_shufflevector(out_l, out_r, 0, 4, 1, 5));
    Store4(out + 2 * i + 4, __builtin_shufflevector(out_l, out_r, 2, 6, 3, 7));
    const F4 a_l = Abs4(out_l), a_r = Abs4(out_r);
    loudest = loudest > a_l ? loudest : a_l;
    loudest = loudest > a_r ? loudest : a_r;
  }
  dc_in_l = in_l[3];
  dc_out_l = out_l[3];
  dc_in_r = in_r[3];
  dc_out_r = out_r[3];
  // Only a loud block needs the limiter (it leaves the rest as it is).
  if (std::max({loudest[0], loudest[1], loudest[2], loudest[3]}) > kKnee) {
    for (int i = 0; i < 2 * kBlock; ++i) out[i] = SoftLimit(out[i]);
  }
  // Silence must not decay into denormal numbers, which are slow to compute with.
  if (std::fabs(dc_out_l) < 1e-15f) dc_out_l = 0;
  if (std::fabs(dc_out_r) < 1e-15f) dc_out_r = 0;
}

// =====================================================================================
// The sequencer
// =====================================================================================
TuneSynth::TuneSynth() : engine_(std::make_unique<Engine>()) {
  Restart();
}
TuneSynth::~TuneSynth() = default;

bool TuneSynth::Load(std::span<const uint8_t> file) {
  MidiTimeline song;
  const bool ok = ReadMidiTimeline(file, kSampleRate, song);
  Load(std::move(song));
  return ok;
}

void TuneSynth::Load(MidiTimeline song) {
  song_ = std::move(song);
  Restart();
}

void TuneSynth::Restart() {
  engine_->Reset();
  sequencing_ = true;
  next_event_ = 0;
  position_ = 0;
  played_ = 0;
  block_at_ = kBlock;
}

void TuneSynth::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  if (status < 0x80 || status >= 0xF0) return;
  engine_->Dispatch(status, data1, data2);
}

int TuneSynth::ActiveVoices() const {
  return engine_->CountActive();
}

void TuneSynth::ControlTick() {
  Engine& e = *engine_;
  if (sequencing_) {
    const auto& events = song_.events;
    for (size_t applied = 0; applied < kEventsPerTick && next_event_ < events.size() &&
                             events[next_event_].sample <= position_;
         ++applied, ++next_event_) {
      const MidiEvent& m = events[next_event_];
      e.Dispatch(m.status, m.data1, m.data2);
    }
  }
  // A channel's level and pan glide through a block while its voices sound, and are
  // simply set while none does yet (a controller sent with the first note counts at once).
  bool sounding[kChannels] = {};
  for (const Voice& x : e.voice) {
    if (x.active && x.age > 0) sounding[x.channel] = true;
  }
  for (int c = 0; c < kChannels; ++c) {
    const MidiChannel& ch = e.channel[static_cast<size_t>(c)];
    if (ch.changed || ch.gliding) e.UpdateChannelGains(c, !sounding[c]);
  }
  for (int v = 0; v < kVoices; ++v) {
    Voice& x = e.voice[static_cast<size_t>(v)];
    if (!x.active) continue;
    if (x.finishing) {
      e.Free(v);
    } else {
      e.UpdateVoice(v);
    }
  }
}

// The song has reached its end: what is left of its events is played, then it starts
// over (the voices still sounding ring on) or, played once, stops sequencing.
void TuneSynth::EndPass() {
  Engine& e = *engine_;
  const auto& events = song_.events;
  for (size_t applied = 0; applied < kEventsPerTick && next_event_ < events.size();
       ++applied, ++next_event_) {
    const MidiEvent& m = events[next_event_];
    e.Dispatch(m.status, m.data1, m.data2);
  }
  if (!looping_ || song_.length < kShortestLoop) {
    sequencing_ = false;
    return;
  }
  position_ -= song_.length;  // what the block grid overshot: the next pass keeps exact time
  next_event_ = 0;
}

// The next control block: the song's events up to its start, the voices' control step, and
// its samples.
void TuneSynth::NextBlock() {
  if (sequencing_ && position_ >= song_.length) EndPass();
  ControlTick();
  engine_->RenderBlock(engine_->block);
  if (sequencing_) position_ += kBlock;
  block_at_ = 0;
}

bool TuneSynth::Render(float* out, size_t frames) {
  while (frames > 0) {
    if (block_at_ == kBlock) NextBlock();
    const size_t n = std::min(frames, static_cast<size_t>(kBlock - block_at_));
    std::memcpy(out, engine_->block + 2 * block_at_, 2 * n * sizeof(float));
    out += 2 * n;
    frames -= n;
    block_at_ += static_cast<int>(n);
    played_ += n;
  }
  return Ended();
}

uint32_t TuneSynth::Passes() const {
  if (song_.length == 0) return 1;
  if (looping_ && song_.length >= kShortestLoop)
    return static_cast<uint32_t>(played_ / song_.length);
  return played_ >= song_.length ? 1 : 0;
}

namespace {

// Samples as 16-bit numbers, rounded half away from zero.
inline I4 Pcm4(F4 s) {
  s = s < -1.0f ? Splat(-1) : s;
  s = s > 1.0f ? Splat(1) : s;
  // Half a step with the sample's sign, added before rounding towards zero.
  const F4 half = reinterpret_cast<F4>((reinterpret_cast<I4>(s) & int32_t{INT32_MIN}) |
                                       reinterpret_cast<I4>(Splat(0.5f)));
  return __builtin_convertvector(s * 32767.0f + half, I4);
}

void ToPcm(const float* in, int16_t* out, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const I4 a = Pcm4(Load4(in + i)), b = Pcm4(Load4(in + i + 4));
#if defined(__SSE2__)
    const __m128i pcm = _mm_packs_epi32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pcm);
#else
    for (int k = 0; k < 4; ++k) {
      out[i + k] = static_cast<int16_t>(a[k]);
      out[i + 4 + k] = static_cast<int16_t>(b[k]);
    }
#endif
  }
  for (; i < count; ++i) {
    const float s = std::clamp(in[i], -1.0f, 1.0f) * 32767.0f;
    out[i] = static_cast<int16_t>(s < 0 ? s - 0.5f : s + 0.5f);
  }
}

}  // namespace

bool TuneSynth::Render(int16_t* out, size_t frames) {
  while (frames > 0) {
    if (block_at_ == kBlock) NextBlock();
    const size_t n = std::min(frames, static_cast<size_t>(kBlock - block_at_));
    ToPcm(engine_->block + 2 * block_at_, out, 2 * n);
    out += 2 * n;
    frames -= n;
    block_at_ += static_cast<int>(n);
    played_ += n;
  }
  return Ended();
}

}  // namespace zanthor
