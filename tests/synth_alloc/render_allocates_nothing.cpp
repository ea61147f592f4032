// The synthesizer's Render runs in the mixing thread, where a heap allocation could wait on
// a lock: it must allocate nothing. This program of its own replaces the global allocation
// functions to count every allocation made while a test asks for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "audio/tune_synth.h"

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
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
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
TEST(TuneSynthAllocations, TheCounterCounts) {
  const uint64_t before = allocations.load();
  counting.store(true);
  auto* p = new std::vector<int>(100);
  counting.store(false);
  const uint64_t after = allocations.load();
  delete p;
  EXPECT_EQ(after - before, 2u);  // the vector and its elements
}

}  // namespace
}  // namespace zanthor
