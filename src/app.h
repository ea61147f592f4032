// Running the game on a platform: start-up, then one timer tick after another until the
// program ends through Esc or a run-time error.
#pragma once

#include <string>

#include "options.h"
#include "platform/platform.h"

namespace zanthor {

// Plays on the given platform; returns the exit status.
int RunGame(Platform& platform, const Options& options);

int RunHeadless(const Options& options);
int DumpTables();

// The folder that holds the running executable.
std::string ExecutableFolder();

}  // namespace zanthor
