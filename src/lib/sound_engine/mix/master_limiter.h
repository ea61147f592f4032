// The master's limiter: the sum of the tune and the effects comes in at 32 bits and leaves
// at 16, never above the ceiling. While the sum stays under it, every sample passes
// unchanged; a louder one turns the gain down at once, just enough, for both sides alike,
// and the gain then comes back to unity smoothly (about a tenth of a second), so that a
// pile-up of effects sounds a little softer instead of clipping. It allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zanthor {

class MasterLimiter {
 public:
  // -1 dBFS: the loudest sample that leaves.
  static constexpr int32_t kCeiling = 29204;

  explicit MasterLimiter(uint32_t sample_rate);

  // `frames` stereo frames (left and right interleaved) from `in` to `out`.
  void Process(const int32_t* in, int16_t* out, size_t frames);

  double gain() const { return gain_; }

 private:
  double gain_ = 1.0;
  double recovery_;  // the share of the way back to unity the gain goes each frame
};

}  // namespace zanthor
