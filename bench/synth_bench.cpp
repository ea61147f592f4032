// The tune synthesizer playing the built tune as the mixing thread does (512 stereo frames
// of 16 bits a call). `core_percent` is the time the synthesis took over the time it plays:
// the share of one core the music costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sound/tune_synth.h"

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

}  // namespace
}  // namespace zanthor::bench
