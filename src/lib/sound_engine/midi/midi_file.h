// Standard MIDI Files, as far as the tune player needs them: how long a tune plays, and its
// channel messages laid out in time for the synthesizer.
//
// The file comes from outside the program, so every size in it is checked: a file that does
// not read cleanly is refused as a whole, and no count or time in it can grow past the
// limits below.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zanthor {

// One channel message at its time: a note, a controller, a program, a bend, ...
struct MidiEvent {
  uint64_t sample = 0;  // when it sounds, in output samples from the song's start
  uint8_t status = 0;   // 0x80 to 0xEF: the message kind and its channel
  uint8_t data1 = 0;
  uint8_t data2 = 0;  // 0 for the one-byte messages (program, channel pressure)
};

// A whole song for the player: the channel messages of every track merged into one list in
// time order (at the same time the earlier track first, then file order), and its length.
struct MidiTimeline {
  std::vector<MidiEvent> events;
  uint64_t length = 0;  // in samples: up to the last end-of-track of its tracks
};

// No file holds more channel messages than this (a busy tune has a few thousand): the
// timeline a file becomes is at most 32 MB.
constexpr size_t kMaxMidiEvents = size_t{1} << 21;
// The latest tick a file may use; far beyond any tune.
constexpr uint32_t kMaxMidiTick = 0x0FFFFFFF;

// How long a Standard MIDI File plays, in seconds: from its start to the last end-of-track
// of its tracks, following the tempo changes of every track. False when the bytes are not
// a format 0 or 1 MIDI file that reads cleanly.
bool MidiPlayingTime(std::span<const uint8_t> file, double& seconds);

// The file's channel messages in output samples at `sample_rate` (tempo changes of every
// track applied; SMPTE time as its frames and ticks say). False, with `out` emptied, for a
// file MidiPlayingTime refuses or one with more than kMaxMidiEvents messages.
bool ReadMidiTimeline(std::span<const uint8_t> file, uint32_t sample_rate, MidiTimeline& out);
// The same, with the reason of a refusal in words.
bool ReadMidiTimeline(std::span<const uint8_t> file, uint32_t sample_rate, MidiTimeline& out,
                      std::string& error);

}  // namespace zanthor
