#include <emscripten.h>

#include "platform/record/record_storage.h"

namespace zanthor {
namespace {

// How long a save waits for another tab's save to let the storage go, in ms.
constexpr int kHoldWaitMs = 1000;

// (JavaScript: not for clang-format.)
// clang-format off

// 1 when the file lies in the page's IndexedDB storage (IDBFS, mounted at /persist by
// packaging/web/web_pre.js); Node.js's program has no such storage.
EM_JS(int, zanthor_record_storage_shared, (const char* path), {
  if (typeof IDBFS == "undefined") return 0;
  try {
    return FS.lookupPath(UTF8ToString(path), {parent: true}).node.mount.type === IDBFS ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

// Holds the storage across the page's tabs with the browser's Web Locks, where it has them (a
// page served from this machine or over HTTPS), waiting wait_ms at most for another tab's
// hold; then writes the record's entry as IndexedDB holds it now into the file in memory.
// 1 when the hold was had: it lasts until zanthor_record_storage_let_go(). The program sleeps
// meanwhile (ASYNCIFY). What cannot be read again leaves the file as this tab has it.
EM_ASYNC_JS(int, zanthor_record_storage_hold, (const char* path_in, int wait_ms), {
  const path = UTF8ToString(path_in);
  let held = false;
  if (typeof navigator == "object" && navigator.locks) {
    held = await new Promise((resolve) => {
      const giveUp = new AbortController();
      const timer = setTimeout(() => giveUp.abort(), wait_ms);
      navigator.locks.request("zanthor-record", {signal: giveUp.signal}, () => {
        clearTimeout(timer);
        resolve(true);
        return new Promise((letGo) => { Module["zanthorRecordLetGo"] = letGo; });
      }).catch(() => resolve(false));
    });
  }
  await new Promise((done) => {
    try {
      const mount = FS.lookupPath(path, {parent: true}).node.mount;
      IDBFS.getDB(mount.mountpoint, (error, db) => {
        if (error) return done();
        try {
          const request = db.transaction([IDBFS.DB_STORE_NAME], "readonly")
                              .objectStore(IDBFS.DB_STORE_NAME).get(path);
          request.onsuccess = () => {
            const entry = request.result;
            if (entry && FS.isFile(entry.mode)) IDBFS.storeLocalEntry(path, entry, () => {});
            done();
          };
          request.onerror = (event) => {
            event.preventDefault();
            done();
          };
        } catch (e) {
          done();
        }
      });
    } catch (e) {
      done();
    }
  });
  return held ? 1 : 0;
});

EM_JS(void, zanthor_record_storage_let_go, (), {
  const letGo = Module["zanthorRecordLetGo"];
  Module["zanthorRecordLetGo"] = null;
  if (letGo) letGo();
});

// clang-format on

}  // namespace

RecordStorageHold::RecordStorageHold(const std::string& path) {
  if (zanthor_record_storage_shared(path.c_str()) == 0) return;
  held_ = zanthor_record_storage_hold(path.c_str(), kHoldWaitMs) != 0;
}

RecordStorageHold::~RecordStorageHold() {
  if (held_) zanthor_record_storage_let_go();
}

}  // namespace zanthor
