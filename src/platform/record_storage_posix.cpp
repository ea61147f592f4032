#include "platform/record_storage.h"

namespace zanthor {

void KeepSavedRecord(const std::string& /*path*/) {}

}  // namespace zanthor
