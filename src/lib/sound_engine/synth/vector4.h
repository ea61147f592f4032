// Four floats in one register: four samples of one voice, or one sample of four voices.
// The synthesizer's kernels are written in these (GCC's and clang's vector extensions), so
// that every machine computes them as vectors: SSE2 on x86-64, NEON on ARM, WebAssembly's
// 128-bit vectors in the browser. Everything here is inline: it is the inner loops' own code.
#pragma once

#include <cstdint>
#include <cstring>

namespace zanthor::synth {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));

inline constexpr F4 kRamp = {0, 1, 2, 3};

inline F4 Splat(float x) {
  return F4{x, x, x, x};
}
inline F4 Load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store4(float* p, F4 v) {
  std::memcpy(p, &v, sizeof v);
}
// The four where a comparison held (all bits set), 0 elsewhere.
inline F4 Where(I4 mask, F4 v) {
  return reinterpret_cast<F4>(mask & reinterpret_cast<I4>(v));
}
inline F4 Abs4(F4 v) {
  return reinterpret_cast<F4>(reinterpret_cast<I4>(v) & 0x7FFFFFFF);
}

// The fractional part of a phase that is not negative.
inline F4 Wrap4(F4 v) {
  return v - __builtin_convertvector(__builtin_convertvector(v, I4), F4);
}

// Turns four rows of four into four columns.
inline void Transpose(F4& a, F4& b, F4& c, F4& d) {
  const F4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const F4 t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const F4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const F4 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

}  // namespace zanthor::synth
