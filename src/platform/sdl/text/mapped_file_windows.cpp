/*
 * Maps a file through the Win32 API: the constructor opens it by its wide name, checks it and maps
 * a read-only view, which the destructor unmaps; when a step fails, data() stays null and size()
 * 0.
 */
#include <windows.h>

#include <cstdint>

#include "platform/sdl/text/mapped_file.h"
#include "platform/system/wide_text_windows.h"

namespace zanthor {

MappedFile::MappedFile(const std::string& path) : path_(path) {
  std::wstring wide;
  if (!Widen(path, wide)) return;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  // Pipes and consoles are turned away by their type, and an empty file because Windows makes no
  // mapping of zero length.
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      size.QuadPart < (int64_t{1} << 30)) {
    // The view keeps the file and its mapping open after their handles are closed.
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping != nullptr) {
      data_ = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      if (data_) size_ = static_cast<size_t>(size.QuadPart);
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
}

MappedFile::~MappedFile() {
  if (data_) UnmapViewOfFile(data_);
}

}  // namespace zanthor
