// What a system needs, beyond the record file's own flushed write, for a saved record to
// outlive the program: nothing on Linux and Windows, where that write reached the disk
// (record_storage_posix.cpp); in the browser the record's folder is a copy in memory of the
// page's IndexedDB storage, written back at once (record_storage_web.cpp).
#pragma once

#include <string>

namespace zanthor {

// Called after the record was written to the file `path`.
void KeepSavedRecord(const std::string& path);

}  // namespace zanthor
