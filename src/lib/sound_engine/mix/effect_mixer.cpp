/*
 * Send moves a slot between rewound, sounding and paused through its flags; Mix plays the sounding
 * ones, advances `next` and silences a slot at its end.
 */
#include "lib/sound_engine/mix/effect_mixer.h"

#include <algorithm>
#include <utility>

namespace zanthor {

void EffectMixer::Load(size_t channel, std::vector<int16_t> samples) {
  Slot& e = slots_.at(channel);
  e = Slot{};
  e.samples = std::move(samples);
}

void EffectMixer::Send(size_t channel, Command command) {
  Slot& e = slots_.at(channel);
  if (e.samples.empty()) return;
  switch (command) {
    case Command::Rewind:
      e.sounding = false;
      e.next = 0;
      e.at_start = true;
      e.paused = false;
      break;
    case Command::Play:
      // A sound played to its end is neither at its start nor paused, so Play leaves it silent
      // until it is rewound.
      if (e.at_start) {
        e.next = 0;
        e.sounding = true;
        e.at_start = false;
      } else if (e.paused) {
        e.sounding = true;
      }
      e.paused = false;
      break;
    case Command::Stop:
      if (!e.at_start && !e.paused && e.sounding) {
        e.sounding = false;
        e.paused = true;
      }
      break;
  }
}

void EffectMixer::Mix(int32_t* sum, size_t samples) {
  for (Slot& e : slots_) {
    if (!e.sounding) continue;
    // With 100 values left and 512 asked for, 100 are added and the rest of `sum` stays untouched.
    const size_t n = std::min(samples, e.samples.size() - e.next);
    const int16_t* from = e.samples.data() + e.next;
    for (size_t i = 0; i < n; ++i) {
      sum[i] += from[i];
    }
    e.next += n;
    if (e.next >= e.samples.size()) e.sounding = false;
  }
}

}  // namespace zanthor
