// The tune player: our synthesizer and sequencer, and the rules by which the music device
// follows the game's restarts.
#include "lib/sound_engine/synth/tune_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "spectra.h"
#include "lib/sound_engine/synth/tune_loop.h"

namespace zanthor {
namespace {

constexpr double kRate = TuneSynth::kSampleRate;

std::vector<uint8_t> BuiltTune() {
  std::ifstream in(std::filesystem::path(ZANTHOR_BUILD_DIR) / "bgm.mid", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// `seconds` of the synthesizer's output, left and right interleaved.
std::vector<float> Play(TuneSynth& synth, double seconds) {
  std::vector<float> out(2 * static_cast<size_t>(seconds * kRate));
  synth.Render(out.data(), out.size() / 2);
  return out;
}

// Fills `out` (stereo) in uneven chunks of about `chunk` frames, none a control block.
template <typename Sample>
void PlayInChunks(TuneSynth& synth, std::vector<Sample>& out, size_t chunk, size_t spread) {
  for (size_t at = 0; at < out.size() / 2;) {
    const size_t n = std::min<size_t>(chunk + at % spread, out.size() / 2 - at);
    synth.Render(out.data() + 2 * at, n);
    at += n;
  }
}

// Root mean square and peak of both channels, over the whole of `s` or from `from` seconds.
double Rms(const std::vector<float>& s, double from = 0) {
  const size_t a = std::min(s.size(), 2 * static_cast<size_t>(from * kRate));
  double sum = 0;
  for (size_t i = a; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return s.size() > a ? std::sqrt(sum / static_cast<double>(s.size() - a)) : 0;
}
double Peak(const std::vector<float>& s, double from = 0) {
  double peak = 0;
  for (size_t i = std::min(s.size(), 2 * static_cast<size_t>(from * kRate)); i < s.size(); ++i)
    peak = std::max(peak, static_cast<double>(std::fabs(s[i])));
  return peak;
}
double Db(double level) {
  return 20 * std::log10(std::max(level, 1e-12));
}
bool AllFinite(const std::vector<float>& s) {
  return std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); });
}

// The fundamental of the left channel between `from` and `to` seconds, from the first
// strong peak of its autocorrelation (so a strong harmonic cannot pass for it).
double Fundamental(const std::vector<float>& s, double from, double to) {
  std::vector<double> x;
  for (size_t i = 2 * static_cast<size_t>(from * kRate); i < 2 * static_cast<size_t>(to * kRate);
       i += 2)
    x.push_back(s[i]);
  const size_t lags = 1200;
  std::vector<double> r(lags + 2, 0);
  for (size_t lag = 20; lag <= lags + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i + lag < x.size(); ++i) {
      xy += x[i] * x[i + lag];
      xx += x[i] * x[i];
      yy += x[i + lag] * x[i + lag];
    }
    r[lag] = xy / std::sqrt(xx * yy + 1e-30);
  }
  const double best = *std::max_element(r.begin(), r.end());
  for (size_t lag = 21; lag <= lags; ++lag) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
      const double shift = 0.5 * (a - c) / (a - 2 * b + c);  // the peak between samples
      return kRate / (static_cast<double>(lag) + shift);
    }
  }
  return 0;
}

double NoteHz(double note) {
  return 440 * std::pow(2.0, (note - 69) / 12);
}

// --- the rules of the loop ----------------------------------------------------------------

TEST(TuneLoop, RestartsOnlyWhereItIsHeardAndTakesUpTheNextPassAfterTheEnd) {
  const uint64_t length = 441000;  // a tune of 10 s
  struct Step {
    const char* what;
    double now;       // seconds
    uint64_t played;  // samples since the synthesizer last started over
    bool restarts;
    bool ended_after;  // what the status says afterwards, at the same moment
  };
  const Step steps[] = {
      {"the first play, right at the start", 0.0, 0, false, false},
      {"still within the start's grain", 1.0, 2000, false, false},
      {"5 s into the tune", 6.0, 220500, true, false},
      {"a frame later: the same restart", 6.016, 800, false, false},
      {"every frame of the tail: one restart", 6.032, 1500, false, false},
      {"the tail's last frame", 6.2, 8820, false, false},
      {"a pause after it: a real restart", 9.0, 100000, true, false},
  };
  TuneLoop loop(length);
  for (const Step& s : steps) {
    EXPECT_EQ(loop.PlayFromStart(s.now, s.played), s.restarts) << s.what;
    const uint64_t after = s.restarts ? 0 : s.played;
    EXPECT_EQ(loop.Ended(after), s.ended_after) << s.what;
  }
}

TEST(TuneLoop, TheEndIsReportedAndTheRunningPassAdopted) {
  const uint64_t length = 441000;
  TuneLoop loop(length);
  ASSERT_FALSE(loop.PlayFromStart(0, 0));
  EXPECT_FALSE(loop.Ended(length - 1));
  EXPECT_TRUE(loop.Ended(length));
  // The game notices a frame late: the synthesizer is 700 samples into the next pass,
  // which becomes the one the game knows; nothing starts over.
  EXPECT_FALSE(loop.PlayFromStart(10.02, length + 700));
  EXPECT_FALSE(loop.Ended(length + 700));
  EXPECT_FALSE(loop.Ended(2 * length - 1));
  EXPECT_TRUE(loop.Ended(2 * length));
  // Noticed three passes on (a long pause between rounds): the third pass is taken up.
  EXPECT_FALSE(loop.PlayFromStart(40.5, 3 * length + 5));
  EXPECT_FALSE(loop.Ended(3 * length + 5));
  EXPECT_TRUE(loop.Ended(4 * length));
  // A tune with no length has always ended.
  loop.Reset(0);
  EXPECT_TRUE(loop.Ended(0));
}

// --- the synthesizer ------------------------------------------------------------------------

TEST(TuneSynth, RendersTheSameSamplesWhateverTheChunksAndAfterRestart) {
  const std::vector<uint8_t> file = BuiltTune();
  TuneSynth a, b;
  ASSERT_TRUE(a.Load(file));
  ASSERT_TRUE(b.Load(file));
  const std::vector<float> first = Play(a, 3);
  std::vector<float> chunked(first.size());
  PlayInChunks(b, chunked, 333, 7);
  EXPECT_EQ(std::memcmp(first.data(), chunked.data(), first.size() * sizeof(float)), 0);
  a.Restart();
  EXPECT_EQ(a.Played(), 0u);
  const std::vector<float> again = Play(a, 3);
  EXPECT_EQ(std::memcmp(first.data(), again.data(), first.size() * sizeof(float)), 0);
  EXPECT_GT(Rms(first), 0.01);  // and it was music, not silence
}

TEST(TuneSynth, TheBuiltTunePlaysAtItsLevelAndEndsAtItsLength) {
  TuneSynth synth;
  ASSERT_TRUE(synth.Load(BuiltTune()));
  const uint64_t length = synth.Length();
  EXPECT_NEAR(static_cast<double>(length) / kRate, 76.8, 0.5);
  std::vector<float> tune(2 * length);
  EXPECT_FALSE(synth.Render(tune.data(), length - 1));
  EXPECT_FALSE(synth.Ended());
  EXPECT_TRUE(synth.Render(tune.data() + 2 * (length - 1), 1));
  EXPECT_EQ(synth.Passes(), 1u);
  ASSERT_TRUE(AllFinite(tune));
  EXPECT_NEAR(Db(Rms(tune)), -20, 3) << "the tune's loudness, dBFS RMS";
  EXPECT_LT(Db(Peak(tune)), -6) << "the tune's peak, dBFS";
  // It runs on into its next pass without a break.
  const std::vector<float> next = Play(synth, 1);
  EXPECT_GT(Db(Rms(next)), -35);
  EXPECT_EQ(synth.Passes(), 1u);
}

TEST(TuneSynth, PitchFollowsTheNoteAndTheBend) {
  struct Case {
    const char* what;
    int program;
    int note;
    int bend;  // 14-bit, 8192 the middle
    double hz;
  };
  const Case cases[] = {
      {"square lead A3", 80, 57, 8192, NoteHz(57)},
      {"square lead A4", 80, 69, 8192, NoteHz(69)},
      {"square lead A5", 80, 81, 8192, NoteHz(81)},
      {"square lead A4 bent up", 80, 69, 16383, NoteHz(69 + 2.0 * 8191 / 8192)},
      {"square lead A4 bent down", 80, 69, 0, NoteHz(67)},
      {"electric piano E4", 5, 64, 8192, NoteHz(64)},
      {"synth strings C4", 50, 60, 8192, NoteHz(60)},
      {"synth brass G3", 62, 55, 8192, NoteHz(55)},
  };
  for (const Case& c : cases) {
    TuneSynth synth;
    synth.Send(0xC0, static_cast<uint8_t>(c.program), 0);
    synth.Send(0xE0, static_cast<uint8_t>(c.bend & 0x7F), static_cast<uint8_t>(c.bend >> 7));
    synth.Send(0x90, static_cast<uint8_t>(c.note), 100);
    const std::vector<float> s = Play(synth, 0.6);
    EXPECT_NEAR(Fundamental(s, 0.05, 0.3) / c.hz, 1.0, 0.006) << c.what;
  }
}

TEST(TuneSynth, ANoteSoundsAndAfterItsReleaseFallsSilent) {
  TuneSynth synth;
  synth.Send(0xC0, 80, 0);
  synth.Send(0x90, 69, 100);
  EXPECT_GT(Db(Rms(Play(synth, 0.5), 0.1)), -40);
  EXPECT_EQ(synth.ActiveVoices(), 1);
  synth.Send(0x80, 69, 0);
  const std::vector<float> after = Play(synth, 4);
  EXPECT_LT(Db(Peak(after, 3.5)), -90);
  EXPECT_EQ(synth.ActiveVoices(), 0);
}

// A let-go note ends once its share of the output is no longer heard: on a quiet channel
// sooner than on a loud one, and never while it can still be heard.
TEST(TuneSynth, AFadingNoteEndsOnceItIsNoLongerHeard) {
  struct Ending {
    double after;    // seconds from the note-off to the voice's end; negative: it never did
    double last_db;  // the peak of the last 10 ms before it, dBFS
  };
  auto release = [](int volume) {
    TuneSynth synth;
    synth.Send(0xC0, 50, 0);  // synth strings: a 1 s release
    synth.Send(0xB0, 91, 0);  // dry: only the voice is heard
    synth.Send(0xB0, 7, static_cast<uint8_t>(volume));
    synth.Send(0x90, 60, 100);
    Play(synth, 0.6);
    synth.Send(0x80, 60, 0);
    std::vector<float> last;
    for (int step = 1; step <= 300; ++step) {
      std::vector<float> s = Play(synth, 0.01);
      if (synth.ActiveVoices() == 0) return Ending{0.01 * step, Db(Peak(last))};
      last = std::move(s);
    }
    return Ending{-1, 0};
  };
  const Ending loud = release(127), quiet = release(20);
  ASSERT_GT(loud.after, 0);
  ASSERT_GT(quiet.after, 0);
  EXPECT_LT(loud.after, 0.9) << "ends before its release has fallen the whole 60 dB";
  EXPECT_LT(quiet.after, loud.after - 0.2);
  EXPECT_LT(loud.last_db, -60);
  EXPECT_LT(quiet.last_db, -60);
}

// The 16-bit samples are the float ones scaled and rounded half away from zero (in float
// arithmetic), whatever the chunks they are asked for in.
TEST(TuneSynth, SixteenBitSamplesAreTheFloatSamplesRounded) {
  const std::vector<uint8_t> file = BuiltTune();
  TuneSynth a, b;
  ASSERT_TRUE(a.Load(file));
  ASSERT_TRUE(b.Load(file));
  const std::vector<float> wave = Play(a, 2);
  std::vector<int16_t> pcm(wave.size());
  PlayInChunks(b, pcm, 509, 5);
  size_t wrong = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    const float x = std::clamp(wave[i], -1.0f, 1.0f) * 32767.0f;
    wrong += pcm[i] != static_cast<int16_t>(x < 0 ? x - 0.5f : x + 0.5f) ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(Rms(wave), 0.01);
}

TEST(TuneSynth, TheSustainPedalHoldsNotesUntilItIsLifted) {
  TuneSynth synth;
  synth.Send(0xC0, 50, 0);
  synth.Send(0xB0, 64, 127);
  synth.Send(0x90, 60, 100);
  synth.Send(0x90, 64, 100);
  Play(synth, 0.8);
  synth.Send(0x80, 60, 0);
  synth.Send(0x80, 64, 0);
  EXPECT_GT(Db(Rms(Play(synth, 2), 1.8)), -40) << "held by the pedal";
  EXPECT_EQ(synth.ActiveVoices(), 2);
  synth.Send(0xB0, 64, 0);
  EXPECT_LT(Db(Peak(Play(synth, 5), 4.5)), -90) << "released with the pedal";
  EXPECT_EQ(synth.ActiveVoices(), 0);
  // All notes off releases them too, the pedal down or not.
  synth.Send(0x90, 62, 100);
  Play(synth, 0.3);
  synth.Send(0xB0, 123, 0);
  Play(synth, 5);
  EXPECT_EQ(synth.ActiveVoices(), 0);
}

// Cut off in the moment it starts, before it ever sounded: the voice goes quietly.
TEST(TuneSynth, ANoteCutAsItStartsGoesQuietly) {
  for (int program : {80, 50, 5, 38}) {
    TuneSynth synth;
    synth.Send(0xC0, static_cast<uint8_t>(program), 0);
    synth.Send(0x90, 60, 100);
    synth.Send(0xB0, 120, 0);
    const std::vector<float> s = Play(synth, 0.1);
    ASSERT_TRUE(AllFinite(s));
    EXPECT_LT(Peak(s), 1e-3) << "program " << program;
    EXPECT_EQ(synth.ActiveVoices(), 0) << "program " << program;
  }
}

TEST(TuneSynth, MoreNotesThanVoicesTakeOverVoicesAndStayInRange) {
  TuneSynth synth;
  synth.Send(0xC0, 50, 0);
  for (int k = 0; k < 40; ++k) {
    synth.Send(static_cast<uint8_t>(0x90 | (k % 3)), static_cast<uint8_t>(40 + k), 127);
    synth.Send(0x99, static_cast<uint8_t>(35 + k), 127);
    const std::vector<float> s = Play(synth, 0.01);
    ASSERT_TRUE(AllFinite(s));
    EXPECT_LE(Peak(s), 0.5);
    EXPECT_LE(synth.ActiveVoices(), TuneSynth::kVoices);
  }
  EXPECT_EQ(synth.ActiveVoices(), TuneSynth::kVoices);
}

TEST(TuneSynth, EveryFamilyAndEveryDrumMakesSound) {
  struct Case {
    int channel;
    int program;
    int note;
  };
  std::vector<Case> cases;
  for (int program = 0; program < 128; program += 4) cases.push_back({0, program, 60});
  for (int key = 27; key <= 87; ++key) cases.push_back({9, 0, key});
  for (const Case& c : cases) {
    TuneSynth synth;
    synth.Send(static_cast<uint8_t>(0xC0 | c.channel), static_cast<uint8_t>(c.program), 0);
    synth.Send(static_cast<uint8_t>(0x90 | c.channel), static_cast<uint8_t>(c.note), 110);
    const std::vector<float> s = Play(synth, 0.4);
    ASSERT_TRUE(AllFinite(s));
    EXPECT_GT(Db(Peak(s)), -30) << "channel " << c.channel + 1 << " program " << c.program
                                << " key " << c.note;
    EXPECT_GT(Db(Rms(s)), -60) << "channel " << c.channel + 1 << " program " << c.program << " key "
                               << c.note;
    EXPECT_LT(Peak(s), 0.5) << "program " << c.program << " key " << c.note;
  }
}

TEST(TuneSynth, VolumeAndPanShapeTheChannel) {
  struct Case {
    const char* what;
    int controller;
    int value;
    double left_db;  // against the note at the defaults
    double right_db;
  };
  const Case cases[] = {
      {"hard left", 10, 0, 3, -100},
      {"hard right", 10, 127, -100, 3},
      {"volume 50 of 100", 7, 50, -12, -12},
      {"expression off", 11, 0, -100, -100},
  };
  auto side = [](const std::vector<float>& s, size_t k) {
    double sum = 0;
    for (size_t i = k; i < s.size(); i += 2) sum += static_cast<double>(s[i]) * s[i];
    return Db(std::sqrt(sum / static_cast<double>(s.size() / 2)));
  };
  auto play = [](int controller, int value) {
    TuneSynth synth;
    synth.Send(0xC0, 80, 0);
    synth.Send(0xB0, 91, 0);  // dry: the reverb would blur the sides
    if (controller >= 0)
      synth.Send(0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value));
    synth.Send(0x90, 69, 100);
    return Play(synth, 0.3);
  };
  const std::vector<float> plain = play(-1, 0);
  for (const Case& c : cases) {
    const std::vector<float> s = play(c.controller, c.value);
    for (size_t k = 0; k < 2; ++k) {
      const double want = k == 0 ? c.left_db : c.right_db;
      const double got = side(s, k) - side(plain, k);
      if (want <= -100) {
        EXPECT_LT(got, -60) << c.what << (k ? " right" : " left");
      } else {
        EXPECT_NEAR(got, want, 1.5) << c.what << (k ? " right" : " left");
      }
    }
  }
}

// --- the instruments' character, from their spectra ------------------------------------------
// Single notes and drums rendered dry (the synthesizer is deterministic), measured as
// synth_probe prints them: `build/synth_probe` shows every figure checked here.

namespace character {

using namespace spectra;

// One note on `channel` (9: the drums), let go after `hold` seconds, `length` seconds of it
// mixed to mono; and the loudest sample of either side.
struct Note {
  Signal mono;
  double peak = 0;
};
Note PlayNote(int channel, int program, int key, int velocity, double hold, double length) {
  TuneSynth synth;
  const auto ch = static_cast<uint8_t>(channel);
  synth.Send(static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(program), 0);
  synth.Send(static_cast<uint8_t>(0xB0 | ch), 91, 0);
  synth.Send(static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key),
             static_cast<uint8_t>(velocity));
  std::vector<float> stereo = Play(synth, hold);
  synth.Send(static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(key), 0);
  const std::vector<float> rest = Play(synth, length - hold);
  stereo.insert(stereo.end(), rest.begin(), rest.end());
  Note n;
  n.mono.resize(stereo.size() / 2);
  for (size_t i = 0; i < n.mono.size(); ++i) n.mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  n.peak = Peak(stereo);
  return n;
}
Note PlayDrum(int key, double length, int velocity = 100) {
  return PlayNote(9, 0, key, velocity, 0.1, length);
}

double Semitones(double from_hz, double to_hz) {
  return 12 * std::log2(to_hz / from_hz);
}

// Distortion guitars: bright (the sampled ones measure 1.6 to 2.7 kHz), struck at once and
// held level by the distortion: no organ-like swell as the note goes on.
TEST(TuneCharacter, DistortionGuitarsAreBrightAndSustainWithoutSwelling) {
  struct Case {
    const char* what;
    int program;
    int key;
    double centroid;  // at least, Hz
  };
  const Case cases[] = {
      {"overdriven E3", 29, 52, 1800}, {"overdriven E4", 29, 64, 2000},
      {"distortion E2", 30, 40, 1600}, {"distortion E3", 30, 52, 1800},
      {"distortion E4", 30, 64, 2000},
  };
  for (const Case& c : cases) {
    const Note n = PlayNote(0, c.program, c.key, 100, 1.5, 1.6);
    const Envelope e = Levels(n.mono);
    const double attack = AttackTime(e);
    EXPECT_GT(Centroid(MeanSpectrum(n.mono, 0, 1.5)), c.centroid) << c.what;
    EXPECT_LT(attack, 0.02) << c.what << ": the pick's attack, s";
    EXPECT_LT(Swell(e, Onset(e) + attack + 0.02, 1.5), 2) << c.what << ": dB it swells again";
    EXPECT_GT(LevelDb(e, 1.0, 1.4), LevelDb(e, 0.05, 0.3) - 4) << c.what << ": sustains";
    EXPECT_LT(PlayNote(0, c.program, c.key, 127, 0.5, 0.5).peak, 0.5) << c.what;
  }
}

// Brass: bright when played out, brighter the harder it is played, and blaring briefly
// brighter at the start of a note, which comes in fast.
TEST(TuneCharacter, BrassBrightensWithLoudnessAndBlaresAtTheStart) {
  struct Case {
    const char* what;
    int program;
    int key;
    double centroid;  // at velocity 100, at least, Hz (0: not checked)
  };
  const Case cases[] = {
      {"trumpet C5", 56, 72, 2000}, {"trombone C3", 57, 48, 0},
      {"tuba C2", 58, 36, 0},       {"muted trumpet C5", 59, 72, 2500},
      {"horn C4", 60, 60, 0},       {"brass section C4", 61, 60, 2000},
  };
  for (const Case& c : cases) {
    const Note loud = PlayNote(0, c.program, c.key, 100, 1, 1);
    if (c.centroid > 0) {
      EXPECT_GT(Centroid(MeanSpectrum(loud.mono, 0, 1)), c.centroid) << c.what;
    }
    const double start = Centroid(MeanSpectrum(loud.mono, 0.02, 0.12, 2048));
    const double later = Centroid(MeanSpectrum(loud.mono, 0.5, 0.9, 2048));
    EXPECT_GT(start, 1.15 * later) << c.what << ": the blare";
    EXPECT_LT(AttackTime(Levels(loud.mono)), 0.05) << c.what;
    const double hard = Centroid(MeanSpectrum(PlayNote(0, c.program, c.key, 127, 1, 1).mono, 0, 1));
    const double soft = Centroid(MeanSpectrum(PlayNote(0, c.program, c.key, 40, 1, 1).mono, 0, 1));
    EXPECT_GT(hard, 1.25 * soft) << c.what << ": brighter when played harder";
  }
}

// Cymbals: many strong partials that fit no harmonic series, over long decays (the crashes
// longest, the splash short). The same measure finds a plain harmonic tone harmonic, and
// filtered noise without partials to speak of.
TEST(TuneCharacter, CymbalsRingLongWithDenseInharmonicPartials) {
  struct Case {
    const char* what;
    int key;
    double fall20_min, fall20_max;  // s to fall 20 dB
  };
  const Case cases[] = {
      {"crash 49", 49, 1.0, 3},       {"crash 57", 57, 1.0, 3},  {"chinese 52", 52, 0.6, 2},
      {"splash 55", 55, 0.3, 0.8},    {"ride 51", 51, 0.4, 1.2}, {"ride 59", 59, 0.4, 1.2},
      {"ride bell 53", 53, 0.4, 1.5},
  };
  for (const Case& c : cases) {
    const Note n = PlayDrum(c.key, 2.2);
    const Envelope e = Levels(n.mono);
    EXPECT_GT(FallTime(e, 20), c.fall20_min) << c.what;
    EXPECT_LT(FallTime(e, 20), c.fall20_max) << c.what;
    const std::vector<Partial> partials = Partials(MeanSpectrum(n.mono, 0, 1), 12, 40, 1000, 16000);
    EXPECT_EQ(partials.size(), 12u) << c.what << ": partials standing out of the noise";
    EXPECT_GT(Inharmonicity(partials, 150), 0.08) << c.what << ": no harmonic series";
  }
  // The measure itself: a saw lead is harmonic, high-passed noise (the open hi-hat) has few
  // partials.
  const Note saw = PlayNote(0, 81, 57, 100, 1, 1);
  EXPECT_LT(Inharmonicity(Partials(MeanSpectrum(saw.mono, 0, 1), 12, 40, 200, 8000), 150), 0.02);
  EXPECT_LT(Partials(MeanSpectrum(PlayDrum(46, 1).mono, 0, 1), 12, 40, 1000, 16000).size(), 6u);
  // A crash rings longer than a splash, and a ride's bell pings: its strongest partial, at
  // its strike, holds much of the power.
  EXPECT_GT(FallTime(Levels(PlayDrum(49, 2.2).mono), 20),
            2 * FallTime(Levels(PlayDrum(55, 2.2).mono), 20));
  const Note bell = PlayDrum(53, 1);
  const Spectrum strike = MeanSpectrum(bell.mono, 0, 0.3);
  const double ping = StrongestHz(strike, 1000, 16000);
  EXPECT_NEAR(ping, 2250, 100);
  EXPECT_GT(PowerShare(strike, ping, 0.03), 0.4);
}

// Snares: a short tonal body near 190 Hz, and bright noise (the wires) that outlasts it.
TEST(TuneCharacter, SnaresAreAShortBodyUnderBrightRattlingNoise) {
  for (int key : {38, 40}) {
    const Note n = PlayDrum(key, 0.5);
    const Spectrum whole = MeanSpectrum(n.mono, 0, 0.4);
    EXPECT_NEAR(StrongestHz(whole, 80, 500), 195, 20) << "key " << key << ": the body";
    EXPECT_GT(Centroid(whole, 500), 2500) << "key " << key << ": the noise";
    // From its strike to 0.12 s later the body falls further than the noise.
    const Spectrum start = MeanSpectrum(n.mono, 0, 0.03, 1024);
    const Spectrum later = MeanSpectrum(n.mono, 0.12, 0.15, 1024);
    const double body = BandDb(start, 100, 400) - BandDb(later, 100, 400);
    const double noise = BandDb(start, 2000, 10000) - BandDb(later, 2000, 10000);
    EXPECT_GT(body, noise + 6) << "key " << key;
    EXPECT_GT(noise, 3) << "key " << key << ": still decaying";
  }
}

// Whistles: one strong partial high up, the short one brief, the long one held; cuicas: a
// squeak (with harmonics) low down whose pitch glides up, far on the open cuica and
// briefly on the muted one.
TEST(TuneCharacter, WhistlesArePureAndHighAndCuicasSqueakUpwards) {
  for (int key : {71, 72}) {
    const Note n = PlayDrum(key, 1.2);
    const Spectrum sp = MeanSpectrum(n.mono, 0, 0.3);
    const double hz = StrongestHz(sp, 200, 16000);
    EXPECT_GT(hz, 2000) << "whistle " << key;
    EXPECT_LT(hz, 3000) << "whistle " << key;
    EXPECT_GT(PowerShare(sp, hz, 0.03), 0.9) << "whistle " << key << ": one partial";
  }
  const Envelope short_whistle = Levels(PlayDrum(71, 1.2).mono);
  const Envelope long_whistle = Levels(PlayDrum(72, 1.2).mono);
  EXPECT_LT(FallTime(short_whistle, 20), 0.25);
  EXPECT_GT(FallTime(long_whistle, 20), 0.6);
  EXPECT_NEAR(LevelDb(long_whistle, 0.55, 0.65), LevelDb(long_whistle, 0.05, 0.15), 2)
      << "the long whistle holds";

  struct Glide {
    int key;
    double rise;     // semitones from its strike to `done` s, at least
    double done;     // s: by then it has arrived (it moves less than half a semitone after)
    bool at_0_12_s;  // and whether it has arrived by 0.12 s already
  };
  const Glide glides[] = {{78, 2, 0.1, true}, {79, 6, 0.4, false}};
  double fall[2] = {};
  for (size_t i = 0; i < 2; ++i) {
    const Glide& g = glides[i];
    const Note n = PlayDrum(g.key, 1);
    auto pitch = [&](double at) { return PitchHz(n.mono, at, at + 0.03, 150, 1500); };
    const double start = pitch(0), end = pitch(g.done);
    EXPECT_GT(start, 200) << "cuica " << g.key;
    EXPECT_GT(Semitones(start, end), g.rise) << "cuica " << g.key;
    EXPECT_LT(std::fabs(Semitones(end, pitch(g.done + 0.04))), 0.5) << "cuica " << g.key;
    EXPECT_EQ(Semitones(pitch(0.12), end) < 0.5, g.at_0_12_s) << "cuica " << g.key;
    const Spectrum sp = MeanSpectrum(n.mono, 0.05, 0.1, 2048);
    const double f = StrongestHz(sp, 150, 1500);
    EXPECT_GT(BandDb(sp, 1.9 * f, 2.1 * f), BandDb(sp, 0.9 * f, 1.1 * f) - 30)
        << "cuica " << g.key << ": a squeak, not a sine";
    fall[i] = FallTime(Levels(n.mono), 20);
  }
  EXPECT_LT(fall[0], 0.6 * fall[1]) << "the muted cuica is the shorter";
}

// Claves: a short ping near 2.5 kHz; woodblocks: hollower and longer, at two pitches.
TEST(TuneCharacter, ClavesPingShortAndHighWoodblocksKnockLowerAndLonger) {
  struct Case {
    int key;
    double hz;
  };
  const Case cases[] = {{75, 2500}, {76, 800}, {77, 600}};
  double pitch[3] = {}, fall[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    const Note n = PlayDrum(cases[i].key, 0.5);
    pitch[i] = StrongestHz(MeanSpectrum(n.mono, 0, 0.1, 2048), 200, 8000);
    fall[i] = FallTime(Levels(n.mono), 40);
    EXPECT_NEAR(pitch[i] / cases[i].hz, 1, 0.1) << "key " << cases[i].key;
  }
  EXPECT_LT(fall[0], 0.7 * fall[1]) << "claves shorter than the high woodblock";
  EXPECT_LT(fall[0], 0.7 * fall[2]) << "claves shorter than the low woodblock";
  EXPECT_GT(Semitones(pitch[2], pitch[1]), 3) << "the two woodblocks' pitches";
  EXPECT_LT(fall[1], 0.3);
}

}  // namespace character

}  // namespace
}  // namespace zanthor
