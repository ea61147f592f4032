// The synthesizer's engine: the voices, the sixteen channels and the shared reverb, made
// once with the synthesizer and never resized; the song's messages (channels.cpp), the
// voices' notes and control steps (voices.cpp), and a control block's samples (engine.cpp).
// The sequencer (tune_synth.cpp) feeds it the song's events and asks it for blocks.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "lib/sound_engine/synth/reverb.h"
#include "lib/sound_engine/synth/synth_math.h"
#include "lib/sound_engine/synth/tune_synth.h"
#include "lib/sound_engine/synth/voice.h"

namespace zanthor::synth {

inline constexpr int kVoices = TuneSynth::kVoices;
inline constexpr int kChannels = 16;
inline constexpr int kDrumChannel = 9;
inline constexpr float kMasterGain = 0.25f;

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

// A channel of the song: what its messages set (program, controllers, bend), and its
// voices' mix into both sides and the reverb, gathered in its buffer a block at a time.
struct MidiChannel {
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

struct Engine {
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

  // Every voice silent, every channel at its defaults, the reverb empty.
  void Reset();

  // ---- voices (voices.cpp) --------------------------------------------------------------
  void Free(int v) { voice[static_cast<size_t>(v)] = Voice{}; }

  int CountActive() const {
    int n = 0;
    for (const Voice& v : voice) n += v.active ? 1 : 0;
    return n;
  }

  // A voice for a new note: a free one, else the quietest of those already let go, else
  // the oldest.
  int TakeVoice();
  void NoteOn(int ch, int note, int velocity);
  void NoteOff(int ch, int note);
  static void Release(Voice& v);
  void ReleaseHeld(int ch);
  void AllNotesOff(int ch, bool cut);
  // Fades the voice out over the next block and frees it after.
  void Fade(int v);
  // One control step of a voice: its envelopes a block on, and its pitch, filter and level
  // for the block to come.
  void UpdateVoice(int v);

  // ---- channels (channels.cpp) ----------------------------------------------------------
  void ResetControllers(int ch);
  void Controller(int ch, int number, int value);
  // A channel message: note off and on, controller, program, pitch bend.
  void Dispatch(uint8_t status, uint8_t d1, uint8_t d2);
  // The channel's gains for the block to come: gliding to its level, pan and reverb send,
  // or set at once (`jump`).
  void UpdateChannelGains(int ch, bool jump);

  // ---- a block's samples (engine.cpp) ---------------------------------------------------
  void RenderBlock(float* out);  // one control block, stereo
  void Finish(const float* wet_l, const float* wet_r, float* out);
};

}  // namespace zanthor::synth
