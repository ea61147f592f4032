// What plays the tune in the mixing thread: our own synthesizer (tune_synth.h), or another
// the player asked for. The song is loaded on the game thread while no mix is under way;
// the rest is the mixing thread's, and Render allocates, locks and waits for nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/sound_engine/midi/midi_file.h"

namespace zanthor {

class TuneRenderer {
 public:
  virtual ~TuneRenderer() = default;

  // The song from now on, from its start.
  virtual void Load(MidiTimeline song) = 0;
  // Back to the song's start, every sound silenced.
  virtual void Restart() = 0;
  // Renders `frames` stereo frames, left and right interleaved, into `out`; the song starts
  // over at its end. True once it has played to its end since the last Restart (or Load).
  virtual bool Render(int16_t* out, size_t frames) = 0;
  // Samples rendered since the last Restart (or Load), and the song's length in samples.
  virtual uint64_t Played() const = 0;
  virtual uint64_t Length() const = 0;
};

}  // namespace zanthor
