#include <windows.h>
// After windows.h, which it needs first.
#include <shlobj.h>

#include "platform/media/screenshot_file.h"
#include "platform/system/files.h"
#include "platform/system/wide_text_windows.h"

namespace zanthor {

std::string UserPicturesFolder() {
  // The user's Pictures folder wherever the user has moved it, and made when it is missing.
  const std::string folder = KnownFolder(FOLDERID_Pictures, true);
  return !folder.empty() && IsFolder(folder) ? folder : std::string();
}

}  // namespace zanthor
