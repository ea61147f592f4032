// Our sounds as the build makes them: short mono 16-bit effects.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace zanthor {
namespace {

namespace fs = std::filesystem;

TEST(GeneratedSounds, EffectsAreShortMonoSixteenBitPcm) {
  for (const char* name : {"Extend.wav", "bomb.wav", "shot.wav", "soul.wav"}) {
    std::ifstream in(fs::path(ZANTHOR_BUILD_DIR) / name, std::ios::binary);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(f.size(), 44u) << name;
    auto u16 = [&](size_t at) { return f[at] | f[at + 1] << 8; };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4) + std::string(f.begin() + 8, f.begin() + 16),
              "RIFFWAVEfmt ")
        << name;
    EXPECT_EQ(u16(20), 1) << name << ": PCM";
    EXPECT_EQ(u16(22), 1) << name << ": mono";
    EXPECT_EQ(u32(24), 44100u) << name;
    EXPECT_EQ(u16(34), 16) << name;
    const uint32_t frames = u32(40) / 2;
    EXPECT_EQ(f.size(), 44 + u32(40)) << name;
    EXPECT_GT(frames, 44100u / 10) << name;     // a tenth of a second at least,
    EXPECT_LT(frames, 44100u * 3 / 2) << name;  // and over in a second and a half
    int peak = 0;
    for (size_t i = 44; i + 1 < f.size(); i += 2) {
      peak = std::max(peak, std::abs(static_cast<int16_t>(u16(i))));
    }
    EXPECT_GT(peak, 32768 / 8) << name << " is all but silent";  // levels: mix_test.cpp
    EXPECT_LT(peak, 32767) << name << " clips";
  }
}

}  // namespace
}  // namespace zanthor
