/*
 * Leaves the standard streams alone, copies the arguments unchanged and ends without destructors
 * or atexit handlers.
 */
#include <cstdlib>

#include "platform/system/process_start.h"

namespace zanthor {

void PrepareStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void EndProcessNow(int status) {
  std::_Exit(status);
}

}  // namespace zanthor
