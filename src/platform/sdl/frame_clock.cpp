#include "platform/sdl/frame_clock.h"

#if defined(__linux__)
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace zanthor {

uint64_t MonotonicNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * kNanosPerSecond + static_cast<uint64_t>(t.tv_nsec);
}

void SleepUntil(uint64_t due) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(due / kNanosPerSecond);
  t.tv_nsec = static_cast<long>(due % kNanosPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

void TightenTimerSlack() {
  // Not up to 50 microseconds late, as the system would allow itself.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace zanthor
#else
#include <SDL.h>

namespace zanthor {

uint64_t MonotonicNow() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t now = SDL_GetPerformanceCounter();
  return now / frequency * kNanosPerSecond + now % frequency * kNanosPerSecond / frequency;
}

void SleepUntil(uint64_t due) {
  // Whole milliseconds through SDL (in the browser this yields to the page); the rest of
  // the last one is not slept. SDL cannot sleep less than a millisecond, and in the browser
  // a sleep of 0 is a timer of the page's, which the browser delays by 4 ms or more.
  for (uint64_t now = MonotonicNow(); now + kNanosPerMs <= due; now = MonotonicNow()) {
    SDL_Delay(static_cast<Uint32>((due - now) / kNanosPerMs));
  }
}

void TightenTimerSlack() {}

}  // namespace zanthor
#endif
