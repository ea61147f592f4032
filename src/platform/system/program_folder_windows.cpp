#include <windows.h>

#include "platform/system/program_folder.h"
#include "platform/system/wide_text_windows.h"

namespace zanthor {

std::string ExecutableFolder() {
  // Long paths too: the buffer grows until the whole name fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return ".";
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  // A drive's root keeps its backslash (C:\).
  return Narrow(path.substr(0, slash == 2 && path[1] == L':' ? 3 : slash));
}

std::vector<std::string> InstalledDataFolders(const std::string& /*executable_folder*/) {
  return {};
}

}  // namespace zanthor
