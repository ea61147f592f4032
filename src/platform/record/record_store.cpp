#include "platform/record/record_store.h"

#include <cstdio>

#include "platform/record/record_storage.h"

namespace zanthor {

std::string RecordStore::UserDataPath() const {
  const std::string folder = UserDataFolder();
  return folder.empty() ? std::string() : folder + kPathSeparator + "vorx.dat";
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

bool RecordStore::Load(RecordBytes& out) {
  out = RecordBytes{};
  std::string error = "no user data folder";
  if (in_user_data_ || path_.empty()) {
    path_ = UserDataPath();
    if (!path_.empty()) MakeFolders(UserDataFolder(), error);
  }
  RecordFile file;
  if (!path_.empty() && file.Open(path_, RecordFile::Mode::ReadWrite, error) &&
      file.Read(out, error)) {
    return true;
  }
  const std::string first = path_;
  const std::string first_error = path_.empty() ? "no user data folder" : error;
  // A record that can still be read is where a fresh one in the user's data folder starts.
  RecordBytes old;
  RecordFile read_only;
  std::string ignored;
  const bool readable = !first.empty() &&
                        read_only.Open(first, RecordFile::Mode::ReadOnly, ignored) &&
                        read_only.Read(old, ignored);
  const std::string fallback = UserDataPath();
  std::string fallback_error = "no user data folder";
  if (fallback != first && !fallback.empty() && MakeFolders(UserDataFolder(), fallback_error)) {
    RecordFile moved;
    if (moved.Open(fallback, RecordFile::Mode::ReadWrite, fallback_error) &&
        moved.Read(out, fallback_error)) {
      if (out.length == 0 && readable) out = old;
      path_ = fallback;
      SayMoved(first, first_error);
      return true;
    }
  }
  if (readable) out = old;
  SayUnkept(first + ": " + first_error +
            (fallback == first ? std::string() : "; " + fallback + ": " + fallback_error));
  return false;
}

bool RecordStore::SaveAt(const std::string& path, uint8_t (&bytes)[8], Merge merge,
                         std::string& error) {
  if (path.empty()) return false;
  // Where the file only copies a storage that others write too (the page's, shared by its
  // tabs), that storage is held for the save and the file read in from it again first.
  const RecordStorageHold storage(path);
  RecordFile file;
  if (!file.Open(path, RecordFile::Mode::ReadWrite, error)) return false;
  file.Lock();
  RecordBytes now;
  if (merge && file.Read(now, error)) merge(now, bytes);
  return file.Write(bytes, error);
}

bool RecordStore::Save(uint8_t (&bytes)[8], Merge merge) {
  std::string error = "no user data folder";
  if (path_.empty()) {
    path_ = UserDataPath();
    if (!path_.empty()) MakeFolders(UserDataFolder(), error);
  }
  if (SaveAt(path_, bytes, merge, error)) return true;
  // The place stopped taking it: the user's data folder takes it from now on.
  const std::string first = path_;
  const std::string fallback = UserDataPath();
  std::string fallback_error = "no user data folder";
  if (fallback != first && !fallback.empty() && MakeFolders(UserDataFolder(), fallback_error) &&
      SaveAt(fallback, bytes, merge, fallback_error)) {
    path_ = fallback;
    SayMoved(first, error);
    return true;
  }
  SayUnkept(first + ": " + error +
            (fallback == first ? std::string() : "; " + fallback + ": " + fallback_error));
  return false;
}

}  // namespace zanthor
