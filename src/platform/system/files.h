// Reading the files the game is given (pictures, sounds, the tune, key scripts, small
// settings files): each is checked for what it is before it is opened, and read with a
// bound. Anything but a regular file (a folder, a FIFO, a device such as /dev/zero) is
// refused without being opened or waited on, and a file longer than its bound is refused as
// too long.
//
// Names are UTF-8 on every system (files_posix.cpp, files_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zanthor {

// What stands between a folder and a name in a path: '/', or '\\' on Windows.
extern const char kPathSeparator;

// The whole of a regular file of at most `limit` bytes; false with the reason otherwise.
bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& out,
                   std::string& error);
bool ReadWholeFile(const std::string& path, size_t limit, std::string& out, std::string& error);

// Whether the path is a pipe (a FIFO, or a shell's <(...)): a stream to read as it comes.
bool IsPipe(const std::string& path);

// What a file is as it stands, to tell whether it changed since it was last read.
struct FileStamp {
  int64_t modified_ns = -1;
  int64_t size = -1;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};
// False (with the reason) when the path is not a regular file.
bool StampOf(const std::string& path, FileStamp& stamp, std::string& error);

// Whether the path names a regular file, or a folder (following links, as a look-up does).
bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);

// std::fopen for a path in UTF-8, whatever the system's own encoding of names.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Makes a new file of the path holding `bytes`: never one that is there already, nor
// anything a link of the name points to. `taken` says that the name was taken (by a file,
// a folder or a link); a file left half written is removed.
bool WriteNewFile(const std::string& path, std::string_view bytes, bool& taken, std::string& error);

// Puts `bytes` in place of what the path holds, in one step: a new file beside it, written
// whole and then renamed over it, so that a reader (or a crash) sees the old file or the new
// one. A link of the name is replaced, never followed.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error);

// Removes the path when it is a regular file (not through a link); false otherwise.
bool RemoveRegularFile(const std::string& path);

// The path made absolute, with the links of its folders resolved and a link of the name
// followed as far as it leads (a dangling one names the file it would make): two spellings of
// one file, existing or not, give the same text. On Windows the text is in lower case, as
// names are there.
std::string AbsolutePath(const std::string& path);

// What a name stands for, to tell whether two names are one file: an existing file by its
// device and number (so that links and other spellings count), one not made yet by its
// AbsolutePath.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t number = 0;
  std::string absolute;
};
FileIdentity IdentityOf(const std::string& path);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Whether the name is one of the system's devices rather than a file: on Windows CON, PRN,
// AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (in any folder, with any extension) and names in
// the device space \\.\ (but for pipes); never on the other systems.
bool IsDeviceName(const std::string& path);

}  // namespace zanthor
