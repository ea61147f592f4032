// Sound over SDL2_mixer: four effect channels and the music device's command strings.
//
// Effects: one mixer channel per game channel, each WAV loaded once into memory.
// Music: a MIDI file played by SDL_mixer through FluidSynth with a General MIDI soundfont,
// addressed by the command strings the game sends ("open ... alias midifile", "play
// midifile from 0", "status midifile mode", "stop", "close").
//
// Without an audio device, a soundfont or FluidSynth the game plays in silence; what is
// missing is said once on standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zanthor {

class SdlAudio {
 public:
  // Starts SDL's audio subsystem and opens the mixer; on failure the object stays silent.
  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void OpenChannel(Channel channel, const std::string& path);
  void ChannelCommand(Channel channel, SoundCommand command);
  uint32_t SendMusicCommand(const char* command, char* reply, uint32_t reply_length);

  // True when an audio device is open (effects can be heard).
  bool Audible() const;
  // True when MIDI can be played as well (FluidSynth and a soundfont were found).
  bool MusicAvailable() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// --- Standard MIDI Files -------------------------------------------------------------
// Only as far as the music needs them: how long a tune plays, and the tune laid end to end.

// How long a Standard MIDI File plays, in seconds: from its start to the last
// end-of-track of its tracks, following the tempo changes of every track. False when the
// bytes are not a format 0 or 1 MIDI file that reads cleanly.
bool MidiPlayingTime(std::span<const uint8_t> file, double& seconds);

// The same tune `times` times in a row as one MIDI file: every track repeats at the song's
// length, so a player runs through each loop point without a break or a release tail.
// Empty when the file cannot be read.
std::vector<uint8_t> MidiRepeated(std::span<const uint8_t> file, int times);

}  // namespace zanthor
