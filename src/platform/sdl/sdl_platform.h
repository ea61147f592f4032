// The game in a real window, over SDL2.
#pragma once

#include "options.h"

namespace zanthor {

// Opens the window and plays; returns the exit status.
int RunWindow(const Options& options);

}  // namespace zanthor
