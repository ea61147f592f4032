// The tune synthesizer playing the built tune as the mixing thread does (512 stereo frames
// of 16 bits a call), and single voices of some patches. `core_percent` is the time the synthesis
// took over the time it plays: the share of one core the music costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/sound_engine/synth/tune_synth.h"

namespace zanthor::bench {
namespace {

std::vector<uint8_t> BuiltTune() {
  std::ifstream in(std::filesystem::path(ZANTHOR_BUILD_DIR) / "bgm.mid", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Plays `seconds` of the tune from its start once an iteration (the whole tune for 0).
void PlayTune(benchmark::State& state, double seconds) {
  TuneSynth synth;
  if (!synth.Load(BuiltTune())) {
    state.SkipWithError("no bgm.mid in the build folder");
    return;
  }
  const uint64_t frames =
      seconds > 0 ? static_cast<uint64_t>(seconds * TuneSynth::kSampleRate) : synth.Length();
  std::vector<int16_t> pcm(2 * 512);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    synth.Restart();
    for (uint64_t done = 0; done < frames; done += 512) {
      synth.Render(pcm.data(), 512);
      benchmark::DoNotOptimize(pcm.data());
    }
  }
  const auto t1 = std::chrono::steady_clock::now();
  const double each =
      std::chrono::duration<double>(t1 - t0).count() / static_cast<double>(state.iterations());
  state.counters["core_percent"] =
      100 * each / (static_cast<double>(frames) / TuneSynth::kSampleRate);
}

void BM_TuneSynthFirst10s(benchmark::State& state) {
  PlayTune(state, 10);
}
BENCHMARK(BM_TuneSynthFirst10s)->Unit(benchmark::kMillisecond);

void BM_TuneSynthWholeTune(benchmark::State& state) {
  PlayTune(state, 0);
}
BENCHMARK(BM_TuneSynthWholeTune)->Unit(benchmark::kMillisecond);

// One voice for two seconds, struck anew each iteration (a melodic note held, a drum left
// to ring), and the synthesizer with no voice at all: the difference is what a voice of
// that patch costs.
struct OneVoice {
  const char* name;
  int channel, program, key;  // no note for a key < 0
};
constexpr OneVoice kVoices[] = {
    {"no_voice", 0, 0, -1},
    {"square_lead", 0, 80, 69},
    {"synth_brass", 0, 62, 60},
    {"electric_piano", 0, 5, 64},
    {"distortion_guitar", 0, 30, 52},
    {"trumpet", 0, 56, 72},
    {"snare", 9, 0, 38},
    {"crash", 9, 0, 49},
    {"ride", 9, 0, 51},
    {"open_cuica", 9, 0, 79},
};

void BM_TuneSynthOneVoice(benchmark::State& state) {
  const OneVoice& v = kVoices[state.range(0)];
  state.SetLabel(v.name);
  TuneSynth synth;
  const auto frames = static_cast<uint64_t>(2 * TuneSynth::kSampleRate);
  std::vector<int16_t> pcm(2 * 512);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    synth.Restart();
    synth.Send(static_cast<uint8_t>(0xC0 | v.channel), static_cast<uint8_t>(v.program), 0);
    if (v.key >= 0)
      synth.Send(static_cast<uint8_t>(0x90 | v.channel), static_cast<uint8_t>(v.key), 100);
    for (uint64_t done = 0; done < frames; done += 512) {
      synth.Render(pcm.data(), 512);
      benchmark::DoNotOptimize(pcm.data());
    }
  }
  const auto t1 = std::chrono::steady_clock::now();
  const double each =
      std::chrono::duration<double>(t1 - t0).count() / static_cast<double>(state.iterations());
  state.counters["core_percent"] = 100 * each / 2;
}
BENCHMARK(BM_TuneSynthOneVoice)
    ->DenseRange(0, static_cast<int>(std::size(kVoices)) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zanthor::bench
