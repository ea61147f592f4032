// The voices: which takes a new note, how notes end, and the control step that moves each
// voice's envelopes, pitch and filter once a block.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/sound_engine/instruments/tune_instruments.h"
#include "lib/sound_engine/synth/engine.h"
#include "lib/sound_engine/synth/filters.h"
#include "lib/sound_engine/synth/oscillators.h"
#include "lib/sound_engine/synth/synth_math.h"

namespace zanthor::synth {
namespace {

using instruments::Drum;
using instruments::Kind;
using instruments::Patch;

constexpr float kSilent = 1e-3f;  // -60 dB: a voice this quiet is over
// And a fading voice whose share of the output has fallen this low (-72 dBFS, a few steps
// of the 16-bit output and some 50 dB under the tune) is over too: the rest of its tail
// would not be heard, only paid for.
constexpr float kInaudible = 2.5e-4f;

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

}  // namespace

int Engine::TakeVoice() {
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

void Engine::NoteOn(int ch, int note, int velocity) {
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

void Engine::NoteOff(int ch, int note) {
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
void Engine::Release(Voice& v) {
  v.released = true;
  v.held = false;
  if (v.stage != kDone) v.stage = kRelease;
}
void Engine::ReleaseHeld(int ch) {
  for (Voice& v : voice) {
    if (v.active && v.channel == ch && v.held) Release(v);
  }
}
void Engine::AllNotesOff(int ch, bool cut) {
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

void Engine::Fade(int v) {
  Voice& x = voice[static_cast<size_t>(v)];
  x.released = true;
  x.held = false;
  x.fading = true;
}

void Engine::UpdateVoice(int v) {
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

}  // namespace zanthor::synth
