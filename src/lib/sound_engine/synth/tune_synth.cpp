// The sequencer: the song's events into the engine at their samples, a control block at a
// time, the loop at the song's end, and the blocks handed out as asked.
#include "lib/sound_engine/synth/tune_synth.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/sound_engine/synth/engine.h"
#include "lib/sound_engine/synth/synth_math.h"
#include "lib/sound_engine/synth/vector4.h"

namespace zanthor {
namespace {

using synth::F4;
using synth::I4;
using synth::kBlock;
using synth::kChannels;
using synth::Load4;
using synth::Splat;

constexpr size_t kEventsPerTick = 256;  // more in one block wait for the next
constexpr uint64_t kShortestLoop = TuneSynth::kSampleRate / 100;  // shorter songs play once

}  // namespace

TuneSynth::TuneSynth() : engine_(std::make_unique<synth::Engine>()) {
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
  synth::Engine& e = *engine_;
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
  for (const synth::Voice& x : e.voice) {
    if (x.active && x.age > 0) sounding[x.channel] = true;
  }
  for (int c = 0; c < kChannels; ++c) {
    const synth::MidiChannel& ch = e.channel[static_cast<size_t>(c)];
    if (ch.changed || ch.gliding) e.UpdateChannelGains(c, !sounding[c]);
  }
  for (int v = 0; v < kVoices; ++v) {
    synth::Voice& x = e.voice[static_cast<size_t>(v)];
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
  synth::Engine& e = *engine_;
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
