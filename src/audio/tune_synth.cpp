#include "audio/tune_synth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "audio/tune_instruments.h"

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
constexpr int kGroups = TuneSynth::kVoices / kLanes;
constexpr int kChannels = 16;
constexpr int kDrumChannel = 9;
constexpr size_t kEventsPerTick = 256;  // more in one block wait for the next
constexpr uint64_t kShortestLoop = TuneSynth::kSampleRate / 100;  // shorter songs play once
constexpr float kSilent = 1e-3f;  // -60 dB: a voice this quiet is over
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
inline F4 Abs4(F4 v) {
  return v < 0.0f ? -v : v;
}
// The fractional part, for values from -2^31 to 2^31.
inline F4 Fraction4(F4 v) {
  const F4 whole = __builtin_convertvector(__builtin_convertvector(v, I4), F4);
  const F4 f = v - whole;
  return f < 0.0f ? f + 1.0f : f;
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
  return p * std::bit_cast<float>(exponent);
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

// The same for four phases at once.
inline F4 Sine4(F4 x) {
  const F4 t = x - 0.5f;
  const F4 y = 8.0f * t - 16.0f * t * Abs4(t);
  return -(0.225f * (y * Abs4(y) - y) + y);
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
    return p < width ? Splat(1) : Splat(-1);
  } else if constexpr (W == Wave::Triangle) {
    return 4.0f * Abs4(p - 0.5f) - 1.0f;
  } else if constexpr (W == Wave::Sine) {
    return Sine4(p);
  } else {
    return F4{};
  }
}

// The polynomial band-limited step (PolyBLEP): the correction that takes the alias out of a
// jump by `gain` / 2 in a wave at the phase `edge`, for each sample within one step of it.
// The jumps come once a cycle, so only the samples around them are looked at: those whose
// phase lies within `dt` of the edge, before or after.
void SmoothEdge(float* out, const float* phases, float dt, float inv, float edge, float gain) {
  if (!(dt > 0)) return;  // a phase that does not move has no jumps
  uint64_t done = 0;
  auto fix = [&](int i) {
    if (i < 0 || i >= kBlock || (done >> i & 1)) return;
    done |= uint64_t{1} << i;
    float t = phases[i] - edge;
    if (t < 0) t += 1;
    if (t < dt) {
      const float x = t * inv;
      out[i] += gain * (x + x - x * x - 1);
    } else if (t > 1 - dt) {
      const float x = (t - 1) * inv;
      out[i] += gain * (x * x + x + x + 1);
    }
  };
  float t0 = phases[0] - edge;
  if (t0 < 0) t0 += 1;
  fix(0);
  if (!(t0 >= 0 && t0 <= 1)) return;
  // Where the phase passes the edge: first after (1 - t0) / dt samples, then every 1 / dt
  // (a block holds at most kBlock * kTopStep cycles).
  for (int cycle = 0; cycle <= kBlock; ++cycle) {
    const float at = (1 - t0 + static_cast<float>(cycle)) * inv;
    if (!(at < static_cast<float>(kBlock) + 1)) break;
    const int i = static_cast<int>(at);
    for (int k = i - 1; k <= i + 2; ++k) fix(k);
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

// A phase's four lanes moved on by four samples (`step4`, under 1), back into [0, 1): a
// comparison's true is -1, so adding it takes one off.
inline F4 NextQuad(F4 p, F4 step4) {
  p += step4;
  return p + __builtin_convertvector(p >= 1.0f, F4);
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
  const Patch* patch = nullptr;
  const Drum* kit = nullptr;
  // Writes the voice's block: into `pre` what goes through the filter, into `post` what
  // passes by it.
  void (*render)(Voice&, float* pre, float* post) = nullptr;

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

  // FM
  float index = 0, index_step = 0, k_index = 0;
  float tine = 0, tine_step = 0, k_tine = 0;
  // drums: the tone's level and pitch, the noise's level
  float tone = 0, tone_step = 0, k_tone = 0;
  float hiss = 0, hiss_step = 0, k_hiss = 0;
  float hz = 0, k_drop = 0;
};

struct TuneSynth::Channel {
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
  bool changed = true;  // volume, expression, pan or reverb moved since the last block
  bool used = false;    // a voice wrote into `buffer` this block
  alignas(16) float buffer[kBlock] = {};
};

// Four voices side by side through one filter stage: what their oscillators give (`pre`
// through the filter, `post` around it), then the filter and the level.
struct alignas(16) LaneGroup {
  F4 ic1{}, ic2{};      // the filters' state
  F4 a1{}, a2{}, a3{};  // their coefficients
  // Which output each lane takes, as weights of the input, the band and the low output:
  // low pass (0, 0, 1), band pass (0, 1, 0), high pass (1, -k, -1); all 0 for none.
  F4 w_in{}, w_band{}, w_low{};
  F4 amp{}, amp_step{};
  alignas(16) float pre[kLanes][kBlock] = {};
  alignas(16) float post[kLanes][kBlock] = {};
  alignas(16) float out[kLanes][kBlock] = {};
  int active = 0;
  bool has_post = false;  // some voice writes `post` this block (FM, drums)
};

// A small stereo reverb run at half the sample rate (its tail is dark anyway): four
// delay lines of their own lengths in one feedback loop, mixed into each other at every
// pass (an orthogonal 4 x 4 matrix) and darkened a little, side by side in one register.
// The left output takes two of the lines, the right the other two.
class SharedReverb {
 public:
  void Clear() { *this = SharedReverb{}; }

  // Adds the reverb of `n` samples of `in` (n even) to `left` and `right`: one step for
  // each pair of samples, the output halfway between steps interpolated.
  void Process(const float* in, float* left, float* right, int n) {
    for (int i = 0; i < n; i += 2) {
      const float x = (in[i] + in[i + 1]) * 0.5f + 1e-20f;  // the offset keeps denormals out
      const F4 y = {lines_[(at_ - kLength[0]) & kMask][0], lines_[(at_ - kLength[1]) & kMask][1],
                    lines_[(at_ - kLength[2]) & kMask][2], lines_[(at_ - kLength[3]) & kMask][3]};
      damped_ += kDamping * (y - damped_);
      // The mixing matrix (a Hadamard matrix, halved) in two butterfly steps.
      const F4 even = __builtin_shufflevector(damped_, damped_, 0, 0, 2, 2);
      const F4 odd = __builtin_shufflevector(damped_, damped_, 1, 1, 3, 3);
      const F4 first = even + odd * F4{1, -1, 1, -1};
      const F4 low = __builtin_shufflevector(first, first, 0, 1, 0, 1);
      const F4 high = __builtin_shufflevector(first, first, 2, 3, 2, 3);
      const F4 mixed = (low + high * F4{1, 1, -1, -1}) * (0.5f * kFeedback);
      lines_[at_ & kMask] = mixed + x;
      ++at_;
      const float l = y[0] + y[1];
      const float r = y[2] + y[3];
      left[i] += last_l_;
      right[i] += last_r_;
      left[i + 1] += (last_l_ + l) * 0.5f;
      right[i + 1] += (last_r_ + r) * 0.5f;
      last_l_ = l;
      last_r_ = r;
    }
  }

 private:
  static constexpr uint32_t kMask = 1023;
  static constexpr uint32_t kLength[4] = {557, 617, 691, 751};  // at 22050 Hz: 25 to 34 ms
  static constexpr float kFeedback = 0.89f;                     // about 1.8 s to fall 60 dB
  static constexpr float kDamping = 0.55f;
  std::array<F4, kMask + 1> lines_{};
  F4 damped_{};
  uint32_t at_ = 0;
  float last_l_ = 0, last_r_ = 0;
};

struct TuneSynth::Engine {
  Curves curves;
  std::array<Voice, kVoices> voice{};
  std::array<LaneGroup, kGroups> group{};
  LaneGroup idle;  // silent: the partner of an odd group out
  std::array<Channel, kChannels> channel{};
  SharedReverb reverb;
  uint32_t serial = 0;
  float dc_in_l = 0, dc_out_l = 0, dc_in_r = 0, dc_out_r = 0;
  alignas(16) float mix_l[kBlock] = {};
  alignas(16) float mix_r[kBlock] = {};
  alignas(16) float send[kBlock] = {};
  alignas(16) float block[2 * kBlock] = {};  // the block being handed out, stereo

  void Reset() {
    for (int v = 0; v < kVoices; ++v) Free(v);
    for (Channel& c : channel) c = Channel{};
    for (int c = 0; c < kChannels; ++c) UpdateChannelGains(c, true);
    reverb.Clear();
    serial = 0;
    dc_in_l = dc_out_l = dc_in_r = dc_out_r = 0;
  }

  // ---- voices ---------------------------------------------------------------------------
  LaneGroup& GroupOf(int v) { return group[static_cast<size_t>(v / kLanes)]; }

  void ClearLane(int v) {
    LaneGroup& g = GroupOf(v);
    const int lane = v % kLanes;
    g.ic1[lane] = g.ic2[lane] = 0;
    g.amp[lane] = g.amp_step[lane] = 0;
    g.w_in[lane] = g.w_band[lane] = g.w_low[lane] = 0;
    g.a1[lane] = g.a2[lane] = g.a3[lane] = 0;
    for (int i = 0; i < kBlock; ++i) g.pre[lane][i] = g.post[lane][i] = 0;
  }

  void Free(int v) {
    Voice& voice_v = voice[static_cast<size_t>(v)];
    if (voice_v.active) --GroupOf(v).active;
    voice_v = Voice{};
    ClearLane(v);
  }

  int CountActive() const {
    int n = 0;
    for (const Voice& v : voice) n += v.active ? 1 : 0;
    return n;
  }

  // A voice for a new note: a free one (in the busiest group that has one, since every
  // group with a voice in it costs its filters), else the quietest of those already let
  // go, else the oldest.
  int TakeVoice() {
    int free = -1;
    for (int v = 0; v < kVoices; ++v) {
      if (voice[static_cast<size_t>(v)].active) continue;
      if (free < 0 || GroupOf(v).active > GroupOf(free).active) free = v;
    }
    if (free >= 0) return free;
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
    Channel& c = channel[static_cast<size_t>(ch)];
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
    Channel& c = channel[static_cast<size_t>(ch)];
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
    Channel& c = channel[static_cast<size_t>(ch)];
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
    Channel& c = channel[static_cast<size_t>(ch)];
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
    Channel& c = channel[static_cast<size_t>(ch)];
    if (!c.changed) {  // the last glide has arrived: it stays there
      if (c.left_step != 0 || c.right_step != 0 || c.send_step != 0) {
        c.left = c.left_target;
        c.right = c.right_target;
        c.send = c.send_target;
        c.left_step = c.right_step = c.send_step = 0;
      }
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
    if (jump) {
      c.left = left;
      c.right = right;
      c.send = to_reverb;
    }
    c.left_step = (left - c.left) / kBlock;
    c.right_step = (right - c.right) / kBlock;
    c.send_step = (to_reverb - c.send) / kBlock;
  }

  void UpdateVoice(int v);
  void RenderBlock(float* out);  // one control block, stereo
};

namespace {

// ---- the oscillators of one voice for one block, four samples at a time -------------------
// A phase that starts the block at `p` and moves `dt` a sample: its four samples from the
// `k`-th quad on, and where it stands after the block.
inline F4 PhaseQuad(float p, float dt, int k) {
  return Fraction4(Splat(p) + (kRamp + static_cast<float>(4 * k)) * dt);
}
inline float PhaseAfterBlock(float p, float dt) {
  return Fraction(p + static_cast<float>(kBlock) * dt);
}

template <Wave W1, Wave W2, bool Noise>
void RenderSubtractive(TuneSynth::Voice& v, float* pre, float*) {
  const float width = v.patch->width;
  const float level2 = v.patch->level2;
  const float noise = v.patch->noise;
  const F4 step1 = Splat(4 * v.d1), step2 = Splat(4 * v.d2);
  F4 p1 = PhaseQuad(v.p1, v.d1, 0), p2 = PhaseQuad(v.p2, v.d2, 0);
  alignas(16) float phases1[kBlock], phases2[kBlock];
  U4 seeds = v.noise;
  for (int k = 0; k < kBlock / 4; ++k) {
    F4 s = Oscillator4<W1>(p1, width);
    if constexpr (kJumps<W1>) Store4(phases1 + 4 * k, p1);
    p1 = NextQuad(p1, step1);
    if constexpr (W2 != Wave::None) {
      s += level2 * Oscillator4<W2>(p2, width);
      if constexpr (kJumps<W2>) Store4(phases2 + 4 * k, p2);
      p2 = NextQuad(p2, step2);
    }
    if constexpr (Noise) s += noise * Noise4(seeds);
    Store4(pre + 4 * k, s);
  }
  if constexpr (kJumps<W1>) SmoothJumps<W1>(pre, phases1, v.d1, v.inv1, width, 1);
  if constexpr (kJumps<W2>) SmoothJumps<W2>(pre, phases2, v.d2, v.inv2, width, level2);
  v.noise = seeds;
  v.p1 = PhaseAfterBlock(v.p1, v.d1);
  v.p2 = PhaseAfterBlock(v.p2, v.d2);
}

void RenderFm(TuneSynth::Voice& v, float*, float* post) {
  const float ratio = v.patch->tine_ratio;
  const bool tine = v.tine != 0 || v.tine_step != 0;
  const F4 step_c = Splat(4 * v.d1), step_m = Splat(4 * v.dm);
  F4 carrier = PhaseQuad(v.p1, v.d1, 0), modulator = PhaseQuad(v.pm, v.dm, 0);
  F4 index = v.index + kRamp * v.index_step;
  const F4 index_step = Splat(4 * v.index_step);
  for (int k = 0; k < kBlock / 4; ++k) {
    F4 s = Sine4(Fraction4(carrier + index * Sine4(modulator)));
    if (tine) {  // until the tine has died away
      const F4 level = v.tine + (kRamp + static_cast<float>(4 * k)) * v.tine_step;
      s += level * Sine4(Fraction4(carrier * ratio));
    }
    Store4(post + 4 * k, s);
    carrier = NextQuad(carrier, step_c);
    modulator = NextQuad(modulator, step_m);
    index += index_step;
  }
  v.p1 = PhaseAfterBlock(v.p1, v.d1);
  v.pm = PhaseAfterBlock(v.pm, v.dm);
  v.index += kBlock * v.index_step;
  v.tine += kBlock * v.tine_step;
}

void RenderDrum(TuneSynth::Voice& v, float* pre, float* post) {
  const F4 step = Splat(4 * v.d1);
  F4 phase = PhaseQuad(v.p1, v.d1, 0);
  U4 seeds = v.noise;
  for (int k = 0; k < kBlock / 4; ++k) {
    const F4 at = kRamp + static_cast<float>(4 * k);
    Store4(pre + 4 * k, (v.hiss + at * v.hiss_step) * Noise4(seeds));
    Store4(post + 4 * k, (v.tone + at * v.tone_step) * Sine4(phase));
    phase = NextQuad(phase, step);
  }
  v.noise = seeds;
  v.p1 = PhaseAfterBlock(v.p1, v.d1);
  v.tone += kBlock * v.tone_step;
  v.hiss += kBlock * v.hiss_step;
}

using RenderFn = void (*)(TuneSynth::Voice&, float*, float*);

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

// tan(x) for the filter's warping, from a rational fit; close enough up to x = 1.4.
float WarpedTan(float x) {
  const float x2 = x * x;
  return x * (15 - x2) / (15 - 6 * x2);
}

void SetFilter(LaneGroup& g, int lane, Filter mode, float hz, float q) {
  hz = std::clamp(hz, 20.0f, 16000.0f);
  const float gain = WarpedTan(3.14159265f * hz / kRate);
  const float k = 1.0f / std::max(q, 0.5f);
  const float a1 = 1.0f / (1.0f + gain * (gain + k));
  g.a1[lane] = a1;
  g.a2[lane] = gain * a1;
  g.a3[lane] = gain * gain * a1;
  g.w_in[lane] = mode == Filter::High ? 1.0f : 0.0f;
  g.w_band[lane] = mode == Filter::Band ? 1.0f : mode == Filter::High ? -k : 0.0f;
  g.w_low[lane] = mode == Filter::Low ? 1.0f : mode == Filter::High ? -1.0f : 0.0f;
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
  const Channel& c = channel[static_cast<size_t>(ch)];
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
    ++GroupOf(v).active;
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
  }
  x.serial = ++serial;
  x.channel = static_cast<uint8_t>(ch);
  x.note = static_cast<uint8_t>(note);
  x.velocity = static_cast<uint8_t>(velocity);
  x.finishing = x.fading = x.released = x.held = false;
  x.drum = drum;
  x.age = 0;
  x.lfo = 0;
  LaneGroup& g = GroupOf(v);
  const int lane = v % kLanes;
  if (drum) {
    x.kit = kit;
    x.patch = nullptr;
    x.render = &RenderDrum;
    x.gain = curves.velocity[velocity] * kit->gain;
    x.hz = kit->tone_start;
    x.k_drop = GlidePerTick(kit->tone_drop);
    x.k_tone = FallPerTick(kit->tone_decay);
    x.k_hiss = FallPerTick(kit->noise_decay);
    x.stage = kAttack;
    SetFilter(g, lane, kit->noise_filter, kit->noise_cutoff, kit->noise_q);
  } else {
    const Patch& p = *patch;
    x.patch = patch;
    x.kit = nullptr;
    x.render = RendererFor(p);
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
    g.amp[lane] = 0;
    g.amp_step[lane] = 0;
  }
}

// One control step of a voice: its envelopes a block on, and its pitch, filter and level
// for the block to come.
void TuneSynth::Engine::UpdateVoice(int v) {
  Voice& x = voice[static_cast<size_t>(v)];
  LaneGroup& g = GroupOf(v);
  const int lane = v % kLanes;
  const Channel& c = channel[x.channel];
  if (x.fading) {  // cut off: down to silence over this block, then free
    x.finishing = true;
    x.index_step = x.tine_step = x.tone_step = x.hiss_step = 0;
    g.amp_step[lane] = -g.amp[lane] / kBlock;
    return;
  }
  float target = 0;
  if (x.drum) {
    const Drum& d = *x.kit;
    if (x.stage == kAttack) {  // struck: the tone and the noise rise through this block
      x.stage = kDecay;
      x.tone_step = ((d.tone_start > 0 ? d.tone_level : 0) - x.tone) / kBlock;
      x.hiss_step = (d.noise_level - x.hiss) / kBlock;
    } else {
      // A part that has died away stops at 0 (numbers this small would turn denormal and
      // slow every step they take part in).
      if (x.tone < kSilent * 1e-3f) x.tone = 0;
      if (x.hiss < kSilent * 1e-3f) x.hiss = 0;
      x.tone_step = (x.tone * x.k_tone - x.tone) / kBlock;
      x.hiss_step = (x.hiss * x.k_hiss - x.hiss) / kBlock;
      if (std::max(x.tone, x.hiss) < kSilent) x.finishing = true;
    }
    x.hz = d.tone_end + (x.hz - d.tone_end) * x.k_drop;
    x.d1 = PhaseStep(x.hz / kRate);
    target = x.finishing ? 0 : x.gain;
  } else {
    const Patch& p = *x.patch;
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
        if (p.sustain == 0 && x.level < kSilent) x.stage = kDone;
        break;
      case kRelease:
        x.level *= x.k_release;
        if (x.level < kSilent) x.stage = kDone;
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
      // The tine starts at its full level and dies away; it is left out where it would
      // pass the top of the band.
      const float tine_start = x.age == 0 ? p.tine_level : x.tine;
      float tine_next = x.d1 * p.tine_ratio < 0.45f ? tine_start * x.k_tine : 0;
      if (tine_next < 1e-6f) tine_next = 0;
      if (x.age == 0) x.tine = tine_start;
      x.tine_step = (tine_next - x.tine) / kBlock;
      g.w_in[lane] = g.w_band[lane] = g.w_low[lane] = 0;
    } else {
      if (new_pitch) {
        x.d2 = PhaseStep(x.d1 * x.ratio2);
        x.inv2 = 1.0f / x.d2;
      }
      // A new cutoff when the envelope has moved it by more than 0.3 % (unheard).
      if (x.last_f_level < 0 || std::fabs(x.f_level - x.last_f_level) * p.env_octaves > 0.004f) {
        x.last_f_level = x.f_level;
        SetFilter(g, lane, p.filter, x.cutoff * Exp2(p.env_octaves * x.f_level), p.q);
      }
    }
    target = x.gain * x.level;
  }
  x.age += kTick;
  g.amp_step[lane] = (target - g.amp[lane]) / kBlock;
  // A filter left ringing with no input decays towards denormal numbers: stop it first.
  if (std::fabs(g.ic1[lane]) < 1e-20f) g.ic1[lane] = 0;
  if (std::fabs(g.ic2[lane]) < 1e-20f) g.ic2[lane] = 0;
}

namespace {

// One sample of four voices' filters (a state-variable filter in trapezoidal form) and
// levels.
struct LaneState {
  F4 ic1, ic2, amp;
  inline F4 Step(const LaneGroup& g, F4 x, F4 post) {
    const F4 v3 = x - ic2;
    const F4 v1 = g.a1 * ic1 + g.a2 * v3;
    const F4 v2 = ic2 + g.a2 * ic1 + g.a3 * v3;
    ic1 = v1 + v1 - ic1;
    ic2 = v2 + v2 - ic2;
    const F4 y = (g.w_in * x + g.w_band * v1 + g.w_low * v2 + post) * amp;
    amp += g.amp_step;
    return y;
  }
};

// Four samples of a group's four lanes, one sample a register.
struct Quad {
  F4 s0, s1, s2, s3;
  static Quad Read(const float (*rows)[kBlock], int i) {
    Quad q{Load4(rows[0] + i), Load4(rows[1] + i), Load4(rows[2] + i), Load4(rows[3] + i)};
    Transpose(q.s0, q.s1, q.s2, q.s3);
    return q;
  }
  void Write(float (*rows)[kBlock], int i) {
    Transpose(s0, s1, s2, s3);
    Store4(rows[0] + i, s0);
    Store4(rows[1] + i, s1);
    Store4(rows[2] + i, s2);
    Store4(rows[3] + i, s3);
  }
};

template <bool Post>
void FilterPair(LaneGroup& a, LaneGroup& b) {
  LaneState sa{a.ic1, a.ic2, a.amp}, sb{b.ic1, b.ic2, b.amp};
  for (int i = 0; i < kBlock; i += 4) {
    const Quad xa = Quad::Read(a.pre, i), xb = Quad::Read(b.pre, i);
    const Quad pa = Post ? Quad::Read(a.post, i) : Quad{};
    const Quad pb = Post ? Quad::Read(b.post, i) : Quad{};
    Quad ya, yb;
    ya.s0 = sa.Step(a, xa.s0, pa.s0);
    yb.s0 = sb.Step(b, xb.s0, pb.s0);
    ya.s1 = sa.Step(a, xa.s1, pa.s1);
    yb.s1 = sb.Step(b, xb.s1, pb.s1);
    ya.s2 = sa.Step(a, xa.s2, pa.s2);
    yb.s2 = sb.Step(b, xb.s2, pb.s2);
    ya.s3 = sa.Step(a, xa.s3, pa.s3);
    yb.s3 = sb.Step(b, xb.s3, pb.s3);
    ya.Write(a.out, i);
    yb.Write(b.out, i);
  }
  a.ic1 = sa.ic1;
  a.ic2 = sa.ic2;
  a.amp = sa.amp;
  b.ic1 = sb.ic1;
  b.ic2 = sb.ic2;
  b.amp = sb.amp;
}

}  // namespace

void TuneSynth::Engine::RenderBlock(float* out) {
  constexpr int n = kBlock;
  std::fill(mix_l, mix_l + n, 0.0f);
  std::fill(mix_r, mix_r + n, 0.0f);
  std::fill(send, send + n, 0.0f);
  // The oscillators, voice by voice.
  LaneGroup* busy[kGroups];
  int groups = 0;
  for (int gi = 0; gi < kGroups; ++gi) {
    LaneGroup& g = group[static_cast<size_t>(gi)];
    if (g.active == 0) continue;
    busy[groups++] = &g;
    g.has_post = false;
    for (int lane = 0; lane < kLanes; ++lane) {
      Voice& x = voice[static_cast<size_t>(gi * kLanes + lane)];
      if (!x.active) continue;
      x.render(x, g.pre[lane], g.post[lane]);
      g.has_post |= x.drum || x.patch->kind == Kind::Fm;
    }
  }
  // The filters, two groups of four voices side by side (two chains of dependent steps
  // overlap); an odd group out is paired with a silent one.
  for (int j = 0; j < groups; j += 2) {
    LaneGroup& a = *busy[j];
    LaneGroup& b = j + 1 < groups ? *busy[j + 1] : idle;
    if (a.has_post || b.has_post) {
      FilterPair<true>(a, b);
    } else {
      FilterPair<false>(a, b);
    }
  }
  for (int gi = 0; gi < kGroups; ++gi) {
    LaneGroup& g = group[static_cast<size_t>(gi)];
    if (g.active == 0) continue;
    for (int lane = 0; lane < kLanes; ++lane) {
      const Voice& x = voice[static_cast<size_t>(gi * kLanes + lane)];
      if (!x.active) continue;
      Channel& c = channel[x.channel];
      for (int i = 0; i < n; i += 4)
        Store4(c.buffer + i, Load4(c.buffer + i) + Load4(g.out[lane] + i));
      c.used = true;
    }
  }
  for (Channel& c : channel) {
    if (c.used && c.left_step == 0 && c.right_step == 0 && c.send_step == 0) {
      const F4 l = Splat(c.left), r = Splat(c.right), to_reverb = Splat(c.send);
      for (int i = 0; i < n; i += 4) {
        const F4 x = Load4(c.buffer + i);
        Store4(mix_l + i, Load4(mix_l + i) + x * l);
        Store4(mix_r + i, Load4(mix_r + i) + x * r);
        Store4(send + i, Load4(send + i) + x * to_reverb);
        Store4(c.buffer + i, F4{});
      }
      c.used = false;
    } else if (c.used) {  // gliding to a new level or place
      for (int i = 0; i < n; i += 4) {
        const F4 at = kRamp + static_cast<float>(i);
        const F4 x = Load4(c.buffer + i);
        Store4(mix_l + i, Load4(mix_l + i) + x * (c.left + at * c.left_step));
        Store4(mix_r + i, Load4(mix_r + i) + x * (c.right + at * c.right_step));
        Store4(send + i, Load4(send + i) + x * (c.send + at * c.send_step));
        Store4(c.buffer + i, F4{});
      }
      c.used = false;
    }
    c.left += c.left_step * static_cast<float>(n);
    c.right += c.right_step * static_cast<float>(n);
    c.send += c.send_step * static_cast<float>(n);
  }
  float wet_l[kBlock] = {}, wet_r[kBlock] = {};
  reverb.Process(send, wet_l, wet_r, n);
  for (int i = 0; i < n; ++i) {
    // The master level, and a blocker for the offset a narrow pulse leaves.
    const float l = (mix_l[i] + wet_l[i] * kReverbWet) * kMasterGain;
    const float r = (mix_r[i] + wet_r[i] * kReverbWet) * kMasterGain;
    dc_out_l = l - dc_in_l + 0.9995f * dc_out_l;
    dc_in_l = l;
    dc_out_r = r - dc_in_r + 0.9995f * dc_out_r;
    dc_in_r = r;
    out[2 * i] = SoftLimit(dc_out_l);
    out[2 * i + 1] = SoftLimit(dc_out_r);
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
  for (int c = 0; c < kChannels; ++c) e.UpdateChannelGains(c, !sounding[c]);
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
void ToPcm(const float* in, int16_t* out, size_t count) {
  typedef int16_t S4 __attribute__((vector_size(8)));
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    F4 s = Load4(in + i);
    s = s < -1.0f ? Splat(-1) : s;
    s = s > 1.0f ? Splat(1) : s;
    s = s * 32767.0f + (s < 0.0f ? Splat(-0.5f) : Splat(0.5f));
    const S4 pcm = __builtin_convertvector(__builtin_convertvector(s, I4), S4);
    std::memcpy(out + i, &pcm, sizeof pcm);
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
