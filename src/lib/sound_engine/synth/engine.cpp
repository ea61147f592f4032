// A control block's samples: the voices' oscillators, their filters four voices at a time,
// the channels into the mix and the reverb's send, the reverb, and the master stage (the
// offset blocker and the limiter).
#include "lib/sound_engine/synth/engine.h"

#include <algorithm>
#include <cmath>

#include "lib/sound_engine/synth/filters.h"
#include "lib/sound_engine/synth/reverb.h"
#include "lib/sound_engine/synth/synth_math.h"
#include "lib/sound_engine/synth/vector4.h"

namespace zanthor::synth {
namespace {

// The output's peaks are rounded off from here up, and never pass kPeak (-6.5 dBFS).
constexpr float kKnee = 0.32f;
constexpr float kPeak = 0.47f;
constexpr float kReverbWet = 1.0f;

// Leaves the signal as it is below the knee and bends it smoothly towards kPeak above:
// a few coinciding accents cannot clip, and a hostile file cannot get louder.
inline float SoftLimit(float x) {
  const float a = x < 0 ? -x : x;
  if (a <= kKnee) return x;
  const float u = (a - kKnee) / (kPeak - kKnee);
  const float y = kKnee + (kPeak - kKnee) * u / (1 + u);
  return x < 0 ? -y : y;
}

}  // namespace

void Engine::Reset() {
  for (int v = 0; v < kVoices; ++v) Free(v);
  for (MidiChannel& c : channel) c = MidiChannel{};
  for (int c = 0; c < kChannels; ++c) UpdateChannelGains(c, true);
  reverb.Clear();
  serial = 0;
  dc_in_l = dc_out_l = dc_in_r = dc_out_r = 0;
}

void Engine::RenderBlock(float* out) {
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
  RunFilters(groups, count, lows / kLanes);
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
void Engine::Finish(const float* wet_l, const float* wet_r, float* out) {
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

}  // namespace zanthor::synth
