// The reader of the user's folder settings (user-dirs.dirs), where F12 looks for the
// pictures folder: any text gives a folder that is absolute, or none; nothing reads out of
// bounds, and the same text always gives the same answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/media/screenshot_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string folder = zanthor::PicturesDirFromUserDirs(text, "/home/player");
  if (!folder.empty() && folder.front() != '/') {
    std::fprintf(stderr, "user-dirs fuzz: a folder that is not absolute: %s\n", folder.c_str());
    std::abort();
  }
  if (folder != zanthor::PicturesDirFromUserDirs(text, "/home/player")) std::abort();
  return 0;
}
