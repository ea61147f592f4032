// The tune player: a small General MIDI synthesizer and sequencer of our own.
//
// Load() takes a song (it and the constructor are the only calls that allocate); Render()
// plays it into stereo samples at 44100 Hz, and never allocates, locks or reads a clock, so
// the mixing thread can call it. The same song rendered the same way gives the same samples, bit
// for bit.
//
// Sound: a fixed pool of voices (the quietest releasing one is taken over when all are
// busy), each a band-limited oscillator pair, an FM pair or a drum (pitch-dropping sine
// and filtered noise) through a resonant filter and envelopes, chosen by the channel's
// program; channel 10 is the drum kit. Per channel: program, volume, expression, pan,
// pitch bend (and its range), modulation, sustain pedal, reverb send into one shared
// stereo reverb, all-notes-off and controller reset. The synthesizer works a control block
// of kControlSamples at a time: the song's events, envelopes, pitch and filters move once
// a block (levels glide through it), and the block's samples are computed four at a time,
// the filters of four voices side by side. A voice ends when its fading tail is no longer
// heard in the output, and a part of it that is silent costs nothing.
//
// The song loops by default: at its end the sequencer starts over while the voices still
// ringing go on, so the loop point is seamless.
//
// Its parts, beside this file: the sequencer (tune_synth.cpp) feeds the song's events to the
// engine (engine.h: the voices, channels and reverb; channels.cpp, voices.cpp, and
// engine.cpp for a block's samples), whose voices (voice.h) sound through their oscillators
// (oscillators.h) and filters (filters.h) into the shared reverb (reverb.h); all of it built
// on four-float vectors (vector4.h) and a little exact math (synth_math.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "lib/sound_engine/midi/midi_file.h"
#include "lib/sound_engine/synth/tune_renderer.h"

namespace zanthor {

namespace synth {
struct Engine;  // engine.h
}

class TuneSynth final : public TuneRenderer {
 public:
  static constexpr uint32_t kSampleRate = 44100;
  static constexpr int kVoices = 24;
  static constexpr int kControlSamples = 64;

  TuneSynth();

  // Reads a Standard MIDI File and makes it the song, from its start. False (and an empty
  // song) when the file cannot be read.
  bool Load(std::span<const uint8_t> file);
  void Load(MidiTimeline song) override;

  // Back to the song's start: every voice silent, every channel at its defaults.
  void Restart() override;

  // Whether the song starts over at its end (the default) or plays once.
  void SetLooping(bool looping) { looping_ = looping; }

  // Plays a channel message now, as if the song held it at the current position.
  void Send(uint8_t status, uint8_t data1, uint8_t data2);

  // Renders `frames` stereo frames, left and right interleaved, into `out` (2 * frames
  // values). Returns true when the song has played to its end at least once since the
  // last Restart (or Load).
  bool Render(float* out, size_t frames);
  bool Render(int16_t* out, size_t frames) override;

  uint64_t Length() const override { return song_.length; }
  // Samples rendered since the last Restart (or Load).
  uint64_t Played() const override { return played_; }
  // How many times the song has come to its end since the last Restart (or Load), by the
  // samples rendered: its passes end at whole multiples of its length.
  uint32_t Passes() const;
  bool Ended() const { return Passes() > 0; }
  int ActiveVoices() const;

  ~TuneSynth() override;
  TuneSynth(const TuneSynth&) = delete;
  TuneSynth& operator=(const TuneSynth&) = delete;

 private:
  void ControlTick();
  void EndPass();
  void NextBlock();

  MidiTimeline song_;
  bool looping_ = true;
  bool sequencing_ = true;  // the song's events are still being played
  size_t next_event_ = 0;
  uint64_t position_ = 0;  // where the next block starts in the current pass, in samples
  uint64_t played_ = 0;
  // The synthesizer works a control block at a time and hands it out as asked: this many
  // of the block's frames are handed out already.
  int block_at_ = kControlSamples;

  // The voices, channels and reverb: made once with the synthesizer, never resized.
  std::unique_ptr<synth::Engine> engine_;
};

}  // namespace zanthor
