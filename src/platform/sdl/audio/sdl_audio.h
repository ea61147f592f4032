// Sound over SDL2's audio device, mixed by us: four effect channels and the music
// device's command strings.
//
// Effects: one channel per game channel, each WAV read once into memory at the device's
// format (SDL reads and converts it).
// Music: a MIDI file played by our own synthesizer (lib/sound_engine/synth/tune_synth.h), or
// through FluidSynth with the player's soundfont, as the back end of the music device that
// reads the game's command strings (platform/music/music_device.h).
//
// Without an audio device the game plays in silence; that is said once on standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/music/music_device.h"
#include "platform/platform.h"

namespace zanthor {

class SdlAudio final : public MusicBackEnd {
 public:
  // Silent until started: the effects can be read meanwhile.
  SdlAudio();
  // The tune through FluidSynth with this soundfont (platform/sdl/audio/fluid_tune.h), from the
  // start of the device; when it cannot be, our synthesizer plays it, and that is said once.
  void SetSoundfont(const std::string& path);
  // Starts SDL's audio subsystem and opens the device, once; on failure the object stays
  // silent (and says so in one line). The first sound asked for starts it too.
  void Start();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void OpenChannel(Channel channel, const std::string& path);
  void ChannelCommand(Channel channel, SoundCommand command);

  // The tune, as the music device plays it.
  uint32_t Load(const std::string& path) override;
  void PlayFromStart() override;
  void Resume() override;
  void Pause() override;
  bool Ended() const override;

  // True when an audio device is open (effects can be heard).
  bool Audible() const;
  // True when the tune can be played as well: the same as Audible(), since the tune is
  // synthesized here.
  bool MusicAvailable() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zanthor
