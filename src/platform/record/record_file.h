// The operating system's side of the record file: one small function per thing the record
// store needs, each done the safe way. A record file is only ever a regular file of its own:
// what stands at its path is looked at before it is opened (a link, a FIFO or a device is
// never opened), it is opened without following a symbolic link and without blocking (a FIFO
// put in its place meanwhile cannot hang the game), and anything but a regular file is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zanthor {

struct RecordBytes {
  uint8_t bytes[8] = {};
  size_t length = 0;  // how many of them the file had
};

class RecordFile {
 public:
  enum class Mode : uint8_t { ReadWrite, ReadOnly };

  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the file; ReadWrite creates it, empty, when it is missing.
  bool Open(const std::string& path, Mode mode, std::string& error);
  // Reads up to 8 bytes from offset 0 (a short file: the rest read 0).
  bool Read(RecordBytes& out, std::string& error);
  // Writes the 8 bytes at offset 0 in one write, flushed to the disk; what follows them in
  // the file stays.
  bool Write(const uint8_t (&bytes)[8], std::string& error);
  // An advisory lock of the whole file for a save, against another copy of the game saving
  // at the same moment. It waits a little for one held elsewhere; false when it was not
  // had (the save then goes on without it: its one write cannot tear the record).
  bool Lock();

 private:
  // The open file: a descriptor, or on Windows a HANDLE; -1 when none (either way).
  intptr_t file_ = -1;
  bool locked_ = false;
};

// The user's own data folder for the game ($XDG_DATA_HOME/zanthor, or
// ~/.local/share/zanthor); empty when it cannot be named.
std::string UserDataFolder();
// Makes the folder and the folders above it; false with the reason when it is not a folder
// at the end.
bool MakeFolders(const std::string& folder, std::string& error);

}  // namespace zanthor
