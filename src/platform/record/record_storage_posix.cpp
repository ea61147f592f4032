#include "platform/record/record_storage.h"

namespace zanthor {

// The record file is the storage itself (Linux, Windows, Node.js): the record file's own lock
// and its reading again are the save's.
RecordStorageHold::RecordStorageHold(const std::string& /*path*/) {}

RecordStorageHold::~RecordStorageHold() {}

}  // namespace zanthor
