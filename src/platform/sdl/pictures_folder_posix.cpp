/*
 * Runs PicturesFolder's search with the process's environment and the real IsFolder check.
 */
#include <cstdlib>

#include "platform/files.h"
#include "platform/sdl/screenshot_file.h"

namespace zanthor {

std::string UserPicturesFolder() {
  return PicturesFolder([](const char* name) { return std::getenv(name); }, IsFolder);
}

}  // namespace zanthor
