#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/system/end_request.h"

namespace zanthor {
namespace {

// The console's events that end a program: Ctrl+C, Ctrl+Break, and the console closed, the
// user logging off or the system shutting down (which give the program a few seconds).
constexpr DWORD kNone = 0xFFFFFFFF;
constexpr DWORD kLostDisplay = 0xFFFFFFFE;
std::atomic<DWORD> g_cause{kNone};
std::atomic<bool> g_at_once{false};
HANDLE g_ended = nullptr;  // set once everything is kept

const char* EventName(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "Ctrl+C";
    case CTRL_BREAK_EVENT:
      return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
      return "the console's closing";
    case CTRL_LOGOFF_EVENT:
      return "the user's logging off";
    case CTRL_SHUTDOWN_EVENT:
      return "the system's shutting down";
    default:
      return "the console";
  }
}

// Runs on a thread of its own, which the system makes for it.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (g_at_once.load()) TerminateProcess(GetCurrentProcess(), 1);
  DWORD none = kNone;
  if (!g_cause.compare_exchange_strong(none, event)) {
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);  // asked twice: at once
  }
  // The console's closing, a logoff and a shutdown end the process when this returns: the
  // game is given the few seconds the system allows to save and end first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (g_ended) WaitForSingleObject(g_ended, 4000);
  }
  return TRUE;
}

}  // namespace

void CatchEndingSignals() {
  if (!g_ended) g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool EndAsked() {
  return g_cause.load() != kNone;
}

void AskEndForLostDisplay() {
  DWORD none = kNone;
  g_cause.compare_exchange_strong(none, kLostDisplay);
}

void EndAtOnceOnSignal() {
  g_at_once.store(true);
  const DWORD cause = g_cause.load();
  if (cause != kNone && cause != kLostDisplay) TerminateProcess(GetCurrentProcess(), 1);
}

void EndAsAsked() {
  const DWORD cause = g_cause.load();
  if (cause == kNone) return;
  std::fprintf(stderr, "zanthor: ended by %s; saved as on Esc\n",
               cause == kLostDisplay ? "the display going away" : EventName(cause));
  std::fflush(nullptr);
  if (g_ended) SetEvent(g_ended);
  TerminateProcess(GetCurrentProcess(),
                   cause == kLostDisplay ? 1 : static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  ExitProcess(1);  // not reached
}

}  // namespace zanthor
