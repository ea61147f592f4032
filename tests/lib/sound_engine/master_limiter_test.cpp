// The master limiter on its own: what fits passes unchanged, nothing leaves above the
// ceiling, and the gain comes back.
#include "lib/sound_engine/mix/master_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "lib/sound_engine/synth/tune_synth.h"

namespace zanthor {
namespace {

constexpr uint32_t kRate = TuneSynth::kSampleRate;

std::vector<int16_t> Limit(MasterLimiter& limiter, const std::vector<int32_t>& in) {
  std::vector<int16_t> out(in.size());
  limiter.Process(in.data(), out.data(), in.size() / 2);
  return out;
}

int32_t PeakOf(const std::vector<int16_t>& s) {
  int32_t peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(int32_t{v}));
  return peak;
}

TEST(MasterLimiter, PassesWhatFitsUnchanged) {
  MasterLimiter limiter(kRate);
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> sample(-MasterLimiter::kCeiling, MasterLimiter::kCeiling);
  std::vector<int32_t> in(2 * kRate);
  for (int32_t& v : in) v = sample(random);
  const std::vector<int16_t> out = Limit(limiter, in);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(limiter.gain(), 1.0);
}

TEST(MasterLimiter, NothingLeavesAboveTheCeilingAndTheGainComesBack) {
  MasterLimiter limiter(kRate);
  struct Burst {
    const char* what;
    int32_t left, right;  // a square wave's height on each side
  };
  for (const Burst& b :
       {Burst{"just over", 30000, 30000}, Burst{"five effects at full scale", 163835, -163835},
        Burst{"one side alone", 90000, 0}}) {
    SCOPED_TRACE(b.what);
    std::vector<int32_t> in(kRate / 5);  // a tenth of a second
    for (size_t i = 0; i < in.size(); i += 2) {
      const int sign = (i / 100) % 2 ? -1 : 1;
      in[i] = sign * b.left;
      in[i + 1] = sign * b.right;
    }
    const std::vector<int16_t> out = Limit(limiter, in);
    EXPECT_LE(PeakOf(out), MasterLimiter::kCeiling);
    EXPECT_GE(PeakOf(out), MasterLimiter::kCeiling - 2);  // turned down just enough
    // Both sides alike: a silent side stays silent, the sign of each sample is kept.
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] == 0) {
        EXPECT_EQ(out[i], 0);
      }
      if (in[i] != 0) {
        EXPECT_EQ(in[i] > 0, out[i] > 0) << i;
      }
    }
    // A second of quiet brings the gain back to unity, and a quiet sound is itself again.
    Limit(limiter, std::vector<int32_t>(2 * kRate, 0));
    EXPECT_EQ(limiter.gain(), 1.0);
    const std::vector<int32_t> quiet = {1000, -1000, 2000, -2000};
    EXPECT_EQ(Limit(limiter, quiet), (std::vector<int16_t>{1000, -1000, 2000, -2000}));
  }
}

}  // namespace
}  // namespace zanthor
