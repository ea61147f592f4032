#include <signal.h>
#include <unistd.h>
#if defined(__linux__)
#include <pthread.h>
#include <sys/prctl.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/end_request.h"

namespace zanthor {
namespace {

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kLostDisplay = -1;  // the cause when no signal is

volatile sig_atomic_t g_cause = 0;    // the first ending signal, kLostDisplay, or 0
volatile sig_atomic_t g_at_once = 0;  // a run-time error is shown: end at once
volatile sig_atomic_t g_parent = 0;   // the game's process, for the children it makes

const char* SignalName(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

// Ends the process as the signal does by itself. Ctrl+\'s own ending would write a core
// file of a program that ended in good order: it ends with the shell's status for it.
[[noreturn]] void EndAsTheSignalWould(int signal) {
  if (signal != SIGQUIT) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
    raise(signal);
  }
  _exit(128 + signal);
}

void OnEndingSignal(int signal) {
  // Only what is safe in a signal handler: flags, _exit, raise.
  if (g_at_once) _exit(1);
  if (g_cause != 0) EndAsTheSignalWould(signal);  // asked twice: at once
  g_cause = signal;
}

#if defined(__linux__)
// In a child made while a run-time error is shown (the message box's: SDL shows it from a
// process of its own): it ends with the game, whatever ends the game.
void InChildOfTheGame() {
  if (!g_at_once) return;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != g_parent) _exit(1);  // the game ended already
}
#endif

}  // namespace

void CatchEndingSignals() {
  g_parent = getpid();
#if defined(__linux__)
  static bool registered = false;
  if (!registered) pthread_atfork(nullptr, nullptr, InChildOfTheGame);
  registered = true;
#endif
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  // A write to a slow pipe goes on where the signal found it: the trace stays whole.
  action.sa_flags = SA_RESTART;
  for (int signal : kEndingSignals) sigaction(signal, &action, nullptr);
}

bool EndAsked() {
  return g_cause != 0;
}

void AskEndForLostDisplay() {
  if (g_cause == 0) g_cause = kLostDisplay;
}

void EndAtOnceOnSignal() {
  g_at_once = 1;
  if (g_cause > 0) _exit(1);  // it came already
}

void EndAsAsked() {
  const int cause = g_cause;
  if (cause == 0) return;
  std::fflush(nullptr);
  if (cause == kLostDisplay) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "zanthor: the display%s%s went away; saved as on Esc\n",
                 display && *display ? " " : "", display ? display : "");
    _exit(1);
  }
  std::fprintf(stderr, "zanthor: ended by %s; saved as on Esc\n", SignalName(cause));
  EndAsTheSignalWould(cause);
}

}  // namespace zanthor
