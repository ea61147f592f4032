// Shared pieces of the benchmarks: the two yardsticks every figure is set against (the
// 60 Hz frame budget and one copy of the whole 640 x 480 window), and a busy round on
// the headless platform that plays one frame per call.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/vorx.h"
#include "platform/headless/headless_platform.h"

namespace zanthor::bench {

// A folder with the build's pictures, made once per run.
const std::filesystem::path& GameFolder();

// Seconds for one memcpy of the 640 x 480 x 4-byte window, measured at the start of the
// run (the median of several batches).
double WindowCopySeconds();
void MeasureWindowCopy();

// Times the benchmark's loop itself and adds the yardstick counters: `frames` (the time of
// one iteration over 1/60 s) and `copies` (over one window memcpy), per `per` units of work
// in an iteration (1 = per iteration).
template <typename Body>
void Timed(benchmark::State& state, Body&& body, double per = 1) {
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const auto t1 = std::chrono::steady_clock::now();
  const double each = std::chrono::duration<double>(t1 - t0).count() /
                      static_cast<double>(state.iterations()) / per;
  state.counters["frames"] = each * 60.0;
  state.counters["copies"] = each / WindowCopySeconds();
}

// Keys for benchmark frames: the ship circles and fires, so shots fly and bursts happen.
class BenchPlatform : public HeadlessPlatform {
 public:
  explicit BenchPlatform(std::FILE* trace = nullptr) : HeadlessPlatform(nullptr, trace, {}) {}
  bool KeyDown(int16_t virtual_key) override;
  void EndStep(StepKind kind, std::string_view trace_line) override;
  // Keeps what the present changed, as a window would take it.
  void PresentDisplay(const Surface& display, const PlayfieldChanges& changed) override;
  PlayfieldChanges presented_changes;
  Vorx* game = nullptr;  // the game it plays, for one_frame
  // When set, the next frame's end makes RunGame return after that one frame.
  bool one_frame = false;
  uint64_t frames = 0;
};

// A round with 20 enemies (some exploding), 70 bullets in flight, the soul and the
// reflector, restored to the same state before every frame.
class BusyGame {
 public:
  explicit BusyGame(std::FILE* trace = nullptr);
  void Restore();        // back to the busy state
  void Logic();          // steps 2 to 14 of a frame, then the lists dropped
  void FillLists();      // takes the draw lists as the busy frame leaves them
  void RefillLists();    // puts them back into the game
  void HeadlessFrame();  // one whole frame through RunGame
  BenchPlatform platform;
  Vorx game;

 private:
  void Snapshot();
  FixedArray<ObjectRecord, 0, 55> objects_;
  FixedArray<BulletRecord, 0, 100> bullets_;
  FixedArray<int16_t, 0, 765> back_;
  FixedArray<int16_t, 0, 1020> sorted_;
  FixedArray<int16_t, 0, 765> front_;
};

}  // namespace zanthor::bench
