// Measures of a rendered sound, for the synthesizer's tests and for synth_probe, which
// prints them: the spectrum's centroid and partials, the envelope's attack, decay and swell,
// and the pitch of a stretch of it. Plain double arithmetic on a mono signal at 44100 Hz.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace zanthor::spectra {

constexpr double kRate = 44100;

// A mono signal, a sample a value.
using Signal = std::vector<float>;

// The radix-2 fast Fourier transform, in place; the size a power of two.
inline void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> turn(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1, 0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= turn;
      }
    }
  }
}

// A magnitude spectrum: bin k stands for k * hz_per_bin.
struct Spectrum {
  std::vector<double> magnitude;
  double hz_per_bin = 0;
  double Hz(size_t bin) const { return static_cast<double>(bin) * hz_per_bin; }
  size_t Bin(double hz) const {
    return std::min(magnitude.size() - 1, static_cast<size_t>(std::max(0.0, hz / hz_per_bin)));
  }
};

// The mean magnitude spectrum of `s` between `from` and `to` seconds: frames of `size`
// samples (a power of two) under a Hann window, overlapping by half. A stretch shorter
// than a frame is one frame, padded with silence.
inline Spectrum MeanSpectrum(const Signal& s, double from, double to, size_t size = 4096) {
  Spectrum out;
  out.magnitude.assign(size / 2 + 1, 0);
  out.hz_per_bin = kRate / static_cast<double>(size);
  const size_t a = std::min(s.size(), static_cast<size_t>(std::max(0.0, from) * kRate));
  const size_t b = std::min(s.size(), static_cast<size_t>(std::max(from, to) * kRate));
  std::vector<std::complex<double>> frame(size);
  int frames = 0;
  for (size_t at = a; at < b || frames == 0; at += size / 2) {
    for (size_t i = 0; i < size; ++i) {
      const double w =
          0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(size));
      frame[i] = at + i < b ? w * s[at + i] : 0.0;
    }
    Fft(frame);
    for (size_t k = 0; k <= size / 2; ++k) out.magnitude[k] += std::abs(frame[k]);
    ++frames;
    if (at + size >= b) break;
  }
  for (double& m : out.magnitude) m /= frames;
  return out;
}

// The spectral centroid between `lo` and `hi` Hz: the mean frequency, weighted by magnitude.
inline double Centroid(const Spectrum& sp, double lo = 20, double hi = kRate / 2) {
  double weighted = 0, total = 0;
  for (size_t k = sp.Bin(lo); k <= sp.Bin(hi); ++k) {
    weighted += sp.Hz(k) * sp.magnitude[k];
    total += sp.magnitude[k];
  }
  return total > 0 ? weighted / total : 0;
}

// The same weighted by power (the magnitude squared): the strong partials count for more
// against a spread of noise.
inline double PowerCentroid(const Spectrum& sp, double lo = 20, double hi = kRate / 2) {
  double weighted = 0, total = 0;
  for (size_t k = sp.Bin(lo); k <= sp.Bin(hi); ++k) {
    const double p = sp.magnitude[k] * sp.magnitude[k];
    weighted += sp.Hz(k) * p;
    total += p;
  }
  return total > 0 ? weighted / total : 0;
}

// Where a peak at bin k really lies, from the parabola through it and its neighbours (of
// the magnitudes in dB).
inline double PeakHz(const Spectrum& sp, size_t k) {
  if (k == 0 || k + 1 >= sp.magnitude.size()) return sp.Hz(k);
  auto db = [&](size_t i) { return 20 * std::log10(sp.magnitude[i] + 1e-30); };
  const double a = db(k - 1), b = db(k), c = db(k + 1);
  const double d = a - 2 * b + c;
  const double shift = d < 0 ? 0.5 * (a - c) / d : 0;
  return (static_cast<double>(k) + shift) * sp.hz_per_bin;
}

// The power between `lo` and `hi` Hz, in dB (of the spectrum's own scale: for comparing
// bands of one signal, or one band of a signal at two times).
inline double BandDb(const Spectrum& sp, double lo, double hi) {
  double sum = 0;
  for (size_t k = sp.Bin(lo); k <= sp.Bin(hi); ++k) sum += sp.magnitude[k] * sp.magnitude[k];
  return 10 * std::log10(sum + 1e-30);
}

// The frequency of the strongest bin between `lo` and `hi` Hz.
inline double StrongestHz(const Spectrum& sp, double lo, double hi) {
  size_t best = sp.Bin(lo);
  for (size_t k = sp.Bin(lo); k <= sp.Bin(hi); ++k) {
    if (sp.magnitude[k] > sp.magnitude[best]) best = k;
  }
  return PeakHz(sp, best);
}

// The share of the power between `lo` and `hi` Hz that lies within `width` (a fraction) of
// `hz`: 1 for a pure tone, small for noise.
inline double PowerShare(const Spectrum& sp, double hz, double width, double lo = 20,
                         double hi = kRate / 2) {
  double near = 0, total = 0;
  for (size_t k = sp.Bin(lo); k <= sp.Bin(hi); ++k) {
    const double p = sp.magnitude[k] * sp.magnitude[k];
    total += p;
    if (std::fabs(sp.Hz(k) - hz) <= width * hz) near += p;
  }
  return total > 0 ? near / total : 0;
}

struct Partial {
  double hz = 0;
  double db = 0;  // against the strongest
};

// The spectrum's partials between `lo` and `hi` Hz, strongest first, at most `count` and
// none more than `floor_db` under the strongest: its peaks (a bin above the two on either
// side of it), each standing out of its neighbourhood (8 bins each way) by `prominence_db`.
inline std::vector<Partial> Partials(const Spectrum& sp, size_t count, double floor_db, double lo,
                                     double hi, double prominence_db = 6) {
  const size_t a = std::max<size_t>(sp.Bin(lo), 8);
  const size_t b = std::min(sp.Bin(hi), sp.magnitude.size() - 9);
  std::vector<std::pair<double, size_t>> peaks;
  for (size_t k = a; k <= b; ++k) {
    const double m = sp.magnitude[k];
    if (!(m > sp.magnitude[k - 1] && m > sp.magnitude[k - 2] && m >= sp.magnitude[k + 1] &&
          m >= sp.magnitude[k + 2]))
      continue;
    std::vector<double> around;
    for (size_t i = k - 8; i <= k + 8; ++i) around.push_back(sp.magnitude[i]);
    std::nth_element(around.begin(), around.begin() + 8, around.end());
    if (20 * std::log10(m / (around[8] + 1e-30)) >= prominence_db) peaks.push_back({m, k});
  }
  std::sort(peaks.rbegin(), peaks.rend());
  std::vector<Partial> out;
  for (const auto& [m, k] : peaks) {
    const double db = 20 * std::log10(m / peaks.front().first);
    if (out.size() == count || db < -floor_db) break;
    out.push_back({PeakHz(sp, k), db});
  }
  return out;
}

// How far the partials lie from the nearest harmonic series whose fundamental is at least
// `lowest_f0` Hz: the mean distance of each partial from its nearest multiple of the best
// fitting fundamental, in fundamentals. Near 0 for a harmonic tone; about a quarter for
// partials strewn at random (a few tenths less, the best of many fundamentals tried). The
// fundamentals tried are each partial over 1 to 16.
inline double Inharmonicity(const std::vector<Partial>& partials, double lowest_f0) {
  double best = 0.5;
  for (const Partial& p : partials) {
    for (int k = 1; k <= 16; ++k) {
      const double f0 = p.hz / k;
      if (f0 < lowest_f0) break;
      double sum = 0;
      for (const Partial& q : partials) {
        const double n = q.hz / f0;
        // A partial under the fundamental fits no series of it.
        sum += n < 0.97 ? 0.5 : std::fabs(n - std::round(n));
      }
      best = std::min(best, sum / static_cast<double>(partials.size()));
    }
  }
  return best;
}

// The level of `s`, a frame of `frame` seconds a value, in dB of RMS (full scale 0 dB).
struct Envelope {
  std::vector<double> db;
  double frame = 0.01;
  double Time(size_t i) const { return static_cast<double>(i) * frame; }
};

inline Envelope Levels(const Signal& s, double frame = 0.01) {
  Envelope e;
  e.frame = frame;
  const auto n = static_cast<size_t>(frame * kRate);
  for (size_t at = 0; at + n <= s.size(); at += n) {
    double sum = 0;
    for (size_t i = at; i < at + n; ++i) sum += static_cast<double>(s[i]) * s[i];
    e.db.push_back(10 * std::log10(sum / static_cast<double>(n) + 1e-24));
  }
  return e;
}

inline size_t Loudest(const Envelope& e) {
  return static_cast<size_t>(std::max_element(e.db.begin(), e.db.end()) - e.db.begin());
}

// When the sound starts: the first frame within 60 dB of its loudest.
inline double Onset(const Envelope& e) {
  const double peak = e.db[Loudest(e)];
  for (size_t i = 0; i < e.db.size(); ++i) {
    if (e.db[i] >= peak - 60) return e.Time(i);
  }
  return 0;
}

// From the onset to the first frame within 3 dB of the loudest: the attack.
inline double AttackTime(const Envelope& e) {
  const double peak = e.db[Loudest(e)];
  for (size_t i = 0; i < e.db.size(); ++i) {
    if (e.db[i] >= peak - 3) return e.Time(i) - Onset(e);
  }
  return 0;
}

// From the loudest frame to the last one that is still within `db` of it: how long the
// sound takes to fall by `db` (the whole signal's length when it never does).
inline double FallTime(const Envelope& e, double db) {
  const size_t top = Loudest(e);
  size_t last = top;
  for (size_t i = top; i < e.db.size(); ++i) {
    if (e.db[i] >= e.db[top] - db) last = i;
  }
  return e.Time(last + 1 - top);
}

// The level between `from` and `to` seconds, in dB of its mean power.
inline double LevelDb(const Envelope& e, double from, double to) {
  double sum = 0;
  int n = 0;
  for (size_t i = 0; i < e.db.size(); ++i) {
    if (e.Time(i) >= from && e.Time(i) < to) {
      sum += std::pow(10.0, e.db[i] / 10);
      ++n;
    }
  }
  return n > 0 ? 10 * std::log10(sum / n + 1e-24) : -240;
}

// The most the level rises again after `from` seconds, in dB: how far it climbs above the
// lowest it had fallen to before (the envelope smoothed over `smooth` seconds). Near 0 for
// a sound that only ever falls after its attack; a swelling or beating one rises.
inline double Swell(const Envelope& e, double from, double to, double smooth = 0.05) {
  const auto half = static_cast<size_t>(smooth / e.frame / 2);
  double low = 1e9, rise = 0;
  for (size_t i = 0; i < e.db.size(); ++i) {
    if (e.Time(i) < from || e.Time(i) >= to) continue;
    double sum = 0;
    int n = 0;
    for (size_t j = i >= half ? i - half : 0; j <= std::min(e.db.size() - 1, i + half); ++j) {
      sum += std::pow(10.0, e.db[j] / 10);
      ++n;
    }
    const double level = 10 * std::log10(sum / n + 1e-24);
    low = std::min(low, level);
    rise = std::max(rise, level - low);
  }
  return rise;
}

// The pitch between `from` and `to` seconds, from the strongest partial between `lo` and
// `hi` Hz (a short stretch: 2048-sample frames).
inline double PitchHz(const Signal& s, double from, double to, double lo, double hi) {
  return StrongestHz(MeanSpectrum(s, from, to, 2048), lo, hi);
}

}  // namespace zanthor::spectra
