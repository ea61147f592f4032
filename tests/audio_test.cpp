// The sound layer: the music command strings, the game's check of the device's mode, the
// MIDI reader behind the tune player, and real sound through SDL's disk audio driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <cstddef>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/vorx.h"
#include "lib/sound_engine/midi/midi_file.h"
#include "lib/sound_engine/mix/effect_mixer.h"
#include "platform/headless/headless_platform.h"
#include "platform/music/mci_command.h"
#include "platform/sdl/audio/sdl_audio.h"
#include "platform/sdl/audio/wav_effect.h"
#include "test_support.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

// A Standard MIDI File of the given tracks.
std::vector<uint8_t> Smf(uint16_t format, uint16_t division,
                         const std::vector<std::vector<uint8_t>>& tracks) {
  std::vector<uint8_t> f;
  auto put = [&f](const char* id, size_t length) {
    for (int k = 0; k < 4; ++k) f.push_back(static_cast<uint8_t>(id[k]));
    for (int shift = 24; shift >= 0; shift -= 8) f.push_back(static_cast<uint8_t>(length >> shift));
  };
  auto put16 = [&f](size_t v) {
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v));
  };
  put("MThd", 6);
  put16(format);
  put16(tracks.size());
  put16(division);
  for (const auto& t : tracks) {
    put("MTrk", t.size());
    f.insert(f.end(), t.begin(), t.end());
  }
  return f;
}

std::string OpenCommand(const std::string& folder) {
  return "open \"" + folder + "\\bgm.mid\" type sequencer alias midifile";
}

// --- the command strings ---------------------------------------------------------------

struct ParseCase {
  const char* text;
  bool ok;
  MciVerb verb = {};
  const char* name = "";
  const char* path = "";
  bool from_start = false;
};

TEST(MciCommand, ReadsTheGamesStringsAndRefusesAnythingElse) {
  const ParseCase cases[] = {
      {"open \"/games/my zanthor\\bgm.mid\" type sequencer alias midifile", true, MciVerb::Open,
       "midifile", "/games/my zanthor\\bgm.mid", false},
      {"play midifile from 0", true, MciVerb::Play, "midifile", "", true},
      {"play midifile", true, MciVerb::Play, "midifile", "", false},
      {"stop midifile ", true, MciVerb::Stop, "midifile", "", false},
      {"close midifile", true, MciVerb::Close, "midifile", "", false},
      {"status midifile mode", true, MciVerb::StatusMode, "midifile", "", false},
      // A folder holding double quotes, or the command's own words, is read whole as the
      // path: the game's own words come last.
      {"open \"/games/a\"b\\bgm.mid\" type sequencer alias midifile", true, MciVerb::Open,
       "midifile", "/games/a\"b\\bgm.mid", false},
      {"open \"/x\" type sequencer alias other \"\\bgm.mid\" type sequencer alias midifile", true,
       MciVerb::Open, "midifile", "/x\" type sequencer alias other \"\\bgm.mid", false},
      {"open \"/x\" type sequencer alias midi\"file", false},
      {"open \"/x\" type sequencer alias midi file", false},
      {"open \"\" type sequencer alias midifile", false},
      {"open \"/x\\bgm.mid\"type sequencer alias midifile", false},
      {"open \"/x\\bgm.mid\" type sequencer alias", false},
      {"open \"/x\\bgm.mid type sequencer alias midifile", false},
      {"play \"midifile\" from 0", false},
      {"play midifile from 5", false},
      {"status midifile position", false},
      {"seek midifile to start", false},
      {"", false},
  };
  for (const ParseCase& c : cases) {
    MciCommand out;
    ASSERT_EQ(ParseMciCommand(c.text, out), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(out.verb, c.verb) << c.text;
    EXPECT_EQ(out.name, c.name) << c.text;
    EXPECT_EQ(out.path, c.path) << c.text;
    EXPECT_EQ(out.from_start, c.from_start) << c.text;
  }
}

TEST(MciCommand, ReplyIsCutToTheBufferAndEnded) {
  char reply[8];
  std::memset(reply, '#', sizeof reply);
  WriteMciReply("stopped", reply, 5);
  EXPECT_STREQ(reply, "stop");
  WriteMciReply("stopped", reply, 0);  // no reply wanted: the buffer stays as it was
  EXPECT_STREQ(reply, "stop");
}

// A back end that keeps what the device asked of it.
struct LoggingTune final : MusicBackEnd {
  uint32_t Load(const std::string& path) override {
    log += "load " + path + ";";
    return path.find("missing") == std::string::npos ? kMciOk : kMciErrorFileNotFound;
  }
  void PlayFromStart() override { log += "start;"; }
  void Resume() override { log += "resume;"; }
  void Pause() override { log += "pause;"; }
  bool Ended() const override { return ended; }
  std::string log;
  bool ended = false;
};

TEST(MusicDevice, AnswersTheGamesStringsAsOneDevice) {
  LoggingTune tune;
  MusicDevice device(
      tune, [](std::string_view p, std::string& file) { file = "<" + std::string(p) + ">"; });
  struct Step {
    const char* command;
    uint32_t code;
    const char* reply;  // the mode word, for a status query
    const char* asked;  // what the back end was asked
  };
  const Step steps[] = {
      {"status midifile mode", kMciErrorNotOpen, "", ""},  // nothing open yet
      {"play midifile from 0", kMciErrorNotOpen, "", ""},
      {"stop midifile ", kMciErrorNotOpen, "", ""},
      {"close midifile", kMciErrorNotOpen, "", ""},
      {"open \"/g/missing\\bgm.mid\" type sequencer alias midifile", kMciErrorFileNotFound, "",
       "load </g/missing\\bgm.mid>;"},
      {"status midifile mode", kMciErrorNotOpen, "", ""},
      {"open \"/g\\bgm.mid\" type sequencer alias midifile", kMciOk, "", "load </g\\bgm.mid>;"},
      {"status midifile mode", kMciOk, "stopped", ""},  // opened, not yet played
      {"open \"/g\\bgm.mid\" type sequencer alias midifile", kMciErrorDuplicateAlias, "", ""},
      {"status bgm mode", kMciErrorNotOpen, "", ""},  // a name that is not open
      {"play midifile", kMciOk, "", "start;"},        // at its start: from the beginning
      {"status midifile mode", kMciOk, "playing", ""},
      {"stop midifile ", kMciOk, "", "pause;"},
      {"status midifile mode", kMciOk, "stopped", ""},
      {"play midifile", kMciOk, "", "resume;"},  // on from where it stopped
      {"play midifile from 0", kMciOk, "", "start;"},
      {"seek midifile to start", kMciErrorUnrecognizedCommand, "", ""},
      {"close midifile", kMciOk, "", "pause;"},
      {"status midifile mode", kMciErrorNotOpen, "", ""},
      {"close midifile", kMciErrorNotOpen, "", ""},
  };
  for (const Step& step : steps) {
    tune.log.clear();
    char reply[16] = "";
    EXPECT_EQ(device.Command(step.command, reply, 15), step.code) << step.command;
    EXPECT_STREQ(reply, step.reply) << step.command;
    EXPECT_EQ(tune.log, step.asked) << step.command;
  }
  // A tune played to its end says so.
  device.Command("open \"/g\\bgm.mid\" type sequencer alias midifile", nullptr, 0);
  device.Command("play midifile from 0", nullptr, 0);
  tune.ended = true;
  char reply[16] = "";
  EXPECT_EQ(device.Command("status midifile mode", reply, 15), kMciOk);
  EXPECT_STREQ(reply, "stopped");
}

// The game's folder stands in the open command as it is spelled, however odd: blanks,
// double quotes, backslashes, even the command's own words. The device opens the tune in
// that folder all the same.
TEST(MusicDevice, FindsTheTuneInAnyFolderTheGamePlaysFrom) {
  for (const char* name :
       {"with blanks", "with \"quote", "back\\slash", "a\" type sequencer alias x"}) {
    const TempFolder folder(name);
    fs::copy_file(fs::path(ZANTHOR_BUILD_DIR) / "bgm.mid", folder / "bgm.mid");
    HeadlessPlatform headless(nullptr, nullptr, {});
    headless.SetFolder(folder.string());
    Vorx game(headless);
    EXPECT_EQ(headless.SendMusicCommand(OpenCommand(folder.string()).c_str(), nullptr, 0), kMciOk)
        << name;
    EXPECT_EQ(headless.SendMusicCommand("play midifile from 0", nullptr, 0), kMciOk) << name;
    char reply[16] = "";
    EXPECT_EQ(headless.SendMusicCommand("status midifile mode", reply, 15), kMciOk) << name;
    EXPECT_STREQ(reply, "playing") << name;
  }
}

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

// --- the game's side: the mode word ----------------------------------------------------

// Answers the status query with a given word and code, and keeps every command.
class ScriptedMusicPlatform : public HeadlessPlatform {
 public:
  ScriptedMusicPlatform(const char* word, uint32_t code)
      : HeadlessPlatform(nullptr, nullptr, {}), word_(word), code_(code) {}
  uint32_t SendMusicCommand(const char* command, char* reply, uint32_t reply_length) override {
    sent.emplace_back(command);
    if (std::strcmp(command, "status midifile mode") != 0) return kMciOk;
    if (word_ != nullptr) WriteMciReply(word_, reply, reply_length);
    return code_;
  }
  std::vector<std::string> sent;

 private:
  const char* word_;
  uint32_t code_;
};

TEST(KeepMusicPlaying, RestartsOnlyWhenTheFirstSevenLettersSayStopped) {
  struct Case {
    const char* word;  // null: the reply buffer is left as the game filled it
    uint32_t code;
    bool restarts;
  };
  const Case cases[] = {
      {"stopped", kMciOk, true},
      {"STOPPED", kMciOk, true},
      {"Stopped.", kMciOk, true},
      {"stoppedx", kMciOk, true},
      {"stop", kMciOk, false},
      {"playing", kMciOk, false},
      {" stopped", kMciOk, false},
      {nullptr, kMciOk, false},
      {"stopped", kMciErrorNotOpen, false},
      {"stopped", kMciErrorHardware, true},  // only "not open" ends the check
  };
  for (const Case& c : cases) {
    ScriptedMusicPlatform platform(c.word, c.code);
    Vorx game(platform);
    game.KeepMusicPlaying();
    ASSERT_FALSE(platform.sent.empty());
    EXPECT_EQ(platform.sent.front(), "status midifile mode");
    const bool restarted = platform.sent.size() == 2 && platform.sent[1] == "play midifile from 0";
    EXPECT_EQ(restarted, c.restarts) << (c.word ? c.word : "(blanks)") << " code " << c.code;
    EXPECT_LE(platform.sent.size(), 2u);
  }
}

// --- the MIDI reader -------------------------------------------------------------------

// 96 ticks a quarter. The tempo track: 120 bpm, at tick 192 twice as fast, its end at 384.
// The notes track, under running status, ends later, at 480.
const std::vector<uint8_t> kTempoTrack = {0,    0xFF, 0x51, 3,    0x07, 0xA1, 0x20,
                                          0x81, 0x40, 0xFF, 0x51, 3,    0x03, 0xD0,
                                          0x90, 0x81, 0x40, 0xFF, 0x2F, 0};
const std::vector<uint8_t> kNoteTrack = {0,    0x90, 60,   100, 0x60, 60, 0,  // running status
                                         0x82, 0x40, 0xC0, 5,                 // program change
                                         0x40, 0xFF, 0x2F, 0};

TEST(MidiFile, PlayingTimeFollowsTempoChangesAndTheLastTrackEnd) {
  // 192 ticks at 0.5 s a quarter, then 288 ticks at 0.25 s a quarter.
  const double expected = 192.0 / 96 * 0.5 + 288.0 / 96 * 0.25;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool ok;
    double seconds;
  };
  std::vector<uint8_t> truncated = Smf(1, 96, {kTempoTrack, kNoteTrack});
  truncated.resize(truncated.size() - 5);
  std::vector<uint8_t> no_status = kNoteTrack;
  no_status[1] = 60;  // a data byte where the first status byte belongs
  const Case cases[] = {
      {"two tracks", Smf(1, 96, {kTempoTrack, kNoteTrack}), true, expected},
      {"tempo track alone", Smf(1, 96, {kTempoTrack}), true, 192.0 / 96 * 0.5 + 192.0 / 96 * 0.25},
      {"SMPTE 25 fps x 40", Smf(0, 0xE728, {kNoteTrack}), true, 480.0 / 1000},
      {"no tempo: 120 bpm", Smf(0, 96, {kNoteTrack}), true, 480.0 / 96 * 0.5},
      {"truncated", truncated, false, 0},
      {"format 2", Smf(2, 96, {kTempoTrack, kNoteTrack}), false, 0},
      {"running status before any status", Smf(0, 96, {no_status}), false, 0},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, false, 0},
  };
  for (const Case& c : cases) {
    double seconds = -1;
    ASSERT_EQ(MidiPlayingTime(c.file, seconds), c.ok) << c.what;
    if (c.ok) {
      EXPECT_NEAR(seconds, c.seconds, 1e-9) << c.what;
    }
  }
}

TEST(MidiFile, TimelineMergesTheTracksInSampleTime) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<MidiEvent> events;
    uint64_t length;
  };
  // Two tracks with messages at the same tick and one in between.
  const std::vector<uint8_t> first = {0, 0xC0, 1, 20, 0x90, 60, 90, 0, 0xFF, 0x2F, 0};
  const std::vector<uint8_t> second = {0, 0xC1, 2, 10, 0xB1, 7, 99, 0, 0xFF, 0x2F, 0};
  const Case cases[] = {
      // At 120 bpm a quarter (96 ticks) is 22050 samples; from tick 192 on, half that.
      {"tempo change",
       Smf(1, 96, {kTempoTrack, kNoteTrack}),
       {{0, 0x90, 60, 100}, {22050, 0x90, 60, 0}, {69825, 0xC0, 5, 0}},
       77175},
      {"same tick: file order",
       Smf(1, 96, {first, second}),
       {{0, 0xC0, 1, 0}, {0, 0xC1, 2, 0}, {2296, 0xB1, 7, 99}, {4593, 0x90, 60, 90}},
       4593},
      // 25 frames of 40 ticks: 1000 ticks a second.
      {"SMPTE",
       Smf(0, 0xE728, {kNoteTrack}),
       {{0, 0x90, 60, 100}, {4233, 0x90, 60, 0}, {18345, 0xC0, 5, 0}},
       21168},
  };
  for (const Case& c : cases) {
    MidiTimeline t;
    ASSERT_TRUE(ReadMidiTimeline(c.file, 44100, t)) << c.what;
    ASSERT_EQ(t.events.size(), c.events.size()) << c.what;
    for (size_t i = 0; i < t.events.size(); ++i) {
      const MidiEvent& got = t.events[i];
      const MidiEvent& want = c.events[i];
      EXPECT_EQ(got.sample, want.sample) << c.what << " #" << i;
      EXPECT_EQ(got.status, want.status) << c.what << " #" << i;
      EXPECT_EQ(got.data1, want.data1) << c.what << " #" << i;
      EXPECT_EQ(got.data2, want.data2) << c.what << " #" << i;
    }
    EXPECT_EQ(t.length, c.length) << c.what;
  }
}

TEST(MidiFile, TimelineRefusesWhatItCannotReadSafely) {
  std::vector<uint8_t> truncated = Smf(1, 96, {kTempoTrack, kNoteTrack});
  truncated.resize(truncated.size() - 5);
  std::vector<uint8_t> huge_header = Smf(0, 96, {kNoteTrack});
  huge_header[4] = 0x7F;  // a header chunk longer than the file
  // Delta times that pass the tick limit between them: the latest tick, then one more.
  const std::vector<uint8_t> far = {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x01, 0x80, 60, 0};
  // One channel message more than the limit, under running status.
  std::vector<uint8_t> crowded = {0, 0x90, 60, 1};
  for (size_t k = 1; k <= kMaxMidiEvents; ++k) crowded.insert(crowded.end(), {0, 60, 1});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t rate;
    const char* reason;
  };
  const char* const unreadable = "not a Standard MIDI File (of format 0 or 1) that reads cleanly";
  const Case cases[] = {
      {"truncated", truncated, 44100, unreadable},
      {"header past the end", huge_header, 44100, unreadable},
      {"ticks past the limit", Smf(0, 96, {far}), 44100,
       "a tune longer than any (its times pass 2^28 ticks)"},
      {"too many messages", Smf(0, 96, {crowded}), 44100,
       "more notes and controls than any tune has (at most 2097152 messages)"},
      {"format 2", Smf(2, 96, {kNoteTrack}), 44100, unreadable},
      {"no sample rate", Smf(0, 96, {kNoteTrack}), 0, "no sample rate to play it at"},
  };
  for (const Case& c : cases) {
    MidiTimeline t;
    t.length = 1;
    std::string reason;
    EXPECT_FALSE(ReadMidiTimeline(c.file, c.rate, t, reason)) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_TRUE(t.events.empty()) << c.what;
    EXPECT_EQ(t.length, 0u) << c.what;
  }
  crowded.resize(crowded.size() - 3);  // exactly at the limit: read
  MidiTimeline t;
  EXPECT_TRUE(ReadMidiTimeline(Smf(0, 96, {crowded}), 44100, t));
  EXPECT_EQ(t.events.size(), kMaxMidiEvents);
}

TEST(MidiFile, TheBuiltTuneLoopsWithinItsLimits) {
  std::ifstream in(fs::path(ZANTHOR_BUILD_DIR) / "bgm.mid", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  double seconds = 0;
  ASSERT_TRUE(MidiPlayingTime(file, seconds));
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 120.0);
}

// --- our sounds ------------------------------------------------------------------------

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

namespace zanthor {
namespace {

using Op = EffectMixer::Command;
constexpr size_t kShot = 2, kBomb = 1, kSoul = 3;

// What a channel adds onto a silent buffer of `n` samples.
std::vector<int32_t> MixOf(EffectMixer& mixer, size_t n) {
  std::vector<int32_t> out(n, 0);
  mixer.Mix(out.data(), n);
  return out;
}

TEST(EffectMixer, CommandsRewindPlayAndPauseAChannel) {
  EffectMixer mixer;
  mixer.Load(kShot, {1, 2, 3, 4, 5, 6, 7, 8});
  using V = std::vector<int32_t>;
  struct Step {
    const char* what;
    std::vector<Op> commands;
    size_t mix;
    V want;
  };
  const std::vector<Step> steps = {
      {"nothing before a play", {}, 2, {0, 0}},
      {"play sounds it from its start", {Op::Play}, 3, {1, 2, 3}},
      {"stop pauses it", {Op::Stop}, 2, {0, 0}},
      {"play goes on from there", {Op::Play}, 2, {4, 5}},
      {"play while it sounds changes nothing", {Op::Play}, 1, {6}},
      {"rewound, it is cut off", {Op::Rewind}, 2, {0, 0}},
      {"and plays from its start again", {Op::Play}, 2, {1, 2}},
      {"to its end, then silence", {}, 8, {3, 4, 5, 6, 7, 8, 0, 0}},
      {"after its end neither stop nor play sounds it", {Op::Stop, Op::Play}, 2, {0, 0}},
      {"rewinding brings it back", {Op::Rewind, Op::Play}, 2, {1, 2}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (Op c : step.commands) mixer.Send(kShot, c);
    EXPECT_EQ(MixOf(mixer, step.mix), step.want);
  }
}

TEST(EffectMixer, ChannelsAddOntoTheSum) {
  EffectMixer mixer;
  mixer.Load(kShot, {30000, -30000, 100, 5});
  mixer.Load(kBomb, {30000, -30000, -300});
  mixer.Load(kSoul, {});  // no sound: its commands do nothing
  for (size_t c : {kShot, kBomb, kSoul}) {
    mixer.Send(c, Op::Play);
  }
  std::vector<int32_t> out = {10, 10, 10, 10, 10};  // the tune, mixed in first
  mixer.Mix(out.data(), out.size());
  EXPECT_EQ(out, (std::vector<int32_t>{60010, -59990, -190, 15, 10}));  // the limiter's to tame
  EXPECT_FALSE(mixer.Sounding(kShot));
  EXPECT_FALSE(mixer.Sounding(kSoul));

  // A sound loaded anew is rewound and silent until played.
  mixer.Load(kShot, {7, 7});
  EXPECT_EQ(MixOf(mixer, 2), (std::vector<int32_t>{0, 0}));
  mixer.Send(kShot, Op::Play);
  EXPECT_EQ(MixOf(mixer, 2), (std::vector<int32_t>{7, 7}));
}

}  // namespace
}  // namespace zanthor
