// The record file on Windows. Its name is turned into UTF-16 for CreateFileW. It is opened
// as what the name itself is, never through a symbolic link, a junction or any other
// reparse point (FILE_FLAG_OPEN_REPARSE_POINT opens the link, which is then refused), and
// only a regular file on a disk is kept: a device name such as CON or NUL in the folder, a
// pipe or a folder is refused. Other programs may read, write or delete it meanwhile, as on
// the other systems.
#include <windows.h>
// After windows.h, which it needs first.
#include <shlobj.h>

#include "platform/record/record_file.h"
#include "platform/system/wide_text_windows.h"

namespace zanthor {
namespace {

// The save's lock covers bytes far past anything the file holds: Windows' locks keep other
// handles from reading and writing the bytes they cover, and this one must only keep another
// copy of the game from saving at the same moment, as an advisory lock would.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockLength = 1;

HANDLE AsHandle(intptr_t file) {
  return reinterpret_cast<HANDLE>(file);
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

}  // namespace

RecordFile::~RecordFile() {
  if (file_ == -1) return;
  if (locked_) {
    OVERLAPPED o = At(uint64_t{kLockOffsetHigh} << 32);
    UnlockFileEx(AsHandle(file_), 0, kLockLength, 0, &o);
  }
  CloseHandle(AsHandle(file_));
}

bool RecordFile::Open(const std::string& path, Mode mode, std::string& error) {
  std::wstring wide;
  if (!Widen(path, wide)) {
    error = "it is not a valid file name";
    return false;
  }
  const DWORD access = mode == Mode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD disposition = mode == Mode::ReadWrite ? OPEN_ALWAYS : OPEN_EXISTING;
  const HANDLE h = CreateFileW(
      wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // OPEN_ALWAYS says so when the file was there already.
  const bool created = h != INVALID_HANDLE_VALUE && mode == Mode::ReadWrite &&
                       GetLastError() != ERROR_ALREADY_EXISTS;
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = "it is not a regular file";
    } else {
      error = SystemErrorText(code);
    }
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                       (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                                 FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (!regular) {
    error = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? "it is a symbolic link"
                                                                 : "it is not a regular file";
    CloseHandle(h);
    return false;
  }
  if (file_ != -1) CloseHandle(AsHandle(file_));
  file_ = reinterpret_cast<intptr_t>(h);
  path_ = path;
  created_ = created;
  locked_ = false;
  return true;
}

bool RecordFile::Read(RecordBytes& out, std::string& error) {
  out = RecordBytes{};
  while (out.length < sizeof out.bytes) {
    OVERLAPPED o = At(out.length);
    DWORD n = 0;
    if (!ReadFile(AsHandle(file_), out.bytes + out.length,
                  static_cast<DWORD>(sizeof out.bytes - out.length), &n, &o)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;  // a short file: the rest of the record reads 0
      error = SystemErrorText(code);
      return false;
    }
    if (n == 0) break;
    out.length += n;
  }
  return true;
}

bool RecordFile::Write(const uint8_t (&bytes)[8], std::string& error) {
  // One write of all 8 bytes at offset 0: a reader (or a crash) sees the old record or the
  // new one; what follows them in the file stays.
  OVERLAPPED o = At(0);
  DWORD n = 0;
  if (!WriteFile(AsHandle(file_), bytes, sizeof bytes, &n, &o)) {
    error = SystemErrorText(GetLastError());
    return false;
  }
  if (n != sizeof bytes) {
    error = "short write";
    return false;
  }
  if (!FlushFileBuffers(AsHandle(file_))) {
    error = SystemErrorText(GetLastError());
    return false;
  }
  return true;
}

RecordFile::Lock RecordFile::TakeLock(uint32_t wait_ms, const LockWait& wait) {
  // Another copy of the game holds it for the microseconds of its own save.
  constexpr uint32_t kTryEveryMs = 10;
  for (uint32_t waited = 0;; waited += kTryEveryMs) {
    OVERLAPPED o = At(uint64_t{kLockOffsetHigh} << 32);
    if (LockFileEx(AsHandle(file_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   kLockLength, 0, &o)) {
      locked_ = true;
      return Lock::Had;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) return Lock::None;
    if (waited >= wait_ms) return Lock::Held;
    wait(kTryEveryMs);
  }
}

void RecordFile::RemoveIfShort() {
  BY_HANDLE_FILE_INFORMATION open_file{};
  if (file_ == -1 || !GetFileInformationByHandle(AsHandle(file_), &open_file) ||
      open_file.nFileSizeHigh != 0 || open_file.nFileSizeLow >= 8) {
    return;
  }
  // Closed first, so that it is gone when this returns; the name opened again, for the right
  // to delete it, and only when it is the same file.
  if (locked_) {
    OVERLAPPED o = At(uint64_t{kLockOffsetHigh} << 32);
    UnlockFileEx(AsHandle(file_), 0, kLockLength, 0, &o);
    locked_ = false;
  }
  CloseHandle(AsHandle(file_));
  file_ = -1;
  std::wstring wide;
  if (!Widen(path_, wide)) return;
  const HANDLE h = CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION named{};
  if (GetFileInformationByHandle(h, &named) &&
      named.dwVolumeSerialNumber == open_file.dwVolumeSerialNumber &&
      named.nFileIndexHigh == open_file.nFileIndexHigh &&
      named.nFileIndexLow == open_file.nFileIndexLow) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(h);
}

std::string UserDataFolder() {
  // %APPDATA%\ZANTHOR: the user's roaming application data, as the system names it.
  std::string folder = KnownFolder(FOLDERID_RoamingAppData, false);
  if (folder.empty()) {
    if (const wchar_t* env = _wgetenv(L"APPDATA"); env && *env) folder = Narrow(env);
  }
  return folder.empty() ? folder : folder + "\\ZANTHOR";
}

const char* NoUserDataFolder() {
  return "no user data folder: the system names no application data folder (APPDATA)";
}

bool MakeFolders(const std::string& folder, std::string& error) {
  std::wstring wide;
  if (folder.empty()) {
    error = "no user data folder";
    return false;
  }
  if (!Widen(folder, wide)) {
    error = "not a valid folder name";
    return false;
  }
  // Each folder on the way, from the first below the drive (C:\ or \\server\share\).
  size_t first = 1;
  if (wide.size() >= 2 && wide[1] == L':') {
    first = 3;
  } else if (wide.rfind(L"\\\\", 0) == 0) {
    const size_t share = wide.find_first_of(L"\\/", 2);
    first = share == std::wstring::npos ? wide.size() : wide.find_first_of(L"\\/", share + 1);
    if (first == std::wstring::npos) first = wide.size();
  }
  for (size_t at = first; at <= wide.size(); ++at) {
    if (at != wide.size() && wide[at] != L'\\' && wide[at] != L'/') continue;
    const std::wstring part = wide.substr(0, at);
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      const DWORD code = GetLastError();
      const DWORD attributes = GetFileAttributesW(part.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        continue;  // there already (a drive's root, a share, a folder we may not make)
      }
      error = SystemErrorText(code);
      return false;
    }
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = "not a folder";
    return false;
  }
  return true;
}

}  // namespace zanthor
