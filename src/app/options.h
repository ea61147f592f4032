// The command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace zanthor {

struct Options {
  bool headless = false;
  bool dump_tables = false;
  bool help = false;
  bool version = false;
  std::string folder;     // empty: the executable's folder
  std::string input;      // key script; "-" is standard input
  std::string trace;      // "-" is standard output
  std::string key_log;    // --record: the session's keys are written here as a key script
  std::string soundfont;  // the tune through FluidSynth with it (ZANTHOR_SOUNDFONT, or this)
  int16_t round = 1;
  std::vector<Screenshot> screenshots;
};

// Parses the arguments; on error returns false with a one-line message.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

const char* UsageText();

}  // namespace zanthor
