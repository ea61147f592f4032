// When the game's "play from 0" starts the tune over, and when the tune only plays on.
//
// The game asks every frame whether the tune is still playing and, once it says "stopped",
// asks for it from its start. The synthesizer has meanwhile run on into the tune's next
// pass (its notes ringing across the loop point), so a "play from 0" after the end takes
// up that pass rather than starting over: the frame it took the game to notice is not
// heard. Restarts that follow each other closely are one restart (a game lost in round 1
// restarts the tune at every frame of its tail: the tune then starts over once and plays
// on), and a restart right at the tune's start changes nothing.
//
// Time comes in as values: `now` in seconds from any steady clock, `played` the samples
// the synthesizer has sounded since it last started from the beginning.
#pragma once

#include <cstdint>

namespace zanthor {

class TuneLoop {
 public:
  static constexpr double kRapidRestart = 0.25;  // seconds: closer restarts are one
  static constexpr double kStartGrain = 0.05;    // seconds into the tune that count as its start

  explicit TuneLoop(uint64_t length = 0, uint32_t sample_rate = 44100);

  // A new tune of `length` samples (0 when it has no length), at its first pass.
  void Reset(uint64_t length);

  // The game asks for the tune from its start. True: the synthesizer must start over from
  // the beginning (`played` becomes 0); false: it plays on where it is.
  bool PlayFromStart(double now, uint64_t played);

  // Whether the pass the game knows of has played to its end.
  bool Ended(uint64_t played) const;

 private:
  uint64_t length_;
  uint32_t rate_;
  uint64_t origin_ = 0;  // where in `played` the pass the game knows of began
  double last_restart_ = -1e300;
};

}  // namespace zanthor
