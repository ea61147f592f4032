// The sound's last stage, as the mixing thread runs it: the tune and the four effect
// channels summed at 32 bits, then the master limiter down to the output's 16. It
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/sound_engine/mix/effect_mixer.h"
#include "lib/sound_engine/mix/master_limiter.h"
#include "lib/sound_engine/synth/tune_renderer.h"
#include "lib/sound_engine/synth/tune_synth.h"

namespace zanthor {

class Mixdown {
 public:
  Mixdown() : limiter_(TuneSynth::kSampleRate) {}

  EffectMixer& effects() { return effects_; }
  const MasterLimiter& limiter() const { return limiter_; }

  // Renders `frames` stereo frames into `out`: the tune from `tune` (null: none), the
  // effects over it.
  void Render(int16_t* out, size_t frames, TuneRenderer* tune);

 private:
  static constexpr size_t kPieceFrames = 256;
  EffectMixer effects_;
  MasterLimiter limiter_;
  int32_t sum_[2 * kPieceFrames] = {};
  int16_t tune_[2 * kPieceFrames] = {};
};

}  // namespace zanthor
