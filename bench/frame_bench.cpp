// One frame of a busy round, piece by piece: the logic, the drawing and erasing, the
// composition of the window, and the whole headless step; with the window memcpy they
// are measured against.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "lib/window/window_image.h"

namespace zanthor::bench {
namespace {

// The yardstick: one copy of the whole 640 x 480 window, 4 bytes a pixel.
void BM_WindowMemcpy(benchmark::State& state) {
  const size_t n = size_t{kWindowWidth} * kWindowHeight;
  std::vector<uint32_t> from(n, 0x123456u), to(n, 0);
  Timed(state, [&] {
    std::memcpy(to.data(), from.data(), n * sizeof(uint32_t));
    benchmark::ClobberMemory();
  });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * sizeof(uint32_t)));
}
BENCHMARK(BM_WindowMemcpy);

// Steps 2 to 14 of a frame: ship, shot, lost ship, soul, reflector, enemies with their
// bullet launches, round clear, bullets. The draw lists are filled, not drawn.
void BM_FrameLogic(benchmark::State& state) {
  BusyGame busy;
  Timed(state, [&] {
    busy.Restore();
    busy.Logic();
    busy.game.BackList[0] = 0;
    busy.game.SortedList[0] = 0;
    busy.game.FrontList[0] = 0;
  });
}
BENCHMARK(BM_FrameLogic);

// Step 15's drawing and erasing of the busy frame's lists: 20 enemies, 70 bullets,
// explosions, soul, reflector, ship and markers.
void BM_DrawAndErase(benchmark::State& state) {
  BusyGame busy;
  busy.FillLists();
  busy.RefillLists();
  const int entries = busy.game.BackList[0] + busy.game.SortedList[0] + busy.game.FrontList[0];
  Timed(state, [&] {
    busy.RefillLists();
    busy.game.DrawSprites();
    busy.game.EraseSprites();
  });
  state.counters["sprites"] = entries;
}
BENCHMARK(BM_DrawAndErase);

// The window's picture (the window's surface or texture) brought up to date with a
// presented playfield, as the window does it after every frame: the cells the frame drew
// and erased, and the boxes over them.
struct WindowPicture {
  explicit WindowPicture(const Vorx& game) : pixels(size_t{kWindowWidth} * kWindowHeight) {
    image.SnapshotAll(game.Controls());
    image.Update(View(), &game.Display, game.Display);  // the first showing paints it all
  }
  PixelView View() { return PixelView{pixels.data(), kWindowWidth}; }
  void Show(const Vorx& game, const PlayfieldChanges& changed) {
    benchmark::DoNotOptimize(image.Update(View(), &game.Display, game.Display, &changed));
    benchmark::ClobberMemory();
  }
  WindowImage image;
  std::vector<uint32_t> pixels;
};

// The composition alone, with what the busy frame changes.
void BM_Compose(benchmark::State& state) {
  BusyGame busy;
  busy.HeadlessFrame();
  busy.HeadlessFrame();
  const PlayfieldChanges changed = busy.platform.presented_changes;
  WindowPicture window(busy.game);
  Timed(state, [&] { window.Show(busy.game, changed); });
}
BENCHMARK(BM_Compose);

// A whole headless step of the busy round: one frame through RunGame, with its poll,
// sleep, logic, drawing, presenting, erasing and music check; with and without the trace.
void BM_HeadlessStep(benchmark::State& state) {
  std::FILE* trace = state.range(0) ? std::fopen("/dev/null", "wb") : nullptr;
  {
    BusyGame busy(trace);
    Timed(state, [&] { busy.HeadlessFrame(); });
  }
  if (trace) std::fclose(trace);
}
BENCHMARK(BM_HeadlessStep)->ArgName("trace")->Arg(0)->Arg(1);

// A whole frame as a window shows it: the headless step, then the window's picture
// brought up to date.
void BM_FrameWithComposition(benchmark::State& state) {
  BusyGame busy;
  WindowPicture window(busy.game);
  Timed(state, [&] {
    busy.HeadlessFrame();
    window.Show(busy.game, busy.platform.presented_changes);
  });
}
BENCHMARK(BM_FrameWithComposition);

}  // namespace
}  // namespace zanthor::bench
