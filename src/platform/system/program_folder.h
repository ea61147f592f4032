// Where the running program is, and where an installed one finds its data: each system
// answers its own way (program_folder_posix.cpp, program_folder_windows.cpp). Names are
// UTF-8.
#pragma once

#include <string>
#include <vector>

namespace zanthor {

// The folder that holds the running executable ("." when it cannot be told).
std::string ExecutableFolder();

// The folders, in order, that may hold an installed program's pictures, sounds and tune
// when its own folder does not: on Linux ../share/zanthor beside it and the installation's
// share folder; none on Windows, where they always lie beside zanthor.exe.
std::vector<std::string> InstalledDataFolders(const std::string& executable_folder);

}  // namespace zanthor
