// The tune through FluidSynth with a player's soundfont: what is refused before FluidSynth
// sees it, and the tune's time kept as our synthesizer keeps it.
#include "platform/sdl/audio/fluid_tune.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "temp_folder.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

constexpr char kTimGm[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(FluidTune, WhatIsNoSoundfontIsRefused) {
  test::TempFolder folder("soundfonts");
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).string();
  };
  fs::create_directory(folder / "a-folder.sf2");
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a missing file", (folder / "missing.sf2").string()},
      {"a folder", (folder / "a-folder.sf2").string()},
      {"an empty file", write("empty.sf2", "")},
      {"a WAV file", write("sound.sf2", std::string("RIFF\x24\0\0\0WAVEfmt ", 16))},
      {"a device", "/dev/zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(OpenFluidTune(c.path, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

// The soundfont of Debian's timgm6mb-soundfont, where FluidSynth is in the build.
std::unique_ptr<TuneRenderer> OpenTimGm() {
  std::string error;
  auto tune = OpenFluidTune(kTimGm, error);
  if (!tune && (error.find("this build") != std::string::npos || !fs::exists(kTimGm))) {
    return nullptr;
  }
  EXPECT_TRUE(tune) << error;
  return tune;
}

TEST(FluidTune, PlaysTheTuneAndStartsOverAtItsEnd) {
  auto tune = OpenTimGm();
  if (!tune) GTEST_SKIP() << "no FluidSynth in this build, or no " << kTimGm;
  std::vector<uint8_t> midi;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(std::string(ZANTHOR_BUILD_DIR) + "/bgm.mid", 1 << 20, midi, error));
  MidiTimeline song;
  ASSERT_TRUE(ReadMidiTimeline(midi, 44100, song));
  const uint64_t length = song.length;
  tune->Load(song);
  EXPECT_EQ(tune->Length(), length);

  // It sounds, and it counts its samples as the game's clock reads them: the pass ends
  // exactly at the song's length, however the buffers fall.
  std::vector<int16_t> out(2 * 1000);
  uint64_t played = 0;
  int32_t peak = 0;
  bool ended = false;
  while (played + 1000 <= length) {
    ended = tune->Render(out.data(), 1000);
    played += 1000;
    for (int16_t v : out) peak = std::max<int32_t>(peak, std::abs(int32_t{v}));
    if (ended) break;
  }
  EXPECT_FALSE(ended);
  EXPECT_GT(peak, 1000);
  const size_t rest = static_cast<size_t>(length - played);
  out.resize(2 * (rest + 500));
  EXPECT_TRUE(tune->Render(out.data(), rest + 500));  // over the end, on into the next pass
  EXPECT_EQ(tune->Played(), length + 500);

  // A restart is a silent start.
  tune->Restart();
  EXPECT_EQ(tune->Played(), 0u);
  EXPECT_FALSE(tune->Render(out.data(), 10));
}

}  // namespace
}  // namespace zanthor
