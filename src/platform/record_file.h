// The operating system's side of the record file: open it for reading and writing
// (creating it empty when missing), read its first bytes, and write 8 bytes at offset 0
// in one write, flushed to the disk, never truncating what follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zanthor {

struct RecordBytes {
  uint8_t bytes[8] = {};
  size_t length = 0;  // how many of them the file had
};

// Opens (creating when missing) and reads up to 8 bytes from offset 0.
bool ReadRecordFile(const std::string& path, RecordBytes& out, std::string& error);
// Reads without opening for writing (for a file that can only be read).
bool ReadRecordFileReadOnly(const std::string& path, RecordBytes& out, std::string& error);
// Writes the 8 bytes at offset 0, creating the file when missing.
bool WriteRecordFile(const std::string& path, const uint8_t (&bytes)[8], std::string& error);

// The user's own data folder for the game: $XDG_DATA_HOME/zanthor, or
// ~/.local/share/zanthor; empty when neither can be named. Created on demand.
std::string UserDataFolder();
bool MakeFolders(const std::string& folder, std::string& error);

}  // namespace zanthor
