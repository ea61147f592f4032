/*
 * Supplies the process's environment and the real folder test to the pictures folder search.
 */
#include <cstdlib>

#include "platform/media/screenshot_file.h"
#include "platform/system/files.h"

namespace zanthor {

std::string UserPicturesFolder() {
  return PicturesFolder([](const char* name) { return std::getenv(name); }, IsFolder);
}

}  // namespace zanthor
