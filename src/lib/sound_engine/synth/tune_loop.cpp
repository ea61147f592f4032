/*
 * Measures the current pass as samples played since `origin_`, which only Reset and PlayFromStart
 * move.
 */
#include "lib/sound_engine/synth/tune_loop.h"

namespace zanthor {

TuneLoop::TuneLoop(uint64_t length, uint32_t sample_rate) : length_(length), rate_(sample_rate) {}

void TuneLoop::Reset(uint64_t length) {
  length_ = length;
  origin_ = 0;
  last_restart_ = -1e300;
}

bool TuneLoop::Ended(uint64_t played) const {
  return length_ == 0 || played < origin_ || played - origin_ >= length_;
}

bool TuneLoop::PlayFromStart(double now, uint64_t played) {
  const bool rapid = now - last_restart_ < kRapidRestart;
  // Stamped even when the request is then refused, so requests at every frame stay one restart.
  last_restart_ = now;
  if (played < origin_) origin_ = 0;  // the synthesizer started over meanwhile
  if (length_ > 0 && played - origin_ >= length_) {
    // Rounded down to a whole pass: length 1000 and played 2300 give 2000.
    origin_ = played / length_ * length_;  // the pass now sounding becomes the game's
    return false;
  }
  if (rapid) return false;
  if (static_cast<double>(played - origin_) < kStartGrain * rate_) return false;
  origin_ = 0;
  return true;
}

}  // namespace zanthor
