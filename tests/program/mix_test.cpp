// The mix: the whole chain (our effects levelled against our tune, the sum, the limiter) over
// a busy game, rendered by the game's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/sound_engine/mix/master_limiter.h"
#include "lib/sound_engine/mix/mixdown.h"
#include "platform/headless/headless_platform.h"
#include "platform/music/mci_command.h"
#include "platform/sdl/audio/wav_effect.h"
#include "platform/system/files.h"
#include "game_support.h"

namespace zanthor {
namespace {

constexpr uint32_t kRate = TuneSynth::kSampleRate;

// The loudness of a sound over a tenth of a second (stereo, interleaved), in dBFS, for
// every tenth of a second of it.
std::vector<double> Loudness(const std::vector<int16_t>& s) {
  const size_t window = 2 * kRate / 10;
  std::vector<double> db;
  for (size_t at = 0; at + window <= s.size(); at += window / 2) {
    double energy = 0;
    for (size_t i = at; i < at + window; ++i) energy += static_cast<double>(s[i]) * s[i];
    db.push_back(10 * std::log10(std::max(energy / window, 1.0) / (32768.0 * 32768.0)));
  }
  return db;
}

std::vector<int16_t> FileSamples(const char* name) {
  std::vector<uint8_t> bytes;
  std::vector<int16_t> samples;
  std::string error;
  EXPECT_TRUE(
      ReadWholeFile(std::string(ZANTHOR_BUILD_DIR) + "/" + name, kMaxEffectBytes, bytes, error))
      << error;
  EXPECT_TRUE(DecodeWavEffect(bytes.data(), bytes.size(), kRate, samples, error)) << error;
  return samples;
}

TEST(Mix, TheEffectsSitAFewDecibelsOverTheTune) {
  TuneSynth synth;
  std::vector<uint8_t> midi;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(std::string(ZANTHOR_BUILD_DIR) + "/bgm.mid", 1 << 20, midi, error));
  ASSERT_TRUE(synth.Load(midi));
  std::vector<int16_t> tune(2 * 60 * kRate);
  synth.Render(tune.data(), tune.size() / 2);
  std::vector<double> music = Loudness(tune);
  std::nth_element(music.begin(), music.begin() + music.size() / 2, music.end());
  const double typical = music[music.size() / 2];
  struct Level {
    const char* file;
    double low, high;  // its loudest tenth of a second, in dB over the tune's typical one
  };
  for (const Level& l : {Level{"bomb.wav", 2, 8}, Level{"Extend.wav", 0, 6},
                         Level{"shot.wav", -3, 4}, Level{"soul.wav", -3, 4}}) {
    const std::vector<double> effect = Loudness(FileSamples(l.file));
    ASSERT_FALSE(effect.empty()) << l.file;
    const double over = *std::max_element(effect.begin(), effect.end()) - typical;
    EXPECT_GE(over, l.low) << l.file;
    EXPECT_LE(over, l.high) << l.file;
  }
}

// The game's sounds as the window's mixing thread would play them, rendered by the game's
// own clock: 1/60 s for every step and the time of every sleep. The tune follows the music
// commands; the effects follow the channel commands.
class ListeningPlatform : public HeadlessPlatform, MusicBackEnd {
 public:
  explicit ListeningPlatform(const KeyScript* script) : HeadlessPlatform(script, nullptr, {}) {
    SetMusicBackEnd(*this);
  }

  void OpenChannel(Channel channel, const std::string& path) override {
    const std::string name = std::filesystem::path(path).filename().string();
    mixdown.effects().Load(static_cast<size_t>(channel), FileSamples(name.c_str()));
  }
  void ChannelCommand(Channel channel, SoundCommand command) override {
    using C = EffectMixer::Command;
    if (command == SoundCommand::Play) ++plays;
    mixdown.effects().Send(static_cast<size_t>(channel), command == SoundCommand::Prev   ? C::Rewind
                                                         : command == SoundCommand::Play ? C::Play
                                                                                         : C::Stop);
  }
  void Sleep(uint32_t milliseconds) override {
    HeadlessPlatform::Sleep(milliseconds);
    Listen(kRate * milliseconds / 1000);
  }
  void EndStep(StepKind kind, std::string_view trace_line) override {
    HeadlessPlatform::EndStep(kind, trace_line);
    Listen(kRate / 60);
  }

  uint32_t Load(const std::string& path) override {
    std::vector<uint8_t> file;
    std::string error;
    if (!ReadWholeFile(path, 1 << 20, file, error) || !synth.Load(file))
      return kMciErrorFileNotFound;
    return kMciOk;
  }
  void PlayFromStart() override {
    synth.Restart();
    tune_playing = true;
  }
  void Resume() override { tune_playing = true; }
  void Pause() override { tune_playing = false; }
  bool Ended() const override { return synth.Ended(); }

  Mixdown mixdown;
  TuneSynth synth;
  bool tune_playing = false;
  int plays = 0;
  uint64_t frames = 0, tune_frames = 0, limited_frames = 0;
  int32_t peak = 0;

 private:
  void Listen(size_t n) {
    while (n > 0) {
      const size_t piece = std::min<size_t>(n, out_.size() / 2);
      mixdown.Render(out_.data(), piece, tune_playing ? &synth : nullptr);
      for (size_t i = 0; i < 2 * piece; ++i) peak = std::max(peak, std::abs(int32_t{out_[i]}));
      if (mixdown.limiter().gain() < 1.0) limited_frames += piece;
      if (tune_playing) tune_frames += piece;
      frames += piece;
      n -= piece;
    }
  }
  std::vector<int16_t> out_ = std::vector<int16_t>(2 * 1024);
};

TEST(Mix, ABusyGameNeverReachesFullScale) {
  // Round 32's heavies shot at and chained, the ship steering round the field: shots,
  // explosions and souls over the tune, an extra ship at 10000 points, for minutes.
  std::string script = "1 ctrl\n1 ctrl\n";
  const char* const ways[] = {"left up", "right", "right down", "down", "left", "up", "right up"};
  for (int i = 0; i < 700; ++i) {
    script += std::to_string(4 + i % 9) + " " + ways[i % 7] + "\n1 ctrl\n" +
              std::to_string(8 + i % 5) + "\n";
  }
  KeyScript keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(script, keys, error)) << error;
  test::TempFolder folder = test::MakeGameFolder("mix");
  for (const char* f : {"Extend.wav", "bomb.wav", "shot.wav", "soul.wav", "bgm.mid"}) {
    std::filesystem::copy_file(std::string(ZANTHOR_BUILD_DIR) + "/" + f, folder / f);
  }
  ListeningPlatform platform(&keys);
  platform.SetFolder(folder.string());
  Options options;
  options.round = 32;
  RunGame(platform, options);

  // It was busy and loud: minutes of the tune, hundreds of effects.
  EXPECT_GT(platform.tune_frames, 120u * kRate);
  EXPECT_GT(platform.plays, 200);
  EXPECT_GT(platform.peak, 32768 / 2);
  EXPECT_LE(platform.peak, MasterLimiter::kCeiling);
  RecordProperty("seconds", std::to_string(platform.frames / kRate));
  RecordProperty("limited_ms", std::to_string(platform.limited_frames * 1000 / kRate));
}

}  // namespace
}  // namespace zanthor
