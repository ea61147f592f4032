#include <unistd.h>

#include "platform/system/files.h"
#include "platform/system/program_folder.h"

namespace zanthor {

std::string ExecutableFolder() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> InstalledDataFolders(const std::string& executable_folder) {
  // An installed program: bin/zanthor with its data in share/zanthor, named as it is.
  std::vector<std::string> folders{AbsolutePath(executable_folder + "/../share/zanthor")};
#ifdef ZANTHOR_INSTALLED_DATA_DIR  // the build that installs tells where
  folders.emplace_back(ZANTHOR_INSTALLED_DATA_DIR);
#endif
  return folders;
}

}  // namespace zanthor
