// The program's one random stream. It is never seeded, so every start of the program
// sees the same sequence: a 24-bit linear congruential generator.
#pragma once

#include <cstdint>

namespace zanthor {

class RandomStream {
 public:
  static constexpr uint32_t kStart = 327680;

  // The next number in [0, 1).
  double Next() {
    state_ = static_cast<uint32_t>((static_cast<uint64_t>(state_) * 1140671485u + 12820163u) &
                                   0xFFFFFFu);
    return static_cast<double>(state_) / 16777216.0;
  }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_ = kStart;
};

}  // namespace zanthor
