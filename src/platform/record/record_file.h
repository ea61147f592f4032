// The operating system's side of the record file: one small function per thing the record
// store needs, each done the safe way. A record file is only ever a regular file of its own:
// what stands at its path is looked at before it is opened (a link, a FIFO or a device is
// never opened), it is opened without following a symbolic link and without blocking (a FIFO
// put in its place meanwhile cannot hang the game), and anything but a regular file is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zanthor {

struct RecordBytes {
  uint8_t bytes[8] = {};
  size_t length = 0;  // how many of them the file had
};

class RecordFile {
 public:
  enum class Mode : uint8_t { ReadWrite, ReadOnly };
  // What a save's lock came to: had; held by another program for all the wait; or not to be
  // had on this file at all (a file system without locks: the save goes on without one, as
  // its one write cannot tear the record).
  enum class Lock : uint8_t { Had, Held, None };
  // Waits the given milliseconds between two tries of a lock (the window answers meanwhile).
  using LockWait = std::function<void(uint32_t milliseconds)>;

  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the file; ReadWrite creates it, empty, when it is missing (created() then says so).
  bool Open(const std::string& path, Mode mode, std::string& error);
  bool created() const { return created_; }
  // Reads up to 8 bytes from offset 0 (a short file: the rest read 0).
  bool Read(RecordBytes& out, std::string& error);
  // Writes the 8 bytes at offset 0 in one write, flushed to the disk; what follows them in
  // the file stays.
  bool Write(const uint8_t (&bytes)[8], std::string& error);
  // An advisory lock of the file for a save, against another copy of the game (or any other
  // program) writing it at the same moment: tried again every few milliseconds, through
  // `wait`, for up to `wait_ms`. On Linux it is both kinds of lock, flock and fcntl's (an
  // open file's own), so that a holder of either kind keeps the save out and sees it.
  Lock TakeLock(uint32_t wait_ms, const LockWait& wait);
  // A file that holds less than a whole record is closed, and removed when its name still
  // names it: a file the game made and could not write (empty, or cut short by a full disk)
  // is not left behind.
  void RemoveIfShort();

 private:
  // The open file: a descriptor, or on Windows a HANDLE; -1 when none (either way).
  intptr_t file_ = -1;
  std::string path_;
  bool created_ = false;
  bool locked_ = false;
};

// The user's own data folder for the game ($XDG_DATA_HOME/zanthor, or
// ~/.local/share/zanthor); empty when it cannot be named.
std::string UserDataFolder();
// Why UserDataFolder() is empty, in words.
const char* NoUserDataFolder();
// Makes the folder and the folders above it; false with the reason when it is not a folder
// at the end.
bool MakeFolders(const std::string& folder, std::string& error);

}  // namespace zanthor
