#include <windows.h>
// After windows.h, which it needs first.
#include <shlobj.h>

#include "platform/files.h"
#include "platform/sdl/screenshot_file.h"
#include "platform/wide_text_windows.h"

namespace zanthor {

std::string UserPicturesFolder() {
  // The user's Pictures folder wherever the user has moved it, and made when it is missing.
  wchar_t* known = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &known) == S_OK) {
    folder = Narrow(known);
  }
  CoTaskMemFree(known);
  return !folder.empty() && IsFolder(folder) ? folder : std::string();
}

}  // namespace zanthor
