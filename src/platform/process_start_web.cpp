#include <emscripten.h>

#include "platform/process_start.h"

namespace zanthor {

void PrepareStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void EndProcessNow(int status) {
  // The program ends here, even with the frame loop asleep in the browser's event loop: the
  // page is told (Module.onExit) and shows that the session is over.
  emscripten_force_exit(status);
  __builtin_unreachable();
}

}  // namespace zanthor
