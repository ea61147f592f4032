// The sound effects, each built from oscillators, noise, filters and envelopes.
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace sounds {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDt = 1.0 / kEffectRate;

size_t Frames(double seconds) {
  return static_cast<size_t>(std::lround(seconds * kEffectRate));
}

// White noise in [-1, 1] from a fixed seed: the same sound at every build.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / static_cast<double>(uint64_t{1} << 52) - 1.0;
  }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15u;
};

// A two-pole state-variable low-pass filter whose cut-off may change at every sample.
class LowPass {
 public:
  double Run(double in, double cutoff, double damping = 1.0) {
    const double f = 2 * std::sin(std::numbers::pi * std::min(cutoff, kEffectRate / 6.0) * kDt);
    low_ += f * band_;
    const double high = in - low_ - damping * band_;
    band_ += f * high;
    return low_;
  }

 private:
  double low_ = 0, band_ = 0;
};

// A square wave with its harmonics up to `top` Hz only, so high notes do not alias.
double SoftSquare(double phase, double frequency, double top = 9000) {
  double s = 0;
  for (int k = 1; k * frequency < top && k <= 15; k += 2) s += std::sin(k * phase) / k;
  return s * 4 / std::numbers::pi;
}

// Each effect's peak, levelled against the tune, whose loudness over a tenth of a second is
// about -20 dBFS: at their loudest an explosion sounds about 4 dB over the music, the extra
// ship's jingle about 3 dB, a shot and a soul about as loud as the music. Together, with the
// tune, they stay under full scale but for rare pile-ups, which the master limiter catches.
constexpr double kShotPeak = 0.40;
constexpr double kBombPeak = 0.30;
constexpr double kSoulPeak = 0.40;
constexpr double kExtendPeak = 0.28;

// Scales to the given peak and lets the last `fade` seconds die away to silence.
void Finish(Samples& s, double peak, double fade) {
  float top = 0;
  for (float v : s) top = std::max(top, std::abs(v));
  const double gain = top > 0 ? peak / top : 0;
  const size_t n = std::min(s.size(), Frames(fade));
  for (size_t i = 0; i < s.size(); ++i) {
    double v = s[i] * gain;
    const size_t left = s.size() - i;
    if (left <= n) v *= static_cast<double>(left - 1) / static_cast<double>(n);
    s[i] = static_cast<float>(v);
  }
}

}  // namespace

// A laser zap: two slightly detuned soft squares sweeping down from a high whistle to a
// low buzz in a fifth of a second, with a click of noise at the front.
Samples MakeShot() {
  Samples s(Frames(0.20));
  Noise noise;
  double phase1 = 0, phase2 = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) * kDt;
    const double f = 180 + 2300 * std::exp(-t / 0.045);
    phase1 += kTwoPi * f * kDt;
    phase2 += kTwoPi * f * 1.012 * kDt;
    const double tone = 0.6 * SoftSquare(phase1, f) + 0.4 * SoftSquare(phase2, f * 1.012);
    const double click = t < 0.004 ? noise.Next() * (1 - t / 0.004) : 0;
    const double envelope = std::min(1.0, t / 0.0015) * std::exp(-t / 0.07);
    s[i] = static_cast<float>(envelope * (tone + 0.5 * click));
  }
  Finish(s, kShotPeak, 0.02);
  return s;
}

// An explosion: noise through a low-pass that closes from a crack to a rumble, a sine
// thump that drops in pitch, and a scatter of crackles, all softly saturated.
Samples MakeBomb() {
  Samples s(Frames(1.10));
  Noise noise;
  Noise sparks;
  LowPass body;
  LowPass crackle_filter;
  double thump_phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) * kDt;
    const double cutoff = 140 + 3200 * std::exp(-t / 0.10);
    const double rumble = body.Run(noise.Next(), cutoff, 0.7);
    const double noise_env =
        std::min(1.0, t / 0.002) * (0.75 * std::exp(-t / 0.16) + 0.25 * std::exp(-t / 0.45));
    const double thump_f = 38 + 95 * std::exp(-t / 0.07);
    thump_phase += kTwoPi * thump_f * kDt;
    const double thump = std::sin(thump_phase) * std::exp(-t / 0.20);
    double crackle = 0;
    if (t < 0.45 && sparks.Next() > 0.9965) crackle = sparks.Next() * std::exp(-t / 0.2);
    crackle = crackle_filter.Run(crackle * 40, 2500, 0.4);
    const double v = 1.3 * rumble * noise_env + 0.8 * thump + 0.25 * crackle;
    s[i] = static_cast<float>(std::tanh(1.8 * v));
  }
  Finish(s, kBombPeak, 0.15);
  return s;
}

// The soul set free: a quick run of bell tones up a major pentatonic scale, two and a
// half octaves in under half a second, with a trembling shimmer over the top.
Samples MakeSoul() {
  // C6 D6 E6 G6 A6 and up, a tone every 28 ms.
  const int scale[] = {0, 2, 4, 7, 9};
  constexpr int kTones = 13;
  constexpr double kStep = 0.028;
  Samples s(Frames(kTones * kStep + 0.30));
  for (int n = 0; n < kTones; ++n) {
    const int semitone = 12 * (n / 5) + scale[n % 5];
    const double f = 1046.5 * std::pow(2.0, semitone / 12.0);
    const double start = n * kStep;
    const double loudness = 0.6 + 0.4 * n / (kTones - 1);
    for (size_t i = Frames(start); i < s.size(); ++i) {
      const double t = static_cast<double>(i) * kDt - start;
      const double envelope = std::min(1.0, t / 0.002) * std::exp(-t / 0.09);
      // A bell: the fundamental and a quieter inharmonic partial that dies sooner.
      const double bell =
          std::sin(kTwoPi * f * t) + 0.35 * std::sin(kTwoPi * f * 2.76 * t) * std::exp(-t / 0.03);
      s[i] += static_cast<float>(loudness * envelope * bell);
    }
  }
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) * kDt;
    s[i] *= static_cast<float>(1 - 0.35 * (0.5 + 0.5 * std::sin(kTwoPi * 28 * t)));
  }
  Finish(s, kSoulPeak, 0.05);
  return s;
}

// An extra ship: G5, C6, E6 and a held G6, in a bright square tone over a soft octave
// below, the last note with a little vibrato.
Samples MakeExtend() {
  struct Note {
    double frequency, start, length;
  };
  const Note notes[] = {
      {783.99, 0.00, 0.085}, {1046.50, 0.09, 0.085}, {1318.51, 0.18, 0.085}, {1567.98, 0.27, 0.48}};
  Samples s(Frames(0.80));
  for (const Note& note : notes) {
    const bool last = note.length > 0.2;
    double phase = 0;
    double low_phase = 0;
    for (size_t i = Frames(note.start); i < Frames(note.start + note.length) && i < s.size(); ++i) {
      const double t = static_cast<double>(i) * kDt - note.start;
      const double vibrato = last && t > 0.08 ? 1 + 0.006 * std::sin(kTwoPi * 6.5 * (t - 0.08)) : 1;
      const double f = note.frequency * vibrato;
      phase += kTwoPi * f * kDt;
      low_phase += kTwoPi * f / 2 * kDt;
      const double left = note.length - t;
      double envelope = std::min(1.0, t / 0.003) * std::min(1.0, left / 0.012);
      envelope *= last ? std::exp(-t / 0.35) : 0.85 + 0.15 * std::exp(-t / 0.02);
      const double tone = 0.55 * SoftSquare(phase, f, 7000) + 0.45 * std::sin(low_phase);
      s[i] += static_cast<float>(envelope * tone);
    }
  }
  Finish(s, kExtendPeak, 0.03);
  return s;
}

bool WriteWav(const std::string& path, const Samples& samples, int rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  auto put16 = [f](uint32_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  put32(36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate) * 2);
  put16(2);
  put16(16);
  std::fwrite("data", 1, 4, f);
  put32(data_bytes);
  for (float v : samples) {
    const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0);
    put16(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(q))));
  }
  return std::fclose(f) == 0;
}

}  // namespace sounds
