// How the record file "vorx.dat" is read and saved, in the places the run was given
// (record_place.h decides them).
//
// The record lives in its own place: the program's folder, or the user's data folder for a
// program run from its installation. When that place cannot hold it (the file cannot be
// made or written, or what stands there is a folder, a link or anything but a regular
// file), it moves to the fallback, the user's data folder, and says so in one line; when
// neither can hold it, the game plays on with the record in memory, and says so once.
//
// A record that moved is not lost once its own place can hold it again: the move is noted
// beside the fallback (kMovedNote, one record path a line), and a start whose own place is
// noted there reads both places and keeps the higher high score, with the speed of the
// fallback's copy, which was saved last. The first save that the own place then takes
// holds both, and the note of it goes. A record file the game made empty and could not
// write is removed again, so that no empty file stands in for the moved record.
//
// A save writes the 8 bytes at offset 0 in one write, under an advisory lock, after reading
// the file again: the game decides from what it holds now what to write (two copies of the
// game in one folder keep the higher high score). A lock held elsewhere is waited for a
// little (kLockWaitMs, the window answering meanwhile); when it is still held the file is
// left alone, and the record waits in memory for the next save, which tries at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/record/record_file.h"
#include "platform/system/files.h"

namespace zanthor {

// The note beside the fallback of the records that moved there.
inline constexpr char kMovedNote[] = "moved.txt";
// How long a save waits for a lock that another program holds.
inline constexpr uint32_t kLockWaitMs = 250;

// Where a record may live.
struct RecordPlaces {
  std::string path;              // its own place, FOLDER/vorx.dat (empty: none can be named)
  std::string fallback;          // where it moves when that cannot hold it (empty: nowhere)
  std::string user_data_folder;  // made when the record goes into it (empty: none)
};

class RecordStore {
 public:
  // Given what a file holds, changes the 8 bytes about to be written (or kept).
  using Merge = void (*)(const RecordBytes& other, uint8_t (&into)[8]);

  void KeepAt(RecordPlaces places);
  const RecordPlaces& Places() const { return places_; }
  // How a save waits between two tries of a lock held elsewhere (a plain sleep unless set).
  void SetLockWait(RecordFile::LockWait wait) { lock_wait_ = std::move(wait); }

  // Where the record is kept now (its own place before the first load).
  const std::string& Path() const { return path_; }

  // Reads the record, making the file, empty, when it is missing; `merge` brings in what
  // the other place holds when both are read. False when no place can hold it (`out` then
  // has what could still be read of it).
  bool Load(RecordBytes& out, Merge merge);
  // Saves the record; false when it could not be written.
  bool Save(uint8_t (&bytes)[8], Merge merge);
  // After the run: true, with the reason, when its last save found the file locked by
  // another program all the while, and so left the record unsaved.
  bool Unsaved(std::string& why) const;

 private:
  enum class Outcome : uint8_t { Saved, Locked, Failed };
  Outcome SaveAt(const std::string& path, uint8_t (&bytes)[8], Merge merge, std::string& error);
  bool MakeFolderOf(const std::string& path, std::string& error) const;
  std::string NotePath() const;
  bool Noted(const std::string& record) const;
  void Note(const std::string& record, bool moved);
  void SayMoved(const std::string& from, const std::string& why);
  void SayUnkept(const std::string& why);
  std::string Nowhere() const;

  RecordPlaces places_;
  std::string path_;
  std::string made_empty_;  // the file this run made and has not written yet
  bool own_noted_ = false;  // the own place is in the fallback's note
  bool warned_ = false;     // "cannot be kept" is said once
  bool said_locked_ = false;
  std::string unsaved_;  // the lock that kept the last save out (empty: none did)
  RecordFile::LockWait lock_wait_;
};

}  // namespace zanthor
