// The files the game is given, on Windows: every name is turned from UTF-8 into the UTF-16
// that the system's own calls take, so that a folder named in any language works (the
// C library's narrow calls would read the name in the machine's code page).
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>

#include "platform/system/files.h"
#include "platform/system/wide_text_windows.h"

namespace zanthor {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle closed at the end of its scope.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool IsPlainFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Whether an open handle is a plain file on a disk (not a pipe, a console or a device such as
// NUL, which open in any folder), with what the system says of it.
bool IsOpenPlainFile(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         IsPlainFile(info.dwFileAttributes);
}

// The words for the last error; a folder in the file's place is "not a regular file", as
// on the other systems (opening it for reading says only "access denied").
std::string OpenError(const std::wstring& wide) {
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !IsPlainFile(attributes)) {
    return "not a regular file";
  }
  return SystemErrorText(code);
}

template <typename Bytes>
bool ReadInto(const std::string& path, size_t limit, Bytes& out, std::string& error) {
  out.clear();
  std::wstring wide;
  if (!Widen(path, wide)) {
    error = "not a valid file name";
    return false;
  }
  Handle file(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    error = OpenError(wide);
    return false;
  }
  // A pipe or a device is no file to read whole.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsOpenPlainFile(file.get(), info)) {
    error = "not a regular file";
    return false;
  }
  const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > limit) {
    error = "longer than " + std::to_string(limit >> 20) + " MB";
    return false;
  }
  out.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < out.size()) {
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(file.get(), reinterpret_cast<char*>(out.data()) + done, ask, &n, nullptr)) {
      error = SystemErrorText(GetLastError());
      out.clear();
      return false;
    }
    if (n == 0) break;  // it shrank meanwhile: what there is
    done += n;
  }
  out.resize(done);
  return true;
}

}  // namespace

const char kPathSeparator = '\\';

bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& out,
                   std::string& error) {
  return ReadInto(path, limit, out, error);
}

bool ReadWholeFile(const std::string& path, size_t limit, std::string& out, std::string& error) {
  return ReadInto(path, limit, out, error);
}

bool IsPipe(const std::string& path) {
  // Windows' named pipes live under \\.\pipe\ (the shell has no <(...)).
  if (path.size() < 9) return false;
  std::string head = path.substr(0, 9);
  for (char& c : head) c = c == '/' ? '\\' : static_cast<char>(c | 0x20);
  return head == "\\\\.\\pipe\\";
}

bool StampOf(const std::string& path, FileStamp& stamp, std::string& error) {
  std::wstring wide;
  if (!Widen(path, wide)) {
    error = "not a valid file name";
    return false;
  }
  // Opened for no access at all: only to ask what the file is.
  Handle file(CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.ok()) {
    error = SystemErrorText(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsOpenPlainFile(file.get(), info)) {
    error = "not a regular file";
    return false;
  }
  // The last write in 100-nanosecond steps since 1601.
  const uint64_t written =
      (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  stamp.modified_ns = static_cast<int64_t>(written) * 100;
  stamp.size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  stamp.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

bool IsRegularFile(const std::string& path) {
  std::wstring wide;
  return Widen(path, wide) && IsPlainFile(GetFileAttributesW(wide.c_str()));
}

bool IsFolder(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::wstring wide_path, wide_mode;
  if (!Widen(path, wide_path) || !Widen(mode, wide_mode)) {
    errno = EINVAL;
    return nullptr;
  }
  return _wfopen(wide_path.c_str(), wide_mode.c_str());
}

bool WriteNewFile(const std::string& path, std::string_view bytes, bool& taken,
                  std::string& error) {
  taken = false;
  std::wstring wide;
  if (!Widen(path, wide)) {
    error = "not a valid file name";
    return false;
  }
  // CREATE_NEW fails on anything of the name; with FILE_FLAG_OPEN_REPARSE_POINT a link of
  // the name counts as taken (dangling or not) instead of being followed.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = SystemErrorText(code);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, ask, &n, nullptr) || n == 0) {
      error = SystemErrorText(GetLastError());
      ok = false;
      break;
    }
    done += n;
  }
  if (!CloseHandle(h) && ok) {
    error = SystemErrorText(GetLastError());
    ok = false;
  }
  if (!ok) DeleteFileW(wide.c_str());
  return ok;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string fresh = path + ".new";
  std::wstring wide_fresh, wide_path;
  if (!Widen(fresh, wide_fresh) || !Widen(path, wide_path)) {
    error = "not a valid file name";
    return false;
  }
  bool taken = false;
  if (!WriteNewFile(fresh, bytes, taken, error)) {
    // One left by a save that never ended: it is ours to drop.
    if (!taken || !DeleteFileW(wide_fresh.c_str()) || !WriteNewFile(fresh, bytes, taken, error)) {
      return false;
    }
  }
  if (!MoveFileExW(wide_fresh.c_str(), wide_path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = SystemErrorText(GetLastError());
    DeleteFileW(wide_fresh.c_str());
    return false;
  }
  return true;
}

bool RemoveRegularFile(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return IsPlainFile(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
         DeleteFileW(wide.c_str());
}

std::string AbsolutePath(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !Widen(path, wide)) return {};
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n + 1);
  }
  std::replace(full.begin(), full.end(), L'/', L'\\');
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  for (wchar_t& c : full) c = static_cast<wchar_t>(std::towlower(c));
  return Narrow(full);
}

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  id.absolute = AbsolutePath(path);
  std::wstring wide;
  if (!Widen(path, wide)) return id;
  // Opened for no access at all: only to ask which file it is.
  Handle file(CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.ok() && GetFileInformationByHandle(file.get(), &info)) {
    id.exists = true;
    id.device = info.dwVolumeSerialNumber;
    id.number = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  }
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.number == b.number;
  return !a.absolute.empty() && a.absolute == b.absolute;
}

bool IsDeviceName(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', '\\');
  for (char& c : p) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // The device space: \\.\COM1, \\.\PhysicalDrive0, \\?\GLOBALROOT\... (pipes are streams).
  if ((p.rfind("\\\\.\\", 0) == 0 || p.rfind("\\\\?\\GLOBALROOT", 0) == 0) && !IsPipe(p)) {
    return true;
  }
  // The last name, without what follows its first dot and the blanks before that: "nul.png",
  // "COM1 .txt" and "C:\somewhere\con" are all devices.
  const size_t from = p.find_last_of("\\:");
  std::string name = from == std::string::npos ? p : p.substr(from + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
      name == "CONOUT$") {
    return true;
  }
  if (name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0)) {
    return name[3] >= '0' && name[3] <= '9';
  }
  // COM and LPT with a superscript one, two or three (U+00B9, U+00B2, U+00B3).
  if (name.size() == 5 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0)) {
    return name[3] == '\xC2' && (name[4] == '\xB9' || name[4] == '\xB2' || name[4] == '\xB3');
  }
  return false;
}

}  // namespace zanthor
