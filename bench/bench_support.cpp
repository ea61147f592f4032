/*
 * Prepares what the benchmarks share and then runs them. main times the window copy before any
 * benchmark starts, and the median stays in one variable that the counters divide by. BusyGame
 * starts a round, fills it with enemies and bullets and takes a snapshot; Restore puts that
 * snapshot back before a frame is played, through Logic or through RunGame. BenchPlatform derives
 * the keys from its own frame count and ends RunGame after one frame when asked.
 */
#include "bench_support.h"

#include "busy_playfield.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zanthor::bench {

namespace fs = std::filesystem;

const fs::path& GameFolder() {
  static const fs::path folder = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("zanthor-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* f : {"vorx.bmp", "vorxm.bmp", "back.bmp", "black.bmp"}) {
      fs::copy_file(fs::path(ZANTHOR_BUILD_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
    }
    // Builds the path anew because folder is already destroyed here: its destructor is registered
    // after this handler, so it runs first. The error_code keeps a failed removal from throwing
    // during exit.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("zanthor-bench-" + std::to_string(::getpid())),
                     ec);
    });
    return dir;
  }();
  return folder;
}

namespace {
// Zero means not measured yet.
double window_copy_seconds = 0;
}

void MeasureWindowCopy() {
  const size_t n = size_t{kWindowWidth} * kWindowHeight;
  // Filling both buffers touches their pages before the clock starts.
  std::vector<uint32_t> from(n, 0x123456u), to(n, 0);
  std::vector<double> batches;
  for (int b = 0; b < 9; ++b) {
    constexpr int kCopies = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCopies; ++i) {
      std::memcpy(to.data(), from.data(), n * sizeof(uint32_t));
      benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    batches.push_back(std::chrono::duration<double>(t1 - t0).count() / kCopies);
  }
  std::sort(batches.begin(), batches.end());
  // Index 4 of the nine sorted batches, so a few disturbed batches don't shift the figure.
  window_copy_seconds = batches[batches.size() / 2];
}

double WindowCopySeconds() {
  if (window_copy_seconds == 0) MeasureWindowCopy();
  return window_copy_seconds;
}

bool BenchPlatform::KeyDown(int16_t virtual_key) {
  // Eight directions in turn, 30 frames each; Ctrl down for 20 frames of every 40.
  const uint64_t heading = (frames / 30) % 8;
  static constexpr uint8_t kHeadings[8] = {
      kKeyUp,   kKeyUp | kKeyRight,  kKeyRight, kKeyRight | kKeyDown,
      kKeyDown, kKeyDown | kKeyLeft, kKeyLeft,  kKeyLeft | kKeyUp};
  // At frame 95 the heading is 95 / 30 = 3, right and down, and 95 % 40 = 15 adds Ctrl.
  uint8_t keys = kHeadings[heading];
  if (frames % 40 < 20) keys |= kKeyCtrl;
  return (keys & KeyBitOf(virtual_key)) != 0;
}

void BenchPlatform::EndStep(StepKind kind, std::string_view trace_line) {
  HeadlessPlatform::EndStep(kind, trace_line);
  if (kind == StepKind::Frame) ++frames;
  // one_frame stays set, so later frames end the same way; game must be set by then.
  if (one_frame && kind == StepKind::Frame) game->RestartCount = 200;
}

void BenchPlatform::PresentDisplay(const Surface& display, const PlayfieldChanges& changed) {
  presented_changes = changed;
  HeadlessPlatform::PresentDisplay(display, changed);
}

BusyGame::BusyGame(std::FILE* trace) : platform(trace), game(platform) {
  platform.SetFolder(GameFolder().string());
  platform.game = &game;
  game.Form_Load();
  game.TitlePending = 0;
  game.ShowTitle();
  game.StartGame();

  // The busy playfield; every fifth enemy is exploding.
  for (int i = 1; i <= 20; ++i) {
    ObjectRecord& e = game.Objects[i];
    test::PlaceBusyEnemy(e, i);
    // Enemies 5, 10, 15 and 20 get states 2, 3, 4 and 1.
    if (i % 5 == 0) e.State = static_cast<uint8_t>(1 + (i / 5) % 4);
  }
  for (int j = 1; j <= kBulletSlots; ++j) test::PlaceBusyBullet(game.Bullets[j], j);
  ObjectRecord& soul = game.Objects[50];
  soul.Present = 1;
  soul.State = 0;
  soul.X = 100;
  soul.Y = 330;
  ObjectRecord& reflector = game.Objects[51];
  reflector.Present = 1;
  reflector.X = 460;
  reflector.Y = 330;
  // Must follow all the placing above, since Restore returns to exactly this.
  Snapshot();
}

void BusyGame::Snapshot() {
  objects_ = game.Objects;
  bullets_ = game.Bullets;
}

// The platform's frame count is left alone, so the keys keep changing between restored frames.
void BusyGame::Restore() {
  game.Objects = objects_;
  game.Bullets = bullets_;
  game.ShipHit = 0;
  game.ShipX = 280;
  game.ShipY = 400;
  game.ShipDir = 9;
  game.FaceDX = 0;
  game.FaceDY = -1;
  game.EndTimer = 0;
  game.RestartCount = 0;
}

// Sets the key fields directly, bypassing KeyDown, and leaves the draw lists filled for the caller
// to empty.
void BusyGame::Logic() {
  Vorx& g = game;
  g.KeyLeft = 1;
  g.KeyUp = 0;
  g.KeyRight = 0;
  g.KeyDown = 0;
  g.KeyFire = 1;
  g.ShipAndShot();
  g.LostShip();
  g.SoulPhase();
  g.ReflectorPhase();
  g.EnemyPass();
  g.RoundClearTest();
  if (g.ShotState == 2) g.ShotState = 0;
  g.BulletPass();
}

void BusyGame::FillLists() {
  Restore();
  Logic();
  back_ = game.BackList;
  sorted_ = game.SortedList;
  front_ = game.FrontList;
  // Element 0 holds a list's count, so zeroing it empties the list; the copies above must come
  // first.
  game.BackList[0] = 0;
  game.SortedList[0] = 0;
  game.FrontList[0] = 0;
}

// Needs an earlier FillLists.
void BusyGame::RefillLists() {
  game.BackList = back_;
  game.SortedList = sorted_;
  game.FrontList = front_;
}

void BusyGame::HeadlessFrame() {
  // Also clears the RestartCount of 200 that the previous frame's end left behind.
  Restore();
  platform.one_frame = true;
  game.RunGame();
}

}  // namespace zanthor::bench

// The yardstick is measured first, in the same run as every figure set against it.
int main(int argc, char** argv) {
  // Takes the library's own flags out of argv, so whatever remains is reported as unrecognized.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zanthor::bench::MeasureWindowCopy();
  std::printf("yardsticks: 60 Hz frame %.3f ms; one 640x480x4 window memcpy %.1f us\n",
              1000.0 / 60.0, zanthor::bench::WindowCopySeconds() * 1e6);
  std::printf("counters: frames = time / (1/60 s); copies = time / one window memcpy\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
