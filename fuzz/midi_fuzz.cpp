// The tune player: any bytes either read as a MIDI file, whose messages come out in time
// order within the song's length, or are refused by both readers alike; whatever reads is
// loaded into the synthesizer and played for a while, and every sample it gives is a
// finite number within the output's limits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "lib/sound_engine/midi/midi_file.h"
#include "lib/sound_engine/synth/tune_synth.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "midi fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  zanthor::MidiTimeline song;
  const bool read = zanthor::ReadMidiTimeline(file, zanthor::TuneSynth::kSampleRate, song);
  double seconds = 0;
  Check(read == zanthor::MidiPlayingTime(file, seconds), "the two readers disagree");
  if (!read) {
    Check(song.events.empty() && song.length == 0, "a refused file left a song");
    return 0;
  }
  Check(std::isfinite(seconds) && seconds >= 0, "a playing time that is no time");
  uint64_t last = 0;
  for (const zanthor::MidiEvent& e : song.events) {
    Check(e.sample >= last && e.sample <= song.length, "a message out of order or past the end");
    Check(e.status >= 0x80 && e.status < 0xF0, "a message that is no channel message");
    Check(e.data1 < 0x80 && e.data2 < 0x80, "a data byte with its top bit set");
    last = e.sample;
  }
  // One synthesizer for every input: Load starts it afresh, and it is large to make.
  static zanthor::TuneSynth synth;
  synth.Load(std::move(song));
  static float out[2 * 1000];
  for (int chunk = 0; chunk < 6; ++chunk) {
    synth.Render(out, 1000);
    for (float v : out) Check(std::isfinite(v) && std::fabs(v) <= 0.5f, "a sample out of range");
  }
  Check(synth.ActiveVoices() <= zanthor::TuneSynth::kVoices, "more voices than the pool");
  return 0;
}
