// A few sound channels as the mixing thread plays them: each holds one sound, already in
// the output's format (16-bit stereo, left and right interleaved), and the place it has
// reached. Commands rewind, play and pause a channel; Mix adds what sounds onto a 32-bit sum
// (the master limiter brings it back to 16). Nothing here locks: the caller keeps the commands
// and the mixing apart (the audio device's lock), and nothing allocates but Load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanthor {

class EffectMixer {
 public:
  static constexpr size_t kChannels = 4;

  enum class Command : uint8_t {
    Rewind,  // back to the start; a sound still playing is cut off
    Play,    // from the start after a rewind, else on from where a stop paused it
    Stop,    // a pause, when it still sounds
  };

  // The channel's sound from now on, rewound and silent.
  void Load(size_t channel, std::vector<int16_t> samples);
  // A channel without a sound ignores the commands.
  void Send(size_t channel, Command command);
  // Adds every sounding channel onto `sum` (`samples` values).
  void Mix(int32_t* sum, size_t samples);
  bool Sounding(size_t channel) const { return slots_.at(channel).sounding; }

 private:
  struct Slot {
    std::vector<int16_t> samples;
    size_t next = 0;        // the next sample to mix in
    bool sounding = false;  // mixed in until its last sample
    bool at_start = true;   // rewound, or never played: "play" sounds it from its beginning
    bool paused = false;    // stopped part-way: "play" goes on from there
  };
  std::array<Slot, kChannels> slots_{};
};

}  // namespace zanthor
