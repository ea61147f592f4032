/*
 * Command changes only a channel's flags and rewinds its place; Mix alone moves that place forward
 * and ends a sound.
 */
#include "audio/effect_mixer.h"

#include <algorithm>
#include <utility>

namespace zanthor {

void EffectMixer::Load(Channel channel, std::vector<int16_t> samples) {
  at(channel) = Slot{};
  at(channel).samples = std::move(samples);
}

void EffectMixer::Command(Channel channel, SoundCommand command) {
  Slot& e = at(channel);
  if (e.samples.empty()) return;
  switch (command) {
    case SoundCommand::Prev:  // back to the start; a sound still playing is cut off
      e.sounding = false;
      e.next = 0;
      e.at_start = true;
      e.paused = false;
      break;
    case SoundCommand::Play:
      // A sound that ran to its end is neither at its start nor paused, so Play leaves it silent
      // until Prev rewinds it.
      if (e.at_start) {
        e.next = 0;
        e.sounding = true;
        e.at_start = false;
      } else if (e.paused) {
        e.sounding = true;
      }
      e.paused = false;
      break;
    case SoundCommand::Stop:  // a pause, when it still sounds
      if (!e.at_start && !e.paused && e.sounding) {
        e.sounding = false;
        e.paused = true;
      }
      break;
  }
}

void EffectMixer::Mix(int16_t* out, size_t samples) {
  for (Slot& e : slots_) {
    if (!e.sounding) continue;
    // A sounding slot has next below its size, so this subtraction cannot wrap.
    const size_t n = std::min(samples, e.samples.size() - e.next);
    const int16_t* from = e.samples.data() + e.next;
    for (size_t i = 0; i < n; ++i) {
      // The sum is an int: 30000 + 10000 makes 40000, clipped to 32767 before the next channel is
      // added.
      out[i] = static_cast<int16_t>(std::clamp(out[i] + from[i], -32768, 32767));
    }
    e.next += n;
    if (e.next >= e.samples.size()) e.sounding = false;
  }
}

}  // namespace zanthor
