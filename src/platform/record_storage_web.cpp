#include <emscripten.h>

#include "platform/record_storage.h"

namespace zanthor {

// The page (packaging/web/page.js) writes the persistent folders back to IndexedDB, one
// write-back after another; a program without such a page (Node.js, whose files are the
// machine's own) has nothing to do.
EM_JS(void, zanthor_keep_saved_record, (const char* path), {
  if (Module["zanthorPersist"]) Module["zanthorPersist"](UTF8ToString(path));
});

void KeepSavedRecord(const std::string& path) {
  zanthor_keep_saved_record(path.c_str());
}

}  // namespace zanthor
