// Where the record file "vorx.dat" lives, and how it is read and saved: the one home of
// that policy.
//
// The record lives in the program's folder, or in the user's data folder for a program run
// from its installation. When that place cannot hold it (the file cannot be made or
// written, or what stands there is a folder, a link or anything but a regular file), it
// moves to the user's data folder, and says so in one line; when neither can hold it, the
// game plays on with the record in memory, and says so once.
//
// A save writes the 8 bytes at offset 0 in one write, under an advisory lock, after reading
// the file again: the game decides from what it holds now what to write (two copies of the
// game in one folder keep the higher high score).
#pragma once

#include <string>

#include "platform/record/record_file.h"
#include "platform/system/files.h"

namespace zanthor {

class RecordStore {
 public:
  // Given what the file holds now, changes the 8 bytes about to be written.
  using Merge = void (*)(const RecordBytes& on_disk, uint8_t (&to_write)[8]);

  // The record's first place: FOLDER/vorx.dat, or the user's data folder.
  void KeepIn(std::string folder) { path_ = folder + kPathSeparator + "vorx.dat"; }
  void KeepInUserDataFolder() { in_user_data_ = true; }

  // Where the record is kept now (empty before the first load).
  const std::string& Path() const { return path_; }

  // Reads the record, making the file, empty, when it is missing; false when no place can
  // hold it (`out` then has what could still be read of it).
  bool Load(RecordBytes& out);
  // Saves the record; false when no place can hold it.
  bool Save(uint8_t (&bytes)[8], Merge merge);

 private:
  std::string UserDataPath() const;
  bool SaveAt(const std::string& path, uint8_t (&bytes)[8], Merge merge, std::string& error);
  void SayMoved(const std::string& from, const std::string& why);
  void SayUnkept(const std::string& why);

  std::string path_;
  bool in_user_data_ = false;
  bool warned_ = false;  // "cannot be kept" is said once
};

}  // namespace zanthor
