// Nothing is allocated per frame: a busy round (20 enemies, every bullet slot in flight,
// explosions, shots, soul and reflector kills) plays 10,000 frames on the headless
// platform while every heap allocation of the program is counted. Nor does the tune's
// synthesizer allocate: its Render runs in the mixing thread, where an allocation could
// wait on a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "busy_playfield.h"
#include "lib/sound_engine/synth/tune_synth.h"
#include "game_support.h"

// ------------------------------------------------------------------ counting allocator
// These replace the program's global allocation functions (for the whole test program);
// they count only while a test asks them to.
namespace {

std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace zanthor {
namespace {

constexpr uint64_t kCountedFrames = 10000;

// Plays the round: the ship circles and fires; after every frame the playfield is kept
// busy (the ship stays in play, destroyed enemies come back, the soul and the reflector
// return), and the allocations of every frame after the first are counted.
class CountingPlatform : public HeadlessPlatform {
 public:
  explicit CountingPlatform(std::FILE* trace) : HeadlessPlatform(nullptr, trace, {}) {}

  bool KeyDown(int16_t virtual_key) override {
    if (frames_ > kCountedFrames) return virtual_key == kVkEscape;
    static constexpr uint8_t kHeadings[8] = {
        kKeyUp,   kKeyUp | kKeyRight,  kKeyRight, kKeyRight | kKeyDown,
        kKeyDown, kKeyDown | kKeyLeft, kKeyLeft,  kKeyLeft | kKeyUp};
    uint8_t keys = kHeadings[(frames_ / 25) % 8];
    if (frames_ % 40 < 20 || game_->GameStarted == 0) keys |= kKeyCtrl;
    return (keys & KeyBitOf(virtual_key)) != 0;
  }

  void EndStep(StepKind kind, std::string_view trace_line) override {
    HeadlessPlatform::EndStep(kind, trace_line);
    if (kind != StepKind::Frame) return;
    counting.store(false);
    const uint64_t now = allocations.load();
    if (frames_ >= 1 && frames_ <= kCountedFrames) {
      per_frame[frames_] = static_cast<uint32_t>(now - at_frame_start_);
    }
    ++frames_;
    if (game_->ShipHit == 0 && last_hit_) ++restarts;  // a restart set the round up again
    last_hit_ = game_->ShipHit != 0;
    KeepBusy(*game_, frames_);
    at_frame_start_ = allocations.load();
    counting.store(frames_ >= 1 && frames_ <= kCountedFrames);
  }

  Vorx* game_ = nullptr;  // the game it plays
  // per_frame[k]: allocations during frame k + 1 (frames 2 to 10,001).
  uint32_t per_frame[kCountedFrames + 1] = {};
  uint32_t restarts = 0;

 private:
  static void KeepBusy(Vorx& g, uint64_t frame) {
    for (int i = 1; i <= 20; ++i) {
      ObjectRecord& e = g.Objects[i];
      if (frame == 1 || e.Present != 1 || e.State == 10) test::PlaceBusyEnemy(e, i);
      // A few explode now and then, besides those the shot and the soul destroy.
      if (frame % 50 == static_cast<uint64_t>(i) && e.State == 0) e.State = 1;
    }
    if (frame == 1) {
      for (int j = 1; j <= kBulletSlots; ++j) test::PlaceBusyBullet(g.Bullets[j], j);
    }
    if (frame % 300 == 1) {  // the soul and the reflector lie in the ship's way again
      ObjectRecord& soul = g.Objects[50];
      soul = ObjectRecord{};
      soul.Present = 1;
      soul.X = static_cast<int16_t>(g.ShipX);
      soul.Y = static_cast<int16_t>(g.ShipY > 200 ? g.ShipY - 60 : g.ShipY + 60);
      ObjectRecord& reflector = g.Objects[51];
      reflector.Present = 1;
      reflector.X = static_cast<int16_t>(g.ShipX > 200 ? g.ShipX - 100 : g.ShipX + 100);
      reflector.Y = static_cast<int16_t>(g.ShipY);
    }
    // Ships are lost and the round is set up again, but the game never ends.
    g.SetText(ControlId::Mshp, "9");
  }

  uint64_t frames_ = 0;
  uint64_t at_frame_start_ = 0;
  bool last_hit_ = false;
};

struct Outcome {
  uint64_t frames_counted = 0;
  uint64_t allocations = 0;
  std::string first_frames;  // "frame N: K" for the first frames that allocated
  double score = 0;
  uint32_t restarts = 0;
};

Outcome PlayBusyRound(bool with_trace) {
  const auto folder = test::MakeGameFolder("alloc");
  std::FILE* trace = with_trace ? std::fopen("/dev/null", "wb") : nullptr;
  Outcome out;
  {
    auto platform = std::make_unique<CountingPlatform>(trace);
    platform->SetFolder(folder.string());
    Vorx game(*platform);
    platform->game_ = &game;
    try {
      game.Form_Load();
      for (;;) game.Timer1_Timer();
    } catch (const ProgramEnd&) {
    }
    counting.store(false);
    for (uint64_t k = 1; k <= kCountedFrames; ++k) {
      const uint32_t n = platform->per_frame[k];
      ++out.frames_counted;
      out.allocations += n;
      if (n && out.first_frames.size() < 200) {
        out.first_frames += "frame " + std::to_string(k + 1) + ": " + std::to_string(n) + "; ";
      }
    }
    out.score = game.ValueOf(ControlId::Score);
    out.restarts = platform->restarts;
  }
  if (trace) std::fclose(trace);
  return out;
}

class AllocTest : public ::testing::TestWithParam<bool> {};

TEST_P(AllocTest, BusyFramesAllocateNothing) {
  const Outcome out = PlayBusyRound(GetParam());
  EXPECT_EQ(out.frames_counted, kCountedFrames);
  // The round was busy: the shot and the soul scored, and lost ships set it up again.
  EXPECT_GT(out.score, 0);
  EXPECT_GT(out.restarts, 3u);
  EXPECT_EQ(out.allocations, 0u) << out.first_frames;
}

INSTANTIATE_TEST_SUITE_P(Trace, AllocTest, ::testing::Values(false, true),
                         [](const auto& test_info) { return test_info.param ? "WithTrace" : "NoTrace"; });

TEST(TuneSynthAllocations, RenderAllocatesNothing) {
  std::ifstream in(std::filesystem::path(ZANTHOR_BUILD_DIR) / "bgm.mid", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  TuneSynth synth;
  ASSERT_TRUE(synth.Load(file));
  std::vector<int16_t> pcm(2 * 512);
  std::vector<float> wave(2 * 512);
  // The whole tune and into its second pass, in the mixing thread's chunks, with messages
  // sent between them and a restart half-way.
  const uint64_t before = allocations.load();
  counting.store(true);
  for (uint64_t frames = 0; frames < synth.Length() + 44100 * 5; frames += 1024) {
    synth.Render(pcm.data(), 512);
    synth.Render(wave.data(), 512);
    synth.Send(0xB0, 1, static_cast<uint8_t>(frames / 1024 % 128));
    if (frames == 1024 * 100) synth.Restart();
  }
  counting.store(false);
  EXPECT_EQ(allocations.load() - before, 0u);
  EXPECT_GE(synth.Passes(), 1u);
}

// The counter sees what it should: a check that cannot fail is no check.
TEST(AllocCounter, CountsAllocations) {
  counting.store(true);
  const uint64_t before = allocations.load();
  auto* p = new std::string(100, 'x');
  const uint64_t after = allocations.load();
  counting.store(false);
  delete p;
  EXPECT_EQ(after - before, 2u);  // the string object and its characters
}

}  // namespace
}  // namespace zanthor
