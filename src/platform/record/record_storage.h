// The storage behind the record file, where the file is only a copy of it: in the page, the
// record file lives in the page's memory and is written back to the browser's storage
// (IndexedDB), which every tab of the page shares. A save holds that storage for itself and
// reads the record in from it again before the record store reads the file, so that it
// merges with what another tab saved meanwhile, as two copies of the game on the desktop do
// through the file itself. Where the file is the storage (the desktop, Node.js), there is
// nothing to do.
#pragma once

#include <string>

namespace zanthor {

class RecordStorageHold {
 public:
  // Holds the storage of the record file at the path (another tab's save is waited for a
  // second at most; the save then goes on without the hold) and reads the file in from it.
  explicit RecordStorageHold(const std::string& path);
  // Lets the storage go: the save is over.
  ~RecordStorageHold();
  RecordStorageHold(const RecordStorageHold&) = delete;
  RecordStorageHold& operator=(const RecordStorageHold&) = delete;

 private:
  bool held_ = false;
};

}  // namespace zanthor
