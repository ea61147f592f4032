#include "lib/sound_engine/synth/reverb.h"

#include <cstring>

namespace zanthor::synth {

F4 SharedReverb::Darken(F4 y, float last) {
  constexpr float k1 = 1 - kDamping, k2 = k1 * k1;
  constexpr F4 powers = {k1, k2, k2 * k1, k2 * k2};
  constexpr F4 zero = {};
  F4 q = kDamping * y;
  q += k1 * __builtin_shufflevector(zero, q, 0, 4, 5, 6);
  q += k2 * __builtin_shufflevector(zero, q, 0, 1, 4, 5);
  return q + powers * last;
}

void SharedReverb::Process(const float* in, float* left, float* right, int n) {
  const int steps = n / 2;
  // What the lines give at each step of the block, a row of four steps a line.
  const float* from[4];
  for (int k = 0; k < 4; ++k) from[k] = lines_[k] + ((at_ - kLength[k]) & kMask);
  for (int s = 0; s < steps; s += 4) {
    F4 y0 = Load4(from[0] + s), y1 = Load4(from[1] + s);
    F4 y2 = Load4(from[2] + s), y3 = Load4(from[3] + s);
    // The two sides, interpolated halfway between the steps.
    const F4 l = y0 + y1, r = y2 + y3;
    const F4 before_l = __builtin_shufflevector(Splat(last_l_), l, 3, 4, 5, 6);
    const F4 before_r = __builtin_shufflevector(Splat(last_r_), r, 3, 4, 5, 6);
    const F4 half_l = (before_l + l) * 0.5f, half_r = (before_r + r) * 0.5f;
    Store4(left + 2 * s, __builtin_shufflevector(before_l, half_l, 0, 4, 1, 5));
    Store4(left + 2 * s + 4, __builtin_shufflevector(before_l, half_l, 2, 6, 3, 7));
    Store4(right + 2 * s, __builtin_shufflevector(before_r, half_r, 0, 4, 1, 5));
    Store4(right + 2 * s + 4, __builtin_shufflevector(before_r, half_r, 2, 6, 3, 7));
    last_l_ = l[3];
    last_r_ = r[3];
    // The input of the four steps, each pair of samples in one (the offset keeps
    // denormals out).
    const F4 a = Load4(in + 2 * s), b = Load4(in + 2 * s + 4);
    const F4 x =
        (__builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7)) *
            0.5f +
        1e-20f;
    // The darkening of each line, d' = k1 d + (1 - k1) y, along its four steps.
    F4 d[4] = {Darken(y0, damped_[0]), Darken(y1, damped_[1]), Darken(y2, damped_[2]),
               Darken(y3, damped_[3])};
    for (int k = 0; k < 4; ++k) damped_[k] = d[k][3];
    // The mixing matrix (a Hadamard matrix, halved) in two butterfly steps, a line a
    // register.
    const F4 f0 = d[0] + d[1], f1 = d[0] - d[1], f2 = d[2] + d[3], f3 = d[2] - d[3];
    constexpr float kHalf = 0.5f * kFeedback;
    Store4(lines_[0] + at_ + s, (f0 + f2) * kHalf + x);
    Store4(lines_[1] + at_ + s, (f1 + f3) * kHalf + x);
    Store4(lines_[2] + at_ + s, (f0 - f2) * kHalf + x);
    Store4(lines_[3] + at_ + s, (f1 - f3) * kHalf + x);
  }
  // The start of each line again past its end, so that reading a block's steps never
  // wraps.
  if (at_ < static_cast<uint32_t>(kMaxSamples / 2)) {
    for (int k = 0; k < 4; ++k) {
      std::memcpy(lines_[k] + kMask + 1 + at_, lines_[k] + at_, sizeof(float) * steps);
    }
  }
  at_ = (at_ + static_cast<uint32_t>(steps)) & kMask;
}

}  // namespace zanthor::synth
