// What the program sets up first, before it reads its arguments or writes a line, and how
// it ends at once: each system its own way (process_start_posix.cpp,
// process_start_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace zanthor {

// Linux: nothing to do. Windows: a program of the window subsystem has no console; started
// from one, its messages go to that console (where nothing was redirected), and standard
// input, output and error carry bytes as they are (no "\r\n" for "\n"), so that a trace,
// the tables and the messages come out byte for byte as on Linux.
void PrepareStandardStreams();

// The program's arguments in UTF-8 (Windows hands main() them in the machine's code page,
// which cannot spell every file name; its own wide command line can).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Ends the process at once with the status, running nothing more of it or of its
// libraries (what must be kept is kept and flushed by then): Linux's _Exit; on Windows the
// process is terminated, since ExitProcess would first run every library's own ending
// (the sound and window drivers' among them), which can wait on threads that are gone.
[[noreturn]] void EndProcessNow(int status);

}  // namespace zanthor
