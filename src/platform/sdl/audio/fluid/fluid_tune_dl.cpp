// FluidSynth opened at run time (dlopen): its header gives the functions' types, and the
// program links nothing of it.
#include <dlfcn.h>
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/sdl/audio/fluid_tune.h"

namespace zanthor {
namespace {

constexpr double kSampleRate = 44100;
constexpr int kVoices = 64;
// Its own level against our effects: about where our synthesizer puts the tune.
constexpr double kGain = 0.4;
constexpr uint64_t kShortestLoop = 441;  // shorter songs play once, as with our synthesizer
constexpr off_t kMaxSoundfontBytes = off_t{1} << 31;

// The functions of libfluidsynth the player calls.
struct FluidLibrary {
  void* handle = nullptr;
// clang-format off
#define ZANTHOR_FLUID_FUNCTIONS(F)                                                      \
  F(new_fluid_settings) F(delete_fluid_settings)                                        \
  F(fluid_settings_setint) F(fluid_settings_setnum)                                     \
  F(new_fluid_synth) F(delete_fluid_synth) F(fluid_synth_sfload)                        \
  F(fluid_synth_noteon) F(fluid_synth_noteoff) F(fluid_synth_cc)                        \
  F(fluid_synth_program_change) F(fluid_synth_pitch_bend)                               \
  F(fluid_synth_channel_pressure) F(fluid_synth_key_pressure)                           \
  F(fluid_synth_system_reset) F(fluid_synth_write_s16) F(fluid_set_log_function)
// clang-format on
#define ZANTHOR_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  ZANTHOR_FLUID_FUNCTIONS(ZANTHOR_FLUID_POINTER)
#undef ZANTHOR_FLUID_POINTER

  bool Open(std::string& error) {
    // Never unloaded: the libraries it brings along may leave threads of their own behind.
    handle = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      error = "FluidSynth is not installed (libfluidsynth3)";
      return false;
    }
#define ZANTHOR_FLUID_FIND(name)                                    \
  name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (!name) {                                                      \
    error = "libfluidsynth.so.3 has no " #name;                     \
    return false;                                                   \
  }
    ZANTHOR_FLUID_FUNCTIONS(ZANTHOR_FLUID_FIND)
#undef ZANTHOR_FLUID_FIND
    return true;
  }
  ~FluidLibrary() {
    if (handle) dlclose(handle);  // a count only (RTLD_NODELETE)
  }
};
#undef ZANTHOR_FLUID_FUNCTIONS

// Whether the file is a SoundFont 2 within reason: a regular file, a RIFF of form "sfbk".
bool IsSoundfont(const std::string& path, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode) || st.st_size < 12 || st.st_size > kMaxSoundfontBytes) {
    error = path + ": not a soundfont file";
    return false;
  }
  char head[12] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  const bool read = f && std::fread(head, 1, sizeof head, f) == sizeof head;
  if (f) std::fclose(f);
  if (!read || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0) {
    error = path + ": not a SoundFont 2 file";
    return false;
  }
  return true;
}

class FluidTune final : public TuneRenderer {
 public:
  ~FluidTune() override {
    if (synth_) fluid_.delete_fluid_synth(synth_);
    if (settings_) fluid_.delete_fluid_settings(settings_);
  }

  bool Open(const std::string& soundfont, std::string& error) {
    if (!IsSoundfont(soundfont, error) || !fluid_.Open(error)) return false;
    // Its messages would land on the console; what matters is said here.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
      fluid_.fluid_set_log_function(level, nullptr, nullptr);
    }
    settings_ = fluid_.new_fluid_settings();
    if (!settings_) return Fail(error, "FluidSynth cannot start");
    fluid_.fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
    fluid_.fluid_settings_setint(settings_, "synth.polyphony", kVoices);
    fluid_.fluid_settings_setnum(settings_, "synth.gain", kGain);
    // Only the mixing thread plays it, and the game thread loads songs under the device's
    // lock: FluidSynth need not lock each call.
    fluid_.fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    synth_ = fluid_.new_fluid_synth(settings_);
    if (!synth_) return Fail(error, "FluidSynth cannot start");
    if (fluid_.fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
      return Fail(error, soundfont + ": FluidSynth cannot load it");
    }
    return true;
  }

  void Load(MidiTimeline song) override {
    song_ = std::move(song);
    Restart();
  }

  void Restart() override {
    fluid_.fluid_synth_system_reset(synth_);
    next_ = 0;
    position_ = 0;
    played_ = 0;
  }

  bool Render(int16_t* out, size_t frames) override {
    const auto& events = song_.events;
    const bool looping = song_.length >= kShortestLoop;
    while (frames > 0) {
      if (looping && position_ >= song_.length) {
        // The end of a pass: what is left of its events, and it starts over while the
        // notes still sounding ring on.
        while (next_ < events.size()) Dispatch(events[next_++]);
        position_ -= song_.length;
        next_ = 0;
      }
      while (next_ < events.size() && events[next_].sample <= position_) Dispatch(events[next_++]);
      // Up to the next event or the end of the pass, whichever comes first.
      uint64_t n = frames;
      if (next_ < events.size()) n = std::min(n, events[next_].sample - position_);
      if (looping) n = std::min(n, song_.length - position_);
      fluid_.fluid_synth_write_s16(synth_, static_cast<int>(n), out, 0, 2, out, 1, 2);
      out += 2 * n;
      frames -= n;
      position_ += n;
      played_ += n;
    }
    return song_.length == 0 || played_ >= song_.length;
  }

  uint64_t Played() const override { return played_; }
  uint64_t Length() const override { return song_.length; }

 private:
  static bool Fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
  }

  void Dispatch(const MidiEvent& m) {
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
      case 0x80:
        fluid_.fluid_synth_noteoff(synth_, channel, m.data1);
        break;
      case 0x90:
        if (m.data2 == 0) {
          fluid_.fluid_synth_noteoff(synth_, channel, m.data1);
        } else {
          fluid_.fluid_synth_noteon(synth_, channel, m.data1, m.data2);
        }
        break;
      case 0xA0:
        fluid_.fluid_synth_key_pressure(synth_, channel, m.data1, m.data2);
        break;
      case 0xB0:
        fluid_.fluid_synth_cc(synth_, channel, m.data1, m.data2);
        break;
      case 0xC0:
        fluid_.fluid_synth_program_change(synth_, channel, m.data1);
        break;
      case 0xD0:
        fluid_.fluid_synth_channel_pressure(synth_, channel, m.data1);
        break;
      case 0xE0:
        fluid_.fluid_synth_pitch_bend(synth_, channel, m.data1 | m.data2 << 7);
        break;
      default:
        break;
    }
  }

  FluidLibrary fluid_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  MidiTimeline song_;
  size_t next_ = 0;
  uint64_t position_ = 0;  // in the current pass, in samples
  uint64_t played_ = 0;
};

}  // namespace

std::unique_ptr<TuneRenderer> OpenFluidTune(const std::string& soundfont, std::string& error) {
  auto tune = std::make_unique<FluidTune>();
  if (!tune->Open(soundfont, error)) return nullptr;
  return tune;
}

}  // namespace zanthor
