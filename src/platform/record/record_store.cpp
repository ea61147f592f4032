#include "platform/record/record_store.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/record/record_storage.h"

namespace zanthor {
namespace {

constexpr size_t kMaxNoteBytes = 64 * 1024;

void SleepFor(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

void RecordStore::KeepAt(RecordPlaces places) {
  places_ = std::move(places);
  if (places_.fallback == places_.path) places_.fallback.clear();
  path_ = places_.path;
  made_empty_.clear();
  own_noted_ = false;
  unsaved_.clear();
}

bool RecordStore::MakeFolderOf(const std::string& path, std::string& error) const {
  // Only the user's data folder is made: a program's folder is there, or so much else is
  // missing that the game cannot start.
  const std::string& folder = places_.user_data_folder;
  if (folder.empty() || path.size() <= folder.size() ||
      path.compare(0, folder.size(), folder) != 0) {
    return true;
  }
  return MakeFolders(folder, error);
}

std::string RecordStore::NotePath() const {
  return places_.user_data_folder + kPathSeparator + kMovedNote;
}

bool RecordStore::Noted(const std::string& record) const {
  std::string text, error;
  if (places_.user_data_folder.empty() || !ReadWholeFile(NotePath(), kMaxNoteBytes, text, error)) {
    return false;
  }
  const std::string key = AbsolutePath(record);
  for (const std::string& line : LinesOf(text)) {
    if (line == key) return true;
  }
  return false;
}

void RecordStore::Note(const std::string& record, bool moved) {
  const std::string key = AbsolutePath(record);
  if (places_.user_data_folder.empty() || key.empty() || key.find('\n') != std::string::npos) {
    return;  // a name that cannot be a line of the note: its record is not read back
  }
  std::string text, error;
  if (!ReadWholeFile(NotePath(), kMaxNoteBytes, text, error)) text.clear();
  std::string kept;
  bool was_noted = false;
  for (const std::string& line : LinesOf(text)) {
    if (line == key) {
      was_noted = true;
    } else {
      kept += line + '\n';
    }
  }
  if (moved == was_noted) return;
  if (moved) kept += key + '\n';
  // The note helps a later start find the record; the record itself is safe without it.
  if (kept.empty()) {
    RemoveRegularFile(NotePath());
  } else {
    ReplaceFileContents(NotePath(), kept, error);
  }
}

std::string RecordStore::Nowhere() const {
  return places_.user_data_folder.empty() ? std::string("; ") + NoUserDataFolder() : std::string();
}

void RecordStore::SayMoved(const std::string& from, const std::string& why) {
  std::fprintf(stderr, "zanthor: the record cannot be kept in %s (%s); it is kept in %s\n",
               from.c_str(), why.c_str(), path_.c_str());
}

void RecordStore::SayUnkept(const std::string& why) {
  if (warned_) return;
  warned_ = true;
  std::fprintf(stderr, "zanthor: the record file cannot be kept (%s); playing on without it\n",
               why.c_str());
}

bool RecordStore::Load(RecordBytes& out, Merge merge) {
  out = RecordBytes{};
  path_ = places_.path;
  made_empty_.clear();
  own_noted_ = false;
  if (path_.empty()) {
    SayUnkept(NoUserDataFolder());
    return false;
  }
  // Its own place first, as a file the saves can write.
  RecordBytes own;
  std::string error;
  RecordFile file;
  const bool writable = MakeFolderOf(path_, error) &&
                        file.Open(path_, RecordFile::Mode::ReadWrite, error) &&
                        file.Read(own, error);
  bool readable = writable;
  if (writable) {
    if (file.created()) made_empty_ = path_;
  } else {
    // What can still be read of it comes along to where it goes.
    RecordFile read_only;
    std::string ignored;
    readable =
        read_only.Open(path_, RecordFile::Mode::ReadOnly, ignored) && read_only.Read(own, ignored);
  }
  // The fallback's copy: where the record goes now, or where it went before.
  RecordBytes moved;
  if (!writable) {
    const std::string first = path_;
    std::string fallback_error;
    RecordFile there;
    if (places_.fallback.empty() || !MakeFolderOf(places_.fallback, fallback_error) ||
        !there.Open(places_.fallback, RecordFile::Mode::ReadWrite, fallback_error) ||
        !there.Read(moved, fallback_error)) {
      if (readable) out = own;
      SayUnkept(
          first + ": " + error +
          (places_.fallback.empty() ? Nowhere() : "; " + places_.fallback + ": " + fallback_error));
      return false;
    }
    path_ = places_.fallback;
    if (there.created()) made_empty_ = path_;
    SayMoved(first, error);
    Note(first, true);
  } else if (!places_.fallback.empty() && Noted(path_)) {
    own_noted_ = true;
    RecordFile there;
    std::string ignored;
    if (!there.Open(places_.fallback, RecordFile::Mode::ReadOnly, ignored) ||
        !there.Read(moved, ignored)) {
      moved = RecordBytes{};
    }
  }
  // Both: the fallback's copy was saved last, and the higher high score of the two stays.
  if (moved.length > 0) {
    out = moved;
    if (readable && own.length > 0 && merge) merge(own, out.bytes);
  } else if (readable) {
    out = own;
  }
  return true;
}

RecordStore::Outcome RecordStore::SaveAt(const std::string& path, uint8_t (&bytes)[8], Merge merge,
                                         std::string& error) {
  // Where the file only copies a storage that others write too (the page's, shared by its
  // tabs), that storage is held for the save and the file read in from it again first.
  const RecordStorageHold storage(path);
  RecordFile file;
  if (!file.Open(path, RecordFile::Mode::ReadWrite, error)) return Outcome::Failed;
  const bool made_here = file.created() || made_empty_ == path;
  // Once a save has waited in vain, the program holding the lock keeps it long: the next
  // saves try once, and so cost the game nothing, until one has it again.
  const uint32_t wait_ms = unsaved_.empty() ? kLockWaitMs : 0;
  if (file.TakeLock(wait_ms, lock_wait_ ? lock_wait_ : SleepFor) == RecordFile::Lock::Held) {
    error = "it is locked by another program";
    return Outcome::Locked;
  }
  RecordBytes now;
  if (merge && file.Read(now, error)) merge(now, bytes);
  if (file.Write(bytes, error)) {
    if (made_empty_ == path) made_empty_.clear();
    return Outcome::Saved;
  }
  // Never a record file of the game's own making left shorter than a record by a save that
  // failed (empty, on a full disk).
  if (made_here) file.RemoveIfShort();
  return Outcome::Failed;
}

bool RecordStore::Save(uint8_t (&bytes)[8], Merge merge) {
  std::string error;
  Outcome outcome = Outcome::Failed;
  if (path_.empty()) {
    error = NoUserDataFolder();
  } else {
    outcome = SaveAt(path_, bytes, merge, error);
  }
  if (outcome == Outcome::Failed && !path_.empty() && !places_.fallback.empty() &&
      path_ != places_.fallback) {
    // The place stopped taking it: the fallback takes it from now on.
    const std::string first = path_;
    std::string fallback_error;
    const Outcome there = MakeFolderOf(places_.fallback, fallback_error)
                              ? SaveAt(places_.fallback, bytes, merge, fallback_error)
                              : Outcome::Failed;
    if (there == Outcome::Failed) {
      SayUnkept(first + ": " + error + "; " + places_.fallback + ": " + fallback_error);
      return false;
    }
    path_ = places_.fallback;
    SayMoved(first, error);
    Note(first, true);
    outcome = there;
    error = fallback_error;
  } else if (outcome == Outcome::Failed) {
    SayUnkept((path_.empty() ? std::string() : path_ + ": ") + error +
              (path_.empty() ? std::string() : Nowhere()));
    return false;
  }
  if (outcome == Outcome::Locked) {
    unsaved_ = path_ + " is locked by another program";
    if (!said_locked_) {
      said_locked_ = true;
      std::fprintf(stderr, "zanthor: the record is not saved yet: %s; the next save tries again\n",
                   unsaved_.c_str());
    }
    return false;
  }
  unsaved_.clear();
  if (own_noted_ && path_ == places_.path) {
    // Its own place holds what both places held: the record is home again.
    Note(path_, false);
    own_noted_ = false;
  }
  return true;
}

bool RecordStore::Unsaved(std::string& why) const {
  if (unsaved_.empty()) return false;
  why = unsaved_;
  return true;
}

}  // namespace zanthor
