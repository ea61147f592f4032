#include "platform/sdl/audio/sdl_audio.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/sound_engine/mix/effect_mixer.h"
#include "lib/sound_engine/mix/mixdown.h"
#include "lib/sound_engine/synth/tune_loop.h"
#include "lib/sound_engine/synth/tune_synth.h"
#include "platform/music/mci_command.h"
#include "platform/sdl/audio/fluid_tune.h"
#include "platform/sdl/audio/wav_effect.h"
#include "platform/system/files.h"
#include "platform/system/stderr_capture.h"

namespace zanthor {

namespace {

constexpr int kSampleRate = TuneSynth::kSampleRate;  // the synthesizer's own: no conversion
// About 23 ms a buffer: a shot still sounds with the key press, and the mixing thread
// wakes half as often as with 512.
constexpr int kChunkFrames = 1024;
constexpr size_t kMaxTuneBytes = 64u << 20;  // no tune is this long

static_assert(static_cast<size_t>(Channel::kCount) == EffectMixer::kChannels);

EffectMixer::Command MixerCommand(SoundCommand command) {
  switch (command) {
    case SoundCommand::Prev:
      return EffectMixer::Command::Rewind;
    case SoundCommand::Play:
      return EffectMixer::Command::Play;
    case SoundCommand::Stop:
      break;
  }
  return EffectMixer::Command::Stop;
}

double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// The tune as the mixing thread plays it. The game thread changes the synthesizer itself
// only while it holds the device's lock (no mix is under way then); everything else
// passes between the threads through the atomics.
struct MusicStream {
  std::unique_ptr<TuneRenderer> tune = std::make_unique<TuneSynth>();
  std::atomic<bool> running{false};
  std::atomic<uint32_t> restarts{0};  // how many restarts the game thread has asked for
  // How many restarts the mixing thread has carried out (the top 24 bits) and the samples
  // it has played since the last of them (the low 40 bits).
  std::atomic<uint64_t> progress{0};
  uint32_t applied = 0;  // the mixing thread's own count of restarts carried out

  static constexpr int kPlayedBits = 40;
  static constexpr uint64_t kPlayedMask = (uint64_t{1} << kPlayedBits) - 1;
  static uint64_t Pack(uint32_t restarts_done, uint64_t played) {
    return uint64_t{restarts_done & 0xFFFFFFu} << kPlayedBits | (played & kPlayedMask);
  }
};

// In the mixing thread: the tune as the game thread last asked for it (restarted, or
// paused: none), or null. It allocates nothing and waits for nothing.
TuneRenderer* TuneToMix(MusicStream& m) {
  if (!m.running.load(std::memory_order_acquire)) return nullptr;
  const uint32_t asked = m.restarts.load(std::memory_order_acquire);
  if (asked != m.applied) {
    m.tune->Restart();
    m.applied = asked;
  }
  return m.tune.get();
}

// The tune as last opened, kept while the same file is asked for again.
struct Tune {
  std::string path;
  FileStamp stamp;
  bool playable = false;
};

}  // namespace

struct SdlAudio::Impl {
  std::string soundfont;  // the player's, for the tune through FluidSynth (none: ours)
  bool tried = false;     // the device was asked for
  bool audio_up = false;  // SDL's audio subsystem started by us
  SDL_AudioDeviceID device = 0;
  bool mixer_open = false;  // the device is open and mixing
  Mixdown mixdown;          // the effects, the tune when it plays, the master limiter

  std::unique_ptr<MusicStream> music;  // made with the device
  uint32_t restarts = 0;               // restarts asked for (music->restarts)
  TuneLoop loop;
  Tune tune;

  std::string missing_tune;  // the tune file last found missing
  std::string stamp_error;   // kept: the tune is looked for at every set-up of round 1

  ~Impl() {
    if (device != 0) SDL_CloseAudioDevice(device);  // waits for the mixing thread to end
    if (audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The device's callback, in the mixing thread: the tune and the effects.
  static void Mix(void* data, Uint8* stream, int bytes) {
    auto& self = *static_cast<Impl*>(data);
    TuneRenderer* tune = self.music ? TuneToMix(*self.music) : nullptr;
    const size_t frames = static_cast<size_t>(std::max(bytes, 0)) / (2 * sizeof(int16_t));
    self.mixdown.Render(reinterpret_cast<int16_t*>(stream), frames, tune);
    if (tune) {
      self.music->progress.store(MusicStream::Pack(self.music->applied, tune->Played()),
                                 std::memory_order_release);
    }
  }

  // The mixing thread keeps away while the lock is held.
  struct Locked {
    explicit Locked(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
    ~Locked() { SDL_UnlockAudioDevice(device); }
    SDL_AudioDeviceID device;
  };

  // Without a device the game plays on in silence, and says so in one line: what the
  // sound libraries write meanwhile (every device they tried) is kept from the player.
  static void SayNoSound(const char* why) {
    std::fprintf(stderr, "zanthor: no sound (%s); the game plays on in silence\n", why);
  }

  void Open() {
    StderrCapture quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      quiet.Finish();
      SayNoSound(SDL_GetError());
      return;
    }
    audio_up = true;
    music = std::make_unique<MusicStream>();
    // Exactly this format, converted by SDL where the device wants another: the mix is
    // 16-bit stereo at the synthesizer's rate.
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kChunkFrames;
    want.callback = &Impl::Mix;
    want.userdata = this;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    quiet.Finish();
    if (device == 0) {
      SayNoSound(SDL_GetError());
      return;
    }
    mixer_open = true;
    if (!soundfont.empty()) {
      // The device stays paused until the tune's player is in place.
      std::string error;
      if (auto fluid = OpenFluidTune(soundfont, error)) {
        music->tune = std::move(fluid);
      } else {
        std::fprintf(stderr, "zanthor: no soundfont: %s; the tune plays on our own synthesizer\n",
                     error.c_str());
      }
    }
    SDL_PauseAudioDevice(device, 0);
  }

  // --- the player -----------------------------------------------------------------
  // Samples the synthesizer has played since its last restart; 0 while a restart the game
  // thread asked for has not yet reached the mixing thread.
  uint64_t Played() const {
    const uint64_t p = music->progress.load(std::memory_order_acquire);
    if ((p >> MusicStream::kPlayedBits) != (restarts & 0xFFFFFFu)) return 0;
    return p & MusicStream::kPlayedMask;
  }

  void Pause() { music->running.store(false, std::memory_order_release); }
  void Resume() { music->running.store(true, std::memory_order_release); }

  void PlayFromStart() {
    if (loop.PlayFromStart(Now(), Played())) {
      ++restarts;
      music->restarts.store(restarts, std::memory_order_release);
    }
    Resume();
  }

  // --- the tune, for the music device ------------------------------------------------
  uint32_t LoadTuneFile(const std::string& path) {
    if (!mixer_open) return kMciErrorHardware;
    FileStamp stamp;
    if (!StampOf(path, stamp, stamp_error)) {
      if (path != missing_tune) {
        std::fprintf(stderr, "zanthor: no music: %s: %s\n", path.c_str(), stamp_error.c_str());
      }
      missing_tune = path;  // said once: the game may ask at every frame
      return kMciErrorFileNotFound;
    }
    if (path != tune.path || !(stamp == tune.stamp)) LoadTune(path, stamp);
    return tune.playable ? kMciOk : kMciErrorInvalidFile;
  }

  // Reads a new tune into the synthesizer, from its start.
  void LoadTune(const std::string& path, const FileStamp& stamp) {
    Pause();
    tune = Tune{path, stamp};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, kMaxTuneBytes, bytes, error)) {
      std::fprintf(stderr, "zanthor: no music: cannot read %s: %s\n", path.c_str(), error.c_str());
      return;
    }
    MidiTimeline song;
    if (!ReadMidiTimeline(bytes, kSampleRate, song, error)) {
      std::fprintf(stderr, "zanthor: no music: cannot play %s: %s\n", path.c_str(), error.c_str());
      return;
    }
    {
      const Locked lock(device);
      music->tune->Load(std::move(song));
      music->applied = restarts;
      music->progress.store(MusicStream::Pack(restarts, 0), std::memory_order_release);
    }
    loop.Reset(music->tune->Length());
    tune.playable = true;
  }
};

SdlAudio::SdlAudio() : impl_(std::make_unique<Impl>()) {}
SdlAudio::~SdlAudio() = default;

void SdlAudio::SetSoundfont(const std::string& path) {
  impl_->soundfont = path;
}

void SdlAudio::Start() {
  if (impl_->tried) return;
  impl_->tried = true;
  impl_->Open();
}

bool SdlAudio::Audible() const {
  const_cast<SdlAudio*>(this)->Start();
  return impl_->mixer_open;
}
bool SdlAudio::MusicAvailable() const {
  return Audible();
}

void SdlAudio::OpenChannel(Channel channel, const std::string& path) {
  {
    const Impl::Locked lock(impl_->device);
    impl_->mixdown.effects().Load(static_cast<size_t>(channel), {});
  }
  // A file that is missing or cannot be played leaves the channel silent.
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, kMaxEffectBytes, bytes, error)) {
    std::fprintf(stderr, "zanthor: no %s sound: %s: %s\n", ChannelName(channel), path.c_str(),
                 error.c_str());
    return;
  }
  std::vector<int16_t> samples;
  if (!DecodeWavEffect(bytes.data(), bytes.size(), kSampleRate, samples, error)) {
    std::fprintf(stderr, "zanthor: no %s sound: cannot play %s: %s\n", ChannelName(channel),
                 path.c_str(), error.c_str());
    return;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "zanthor: the %s sound %s plays without a part: %s\n",
                 ChannelName(channel), path.c_str(), error.c_str());
  }
  const Impl::Locked lock(impl_->device);
  impl_->mixdown.effects().Load(static_cast<size_t>(channel), std::move(samples));
}

void SdlAudio::ChannelCommand(Channel channel, SoundCommand command) {
  Start();  // the first sound asked for brings the device up, if nothing did before
  if (!impl_->mixer_open) return;
  const Impl::Locked lock(impl_->device);
  impl_->mixdown.effects().Send(static_cast<size_t>(channel), MixerCommand(command));
}

uint32_t SdlAudio::Load(const std::string& path) {
  Start();
  return impl_->LoadTuneFile(path);
}
void SdlAudio::PlayFromStart() {
  if (impl_->mixer_open) impl_->PlayFromStart();
}
void SdlAudio::Resume() {
  if (impl_->mixer_open) impl_->Resume();
}
void SdlAudio::Pause() {
  if (impl_->mixer_open) impl_->Pause();
}
bool SdlAudio::Ended() const {
  return !impl_->mixer_open || impl_->loop.Ended(impl_->Played());
}

}  // namespace zanthor
