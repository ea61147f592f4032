// Fixed arrays with declared, inclusive bounds, as the game declares them. An index
// outside the bounds is a run-time error, never a stray write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lib/base/runtime_error.h"

namespace zanthor {

template <typename T, int Lo, int Hi>
class FixedArray {
 public:
  static constexpr int kLow = Lo;
  static constexpr int kHigh = Hi;

  T& operator[](int index) { return data_[Offset(index)]; }
  const T& operator[](int index) const { return data_[Offset(index)]; }
  static constexpr bool InBounds(int index) { return index >= Lo && index <= Hi; }
  void Fill(const T& value) { data_.fill(value); }

 private:
  static size_t Offset(int index) {
    if (!InBounds(index)) [[unlikely]] {
      RuntimeError(RuntimeErrorKind::SubscriptOutOfRange);
    }
    return static_cast<size_t>(index - Lo);
  }
  std::array<T, Hi - Lo + 1> data_{};
};

}  // namespace zanthor
