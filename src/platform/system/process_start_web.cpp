#include <emscripten.h>

#include "platform/system/process_start.h"

namespace zanthor {

void PrepareStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void EndProcessNow(int status) {
  // The program ends here, and the page is told (Module.onExit). The frame loop may have
  // been woken last by something that cannot take the end's unwinding (the record's flush
  // to IndexedDB answers from a database callback): one turn of the browser's event loop
  // first, so that the end unwinds into the browser's own timer callback.
  emscripten_sleep(0);
  emscripten_force_exit(status);
  __builtin_unreachable();
}

}  // namespace zanthor
