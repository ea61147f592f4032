// Work done beside the frame loop, so that a frame never waits for it: opening the fonts at
// start-up, deflating a screenshot. Where the system has threads it runs on one of its own
// (side_work_posix.cpp, also Windows'); in the browser, which gives the game no threads, at
// once or when its result is first wanted (side_work_web.cpp).
#pragma once

#include <functional>
#include <future>

namespace zanthor {

// How std::async is to run work whose result the frame loop takes later.
std::launch SideWorkLaunch();

// Runs `work`, which nobody waits for.
void RunBeside(std::function<void()> work);

}  // namespace zanthor
