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

}  // namespace zanthor
