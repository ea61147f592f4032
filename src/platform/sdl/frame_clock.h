// The window's one clock: nanoseconds on the system's monotonic clock, and sleeps to a
// moment of it. An absolute deadline neither drifts by the time it takes to get to the
// sleep nor oversleeps on a late wake-up's account.
#pragma once

#include <cstdint>

namespace zanthor {

constexpr uint64_t kNanosPerMs = 1000000;
constexpr uint64_t kNanosPerSecond = 1000 * kNanosPerMs;

uint64_t MonotonicNow();
// Sleeps until MonotonicNow() reads `due` (at once when it already has).
void SleepUntil(uint64_t due);
// Asks the system to wake sleeps when asked, not a little later to gather wake-ups.
void TightenTimerSlack();

}  // namespace zanthor
