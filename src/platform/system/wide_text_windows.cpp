/*
 * Wraps Windows calls that deal in UTF-16 so that callers can keep their text in UTF-8. Both
 * conversions call the system twice, first to measure and then to fill a buffer of that size.
 * Error messages and folder paths pass through Narrow before their system-allocated buffers are
 * freed.
 */
#include "platform/system/wide_text_windows.h"

#include <windows.h>
// After windows.h, which it needs first.
#include <shlobj.h>

#include <climits>

namespace zanthor {

bool Widen(std::string_view utf8, std::wstring& out) {
  out.clear();
  if (utf8.empty()) return true;
  // The system call takes an int length, and an embedded NUL would end a file name early.
  if (utf8.size() > INT_MAX || utf8.find('\0') != std::string_view::npos) return false;
  const int length = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, out.data(), n) ==
         n;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int length = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores its own buffer's address in text, hence the cast;
  // IGNORE_INSERTS leaves marks such as %1 unexpanded, as no arguments are passed.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = n > 0 ? Narrow(std::wstring_view(text, n)) : std::string();
  if (text) LocalFree(text);
  // "Access is denied.\r\n" loses \n, \r and the full stop in turn.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "system error " + std::to_string(code) : words;
}

std::string KnownFolder(const GUID& id, bool create) {
  wchar_t* known = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(id, create ? KF_FLAG_CREATE : KF_FLAG_DEFAULT, nullptr, &known) ==
      S_OK) {
    folder = Narrow(known);
  }
  // Runs after a failed call too; a null pointer is ignored.
  CoTaskMemFree(known);
  return folder;
}

}  // namespace zanthor
