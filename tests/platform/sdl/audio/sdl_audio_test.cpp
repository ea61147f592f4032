// SDL's sound device with our mix: the effects' WAV files read and bounded, files without
// sound as silence, the tune's end by its length, and real sound through SDL's disk driver.
#include "platform/sdl/audio/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "midi_files.h"
#include "platform/music/mci_command.h"
#include "platform/sdl/audio/wav_effect.h"
#include "temp_folder.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

using test::OpenCommand;
using test::Smf;
using test::TempFolder;

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound card on a build machine: the dummy driver plays in real time into nothing.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

// The device over the synthesizer, the way the window's platform has it.
struct SdlMusic {
  SdlAudio audio;
  MusicDevice device{audio, [](std::string_view p, std::string& file) {
                       file = p;
                       for (char& c : file) c = c == '\\' ? '/' : c;
                     }};
  uint32_t Send(const std::string& command, char* reply = nullptr, uint32_t length = 0) {
    return device.Command(command.c_str(), reply, length);
  }
};

TEST_F(SdlAudioTest, MissingFilesLeaveItSilentAndWorking) {
  const TempFolder folder("empty");
  const fs::path& empty = folder.path();
  SdlMusic music;
  SdlAudio& audio = music.audio;
  for (int c = 0; c < static_cast<int>(Channel::kCount); ++c) {
    audio.OpenChannel(static_cast<Channel>(c), (empty / "none.wav").string());
  }
  for (SoundCommand command : {SoundCommand::Prev, SoundCommand::Play, SoundCommand::Stop}) {
    audio.ChannelCommand(Channel::SoulSnd, command);
  }
  EXPECT_NE(music.Send(OpenCommand(empty.string())), kMciOk);
  EXPECT_EQ(music.Send("play midifile from 0"), kMciErrorNotOpen);
  char reply[16] = "";
  EXPECT_EQ(music.Send("status midifile mode", reply, 15), kMciErrorNotOpen);
}

// Root mean square of the samples of both channels in [from, to) seconds.
double Rms(const std::vector<int16_t>& stereo, double from, double to) {
  const size_t a = static_cast<size_t>(std::max(0.0, from) * 44100) * 2;
  const size_t b = std::min(stereo.size(), static_cast<size_t>(to * 44100) * 2);
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += static_cast<double>(stereo[i]) * stereo[i];
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) / 32768 : 0;
}

// SDL's disk driver while this lives: the device writes what would be heard into `file`,
// 16-bit stereo, in real time from its opening on. The driver asked for before is asked
// for again after.
class DiskDriver {
 public:
  explicit DiskDriver(fs::path file) : file_(std::move(file)) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    driver_before_ = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  ~DiskDriver() {
    unsetenv("SDL_DISKAUDIOFILE");
    if (driver_before_.empty()) {
      unsetenv("SDL_AUDIODRIVER");
    } else {
      setenv("SDL_AUDIODRIVER", driver_before_.c_str(), 1);
    }
  }
  DiskDriver(const DiskDriver&) = delete;
  DiskDriver& operator=(const DiskDriver&) = delete;

  // The samples in the file so far (both channels), as far as they have reached it.
  size_t Written() const {
    std::error_code error;
    const auto bytes = fs::file_size(file_, error);
    return error ? 0 : static_cast<size_t>(bytes) / sizeof(int16_t);
  }
  // Waits until `samples` more than `from` are in the file; false if that takes 10 s
  // (the driver keeps time only roughly: a busy machine slows it down).
  bool WaitFor(size_t from, size_t samples) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Written() < from + samples) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  std::vector<int16_t> Samples() const {
    std::ifstream in(file_, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t s = 0; in.read(reinterpret_cast<char*>(&s), 2);) samples.push_back(s);
    return samples;
  }

 private:
  fs::path file_;
  std::string driver_before_;
};

// A WAV file's bytes: a format chunk as given, then `data_bytes` of samples.
struct WavHeader {
  uint32_t rate = 22050;
  uint16_t channels = 1;
  uint16_t bits = 16;
  uint32_t data_bytes = 1000;
  uint16_t tag = 1;    // 1: integers, 3: floats
  uint16_t align = 0;  // 0: the frame's bytes
  bool data = true;    // a data chunk at all
};
std::string WavFile(const WavHeader& h) {
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) out += static_cast<char>(v >> (8 * k));
    return out;
  };
  const uint32_t align = h.align ? h.align : h.channels * h.bits / 8u;
  const std::string fmt = "fmt " + le(16, 4) + le(h.tag, 2) + le(h.channels, 2) + le(h.rate, 4) +
                          le(h.rate * align, 4) + le(align, 2) + le(h.bits, 2);
  std::string data;
  if (h.data) {
    data = "data" + le(h.data_bytes, 4);
    for (uint32_t i = 0; i < h.data_bytes; ++i) data += static_cast<char>(i * 7);
  }
  return "RIFF" + le(static_cast<uint32_t>(4 + fmt.size() + data.size()), 4) + "WAVE" + fmt + data;
}

// What an effect's file may become is bounded by what it plays as, not by its bytes: its
// rate decides how many of the mix's samples each of its own becomes. Everything refused is
// said in our words (never SDL's), and a file cut in the middle of a frame plays its whole
// frames and says what was left out.
TEST(WavEffect, BoundsWhatTheConversionMakesAndSaysWhatItRefuses) {
  constexpr uint64_t kMixFrames = uint64_t{kMaxEffectSeconds} * 44100;
  struct Case {
    const char* what;
    std::string file;
    bool plays;
    const char* message;
    uint64_t frames = 0;  // of the mix, when it plays (0: not checked)
  } cases[] = {
      {"empty", "", false, "an empty file"},
      {"a header alone", WavFile({.data_bytes = 0}), false, "no samples in it"},
      {"one byte of a 2-byte frame", WavFile({.data_bytes = 1}), false, "no samples in it"},
      {"no data chunk", WavFile({.data = false}), false, "no samples (no data chunk)"},
      {"an odd length", WavFile({.data_bytes = 1001}), true,
       "its last 1 byte is not a whole sample frame, left out", 1000},
      {"half a stereo frame", WavFile({.channels = 2, .data_bytes = 1002}), true,
       "its last 2 bytes are not a whole sample frame, left out", 500},
      {"a whole file", WavFile({.rate = 44100, .data_bytes = 1000}), true, "", 500},
      {"400 KB at 1 Hz", WavFile({.rate = 1, .bits = 8, .data_bytes = 400000}), false,
       "longer than any sound effect (400000 s at 1 Hz; at most 60 s)"},
      {"8 MB at 100 Hz", WavFile({.rate = 100, .data_bytes = (8u << 20) - 64}), false,
       "longer than any sound effect (41943 s at 100 Hz; at most 60 s)"},
      {"just over the bound", WavFile({.rate = 100, .data_bytes = 2 * 6001}), false,
       "longer than any sound effect (61 s at 100 Hz; at most 60 s)"},
      {"the longest at 1 Hz", WavFile({.rate = 1, .bits = 8, .data_bytes = 60}), true, "",
       kMixFrames},
      {"the longest at 100 Hz", WavFile({.rate = 100, .data_bytes = 2 * 6000}), true, "",
       kMixFrames},
      {"no rate", WavFile({.rate = 0}), false, "a sample rate of 0 Hz"},
      {"a rate beyond conversion", WavFile({.rate = 0x7FFFFFFF}), false,
       "its sample rate of 2147483647 Hz cannot be converted to 44100 Hz"},
      {"blocks larger than frames", WavFile({.align = 4}), false,
       "a damaged format chunk (blocks of 4 bytes for 2-byte frames)"},
      {"16-bit floats", WavFile({.tag = 3}), false,
       "floating-point samples of 16 bits (only 32-bit ones)"},
      {"over 8 MB", WavFile({.rate = 44100, .data_bytes = 9u << 20}), false,
       "longer than any sound effect (10 MB; at most 8 MB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int16_t> samples = {1, 2};
    std::string message = "left over";
    SDL_ClearError();
    const bool plays = DecodeWavEffect(reinterpret_cast<const uint8_t*>(c.file.data()),
                                       c.file.size(), 44100, samples, message);
    EXPECT_EQ(plays, c.plays);
    EXPECT_EQ(message, c.message);
    const std::string sdl = SDL_GetError();
    if (!sdl.empty()) {
      EXPECT_EQ(message.find(sdl), std::string::npos) << sdl;
    }
    if (!plays) {
      EXPECT_TRUE(samples.empty());
    }
    if (plays && c.frames > 0) {
      // The resampler may end a few frames either side of the exact length.
      EXPECT_NEAR(static_cast<double>(samples.size()) / 2, static_cast<double>(c.frames),
                  static_cast<double>(c.frames) / 1000 + 4);
    }
  }
}

// Effect files of no sound at all (empty, a header with an empty data chunk, a FIFO, a
// folder) and files refused for what they would become are silence, said in one line each:
// the channel takes its commands and plays nothing, nothing reads from where there is
// nothing (the sanitizer build would stop on it), and the game plays on. What the device
// writes shows it: not a sample while they "play", then the sound of a good file in the same
// channel.
TEST_F(SdlAudioTest, EffectFilesWithoutSoundAreSilenceSaidInALine) {
  const TempFolder folder("silent");
  std::ofstream(folder / "empty.wav").flush();
  std::ofstream(folder / "header.wav", std::ios::binary) << WavFile({.data_bytes = 0});
  std::ofstream(folder / "slow.wav", std::ios::binary)
      << WavFile({.rate = 1, .bits = 8, .data_bytes = 400000});
  std::ofstream(folder / "odd.wav", std::ios::binary) << WavFile({.data_bytes = 1001});
  ASSERT_EQ(mkfifo((folder / "fifo.wav").c_str(), 0644), 0);
  fs::create_directory(folder / "folder.wav");
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {
      {"empty.wav", "an empty file"},
      {"header.wav", "no samples in it"},
      {"slow.wav", "longer than any sound effect"},
      {"fifo.wav", "not a regular file"},
      {"folder.wav", "not a regular file"},
  };
  const DiskDriver disk(folder / "out.raw");
  constexpr size_t kTenthOfASecond = 44100 / 10 * 2;
  size_t silent_end = 0;  // the samples written before the good file was opened
  {
    SdlAudio audio;
    ASSERT_TRUE(audio.Audible()) << "the disk driver did not open";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      testing::internal::CaptureStderr();
      audio.OpenChannel(Channel::ShotSnd, (folder / c.name).string());
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_EQ(said.rfind("zanthor: no ShotSnd sound: ", 0), 0u) << said;
      EXPECT_NE(said.find(c.why), std::string::npos) << said;
      for (SoundCommand command :
           {SoundCommand::Prev, SoundCommand::Play, SoundCommand::Stop, SoundCommand::Play}) {
        audio.ChannelCommand(Channel::ShotSnd, command);
      }
      // Left "playing" for a tenth of a second of output.
      ASSERT_TRUE(disk.WaitFor(disk.Written(), kTenthOfASecond)) << "the disk driver stalled";
    }
    // A file cut in the middle of a frame plays, and says what it left out.
    testing::internal::CaptureStderr();
    audio.OpenChannel(Channel::ShotSnd, (folder / "odd.wav").string());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("plays without a part: its last 1 byte is not a whole sample frame"),
              std::string::npos)
        << said;
    silent_end = disk.Written();
    // The device plays on: a real sound in the same channel is heard.
    audio.OpenChannel(Channel::ShotSnd, std::string(ZANTHOR_BUILD_DIR) + "/shot.wav");
    audio.ChannelCommand(Channel::ShotSnd, SoundCommand::Prev);
    audio.ChannelCommand(Channel::ShotSnd, SoundCommand::Play);
    ASSERT_TRUE(disk.WaitFor(silent_end, 3 * kTenthOfASecond)) << "the disk driver stalled";
  }
  // Not a sample of sound until the good file, then its sound.
  const std::vector<int16_t> samples = disk.Samples();
  ASSERT_LE(silent_end, samples.size());
  auto sound = [](int16_t s) { return s != 0; };
  const auto good = samples.begin() + static_cast<std::ptrdiff_t>(silent_end);
  const auto early =
      static_cast<size_t>(std::find_if(samples.begin(), good, sound) - samples.begin());
  EXPECT_EQ(early, silent_end) << "sound while only the files without sound played, from sample "
                               << early;
  const auto heard = std::find_if(good, samples.end(), sound);
  ASSERT_NE(heard, samples.end()) << "the good file was not heard";
  const double seconds = static_cast<double>(heard - samples.begin()) / 88200.0;
  EXPECT_GT(Rms(samples, seconds, seconds + 0.12), 0.05) << "the good file is too quiet";
}

// A tune of 0.3 seconds: the device says "stopped" once that much has played, and plays
// it again from its start when asked.
TEST_F(SdlAudioTest, ReportsTheEndOfTheTuneByItsLength) {
  const TempFolder short_tune("short");
  const fs::path& folder = short_tune.path();
  // One quarter note of middle C at 200 beats a minute (300000 us a quarter), then the end.
  const std::vector<uint8_t> tune = Smf(0, 96,
                                        {{0, 0xFF, 0x51, 3, 0x04, 0x93, 0xE0,   //
                                          0, 0x90, 60, 100, 0x60, 0x80, 60, 0,  //
                                          0, 0xFF, 0x2F, 0}});
  std::ofstream(folder / "bgm.mid", std::ios::binary)
      .write(reinterpret_cast<const char*>(tune.data()), static_cast<std::streamsize>(tune.size()));
  SdlMusic music;
  if (!music.audio.MusicAvailable()) GTEST_SKIP() << "no audio device here";
  auto mode = [&] {
    char reply[17];
    std::memset(reply, ' ', 16);
    reply[16] = '\0';
    EXPECT_EQ(music.Send("status midifile mode", reply, 15), kMciOk);
    return std::string(reply);
  };
  ASSERT_EQ(music.Send(OpenCommand(folder.string())), kMciOk);
  EXPECT_EQ(mode(), "stopped");  // opened, not yet played
  ASSERT_EQ(music.Send("play midifile from 0"), kMciOk);
  const auto played = std::chrono::steady_clock::now();
  EXPECT_EQ(mode(), "playing");
  // The device keeps the time of what it has played, however slowly a busy machine lets
  // it play: "stopped" comes once 0.3 s of it are out (though the note's release may
  // still ring), and not before.
  std::string now = mode();
  while (now == "playing" && std::chrono::steady_clock::now() - played < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = mode();
  }
  EXPECT_EQ(now, "stopped");
  EXPECT_GE(std::chrono::steady_clock::now() - played, std::chrono::milliseconds(250));
  ASSERT_EQ(music.Send("play midifile from 0"), kMciOk);
  EXPECT_EQ(mode(), "playing");
  ASSERT_EQ(music.Send("stop midifile "), kMciOk);
  EXPECT_EQ(mode(), "stopped");
}

// --- real sound --------------------------------------------------------------------------

// As a game would: the channels opened at start-up, the music started for round 1 and
// checked every frame, then stopped as for the title, and a shot fired. SDL's disk driver
// writes what would be heard into a file, in real time, from the device's opening on.
TEST(SdlAudioSound, TuneStopAndShotReachTheOutput) {
  const TempFolder disk("disk");
  const fs::path out = disk.path() / "out.raw";
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const std::string driver_before = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  using Clock = std::chrono::steady_clock;
  double shot_at = 0;
  double stopped_at = 0;
  bool music = false;
  {
    const Clock::time_point opened = Clock::now();
    SdlMusic sdl;
    SdlAudio& audio = sdl.audio;
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - opened).count(); };
    music = audio.MusicAvailable();
    const std::string dir = ZANTHOR_BUILD_DIR;
    audio.OpenChannel(Channel::ExtendSnd, dir + "/Extend.wav");
    audio.OpenChannel(Channel::BombSnd, dir + "/bomb.wav");
    audio.OpenChannel(Channel::ShotSnd, dir + "/shot.wav");
    audio.OpenChannel(Channel::SoulSnd, dir + "/soul.wav");
    sdl.Send("stop midifile ");
    sdl.Send("close midifile");
    sdl.Send(OpenCommand(dir));
    sdl.Send("play midifile from 0");
    auto pump = [&](double seconds) {
      const double until = since() + seconds;
      while (since() < until) {
        char reply[17];
        std::memset(reply, ' ', 16);
        reply[16] = '\0';
        if (sdl.Send("status midifile mode", reply, 15) == kMciOk &&
            std::strncmp(reply, "stopped", 7) == 0) {
          sdl.Send("play midifile from 0");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
      }
    };
    pump(1.0);
    sdl.Send("stop midifile ");
    sdl.Send("close midifile");
    stopped_at = since();
    pump(0.2);
    audio.ChannelCommand(Channel::ShotSnd, SoundCommand::Prev);
    audio.ChannelCommand(Channel::ShotSnd, SoundCommand::Play);
    shot_at = since();
    pump(0.3);
  }
  unsetenv("SDL_DISKAUDIOFILE");
  if (driver_before.empty()) {
    unsetenv("SDL_AUDIODRIVER");
  } else {
    setenv("SDL_AUDIODRIVER", driver_before.c_str(), 1);
  }

  std::ifstream in(out, std::ios::binary);
  std::vector<int16_t> samples;
  for (int16_t s = 0; in.read(reinterpret_cast<char*>(&s), 2);) samples.push_back(s);
  ASSERT_GT(samples.size(), static_cast<size_t>(shot_at * 44100 * 2))
      << "the disk driver wrote too little";

  // The disk driver keeps time only roughly (on a busy machine it falls behind the clock),
  // so the file is read by what it holds: the tune, a silence from the stop on, then the
  // shot. In blocks of 10 ms:
  std::vector<double> block;
  for (double t = 0; t + 0.01 <= static_cast<double>(samples.size()) / 88200.0; t += 0.01)
    block.push_back(Rms(samples, t, t + 0.01));
  auto first = [&](size_t from, auto&& is) {
    for (size_t i = from; i < block.size(); ++i) {
      if (is(i)) return i;
    }
    return block.size();
  };
  auto silent_from = [&](size_t i) {  // 100 ms of silence begin here
    return i + 10 <= block.size() &&
           std::all_of(&block[i], &block[i] + 10, [](double v) { return v < 0.002; });
  };
  auto seconds = [](size_t block_index) { return static_cast<double>(block_index) * 0.01; };
  size_t gap = 0;
  if (music) {
    const size_t tune = first(0, [&](size_t i) { return block[i] > 0.01; });
    gap = first(tune, silent_from);
    ASSERT_LT(gap, block.size()) << "the music did not stop";
    EXPECT_GE(gap - tune, 50u) << "the tune lasted only " << (gap - tune) * 10 << " ms";
    // It sounds through the whole second, not just a note at its start.
    for (size_t i = tune; i + 10 <= gap; i += 10) {
      EXPECT_GT(Rms(samples, seconds(i), seconds(i) + 0.1), 0.01) << "no tune at " << i * 10 << " ms";
    }
  }
  const size_t shot = first(gap, [&](size_t i) { return block[i] > 0.02; });
  ASSERT_LT(shot, block.size()) << "no shot";
  EXPECT_GE(shot - gap, 10u);
  for (size_t i = gap; i < shot; ++i)
    EXPECT_LT(block[i], 0.002) << "sound in the stop at " << i * 10 << " ms";
  EXPECT_GT(Rms(samples, seconds(shot), seconds(shot) + 0.12), 0.05) << "the shot is too quiet";
  if (music) {
    // The shot follows the stop by as much sound as time passed between the two commands.
    EXPECT_LT(std::abs(seconds(shot - gap) - (shot_at - stopped_at)), 0.15) << "the shot came late";
  }
}

}  // namespace
}  // namespace zanthor
