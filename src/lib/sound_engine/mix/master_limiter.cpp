#include "lib/sound_engine/mix/master_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zanthor {

namespace {
constexpr double kRecoverySeconds = 0.1;  // the gain's way back, to within 1/e
}  // namespace

MasterLimiter::MasterLimiter(uint32_t sample_rate)
    : recovery_(1.0 - std::exp(-1.0 / (kRecoverySeconds * sample_rate))) {}

void MasterLimiter::Process(const int32_t* in, int16_t* out, size_t frames) {
  constexpr double ceiling = kCeiling;
  for (size_t i = 0; i < frames; ++i) {
    const int32_t left = in[2 * i];
    const int32_t right = in[2 * i + 1];
    const double peak = std::max(std::abs(left), std::abs(right));
    if (peak * gain_ > ceiling) gain_ = ceiling / peak;
    if (gain_ == 1.0) {
      // Unity: the samples as they are (they are under the ceiling).
      out[2 * i] = static_cast<int16_t>(left);
      out[2 * i + 1] = static_cast<int16_t>(right);
      continue;
    }
    // Rounded towards zero, so that nothing lands above the ceiling.
    out[2 * i] = static_cast<int16_t>(left * gain_);
    out[2 * i + 1] = static_cast<int16_t>(right * gain_);
    // Within a thousandth of a decibel of unity is unity.
    gain_ += (1.0 - gain_) * recovery_;
    if (gain_ > 1.0 - 1e-4) gain_ = 1.0;
  }
}

}  // namespace zanthor
