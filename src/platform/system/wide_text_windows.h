// Windows names its files and folders in UTF-16; the game keeps every name in UTF-8. These
// turn one into the other for the *_windows.cpp files, say a system error in words, and
// name the user's known folders.
#pragma once

#include <string>
#include <string_view>

struct _GUID;

namespace zanthor {

// The UTF-16 form of a UTF-8 text; false when the text is not valid UTF-8 (or holds a
// NUL), as no file can be named by it then.
bool Widen(std::string_view utf8, std::wstring& out);
// The UTF-8 form of a UTF-16 text (an unpaired surrogate becomes U+FFFD).
std::string Narrow(std::wstring_view utf16);
// The system's words for an error code (GetLastError()), without the full stop.
std::string SystemErrorText(unsigned long code);
// The path of one of the user's known folders (FOLDERID_...), made first when `create` asks;
// empty when the system has none.
std::string KnownFolder(const _GUID& id, bool create);

}  // namespace zanthor
