// The four effect channels as the mixing thread plays them: each holds one sound, already
// in the output's format (16-bit stereo, left and right interleaved), and the place it has
// reached. The game's commands rewind, play and pause a channel; Mix adds what sounds onto
// a buffer. Nothing here locks: the caller keeps the commands and the mixing apart (the
// audio device's lock), and nothing allocates but Load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace zanthor {

class EffectMixer {
 public:
  // The channel's sound from now on, rewound and silent.
  void Load(Channel channel, std::vector<int16_t> samples);
  // A channel without a sound ignores the commands.
  void Command(Channel channel, SoundCommand command);
  // Adds every sounding channel onto `out` (`samples` values), clipped to 16 bits.
  void Mix(int16_t* out, size_t samples);
  bool Sounding(Channel channel) const { return at(channel).sounding; }

 private:
  struct Slot {
    std::vector<int16_t> samples;
    size_t next = 0;        // the next sample to mix in
    bool sounding = false;  // mixed in until its last sample
    bool at_start = true;   // rewound, or never played: "play" sounds it from its beginning
    bool paused = false;    // stopped part-way: "play" goes on from there
  };
  Slot& at(Channel c) { return slots_[static_cast<size_t>(c)]; }
  const Slot& at(Channel c) const { return slots_[static_cast<size_t>(c)]; }
  std::array<Slot, static_cast<size_t>(Channel::kCount)> slots_{};
};

}  // namespace zanthor
