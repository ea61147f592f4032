#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/system/program_folder.h"

namespace zanthor {

// The program's folder is where its files are: in Node.js the folder of the script, on the
// machine's disk; a page has no such folder ("/", where nothing is).
EM_JS(char*, zanthor_program_folder, (), {
  var folder = "/";
  if (typeof process == "object" && typeof __dirname == "string") folder = __dirname;
  return allocateUTF8(folder);
});

std::string ExecutableFolder() {
  std::unique_ptr<char, decltype(&std::free)> folder(zanthor_program_folder(), &std::free);
  return folder ? folder.get() : ".";
}

std::vector<std::string> InstalledDataFolders(const std::string& /*executable_folder*/) {
  // The page's pictures, sounds, tune and fonts come in its package (zanthor.data), under
  // this folder; the page is an installed game, whose record lives in the user's data folder
  // (the page's persistent storage).
  return {"/zanthor"};
}

}  // namespace zanthor
