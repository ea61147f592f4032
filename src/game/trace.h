// The state trace: one JSON line per step, written by the game itself. Besides the state,
// a line lists what the step did: the sprites it drew, the effect commands, the music
// command strings and the sleeps, which the game notes here as it does them. The line is
// built in a buffer kept from step to step, so a traced step allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zanthor {

class Vorx;

class StepTrace {
 public:
  StepTrace();

  // Off, nothing is noted and no line is made.
  void Enable(bool on) { on_ = on; }
  bool on() const { return on_; }

  void Drawn(uint8_t sprite, int16_t x, int16_t y);
  void Sound(Channel channel, SoundCommand command);
  void Mci(const char* command);
  void Slept(uint32_t milliseconds);

  // The line of the step that ends now (empty when off); the notes start afresh after it.
  const std::string& EndStep(const Vorx& game, StepKind kind, uint64_t step, uint32_t rnd);

 private:
  void Write(const Vorx& game, StepKind kind, uint64_t step, uint32_t rnd);

  bool on_ = false;
  std::vector<int16_t> drawn_;   // sprite, x, y
  std::vector<uint8_t> sounds_;  // channel << 4 | command
  std::string mci_text_;
  std::vector<uint32_t> mci_ends_;
  std::vector<uint32_t> sleeps_;
  std::string line_;
};

}  // namespace zanthor
