/*
 * Runs the work on threads: async for awaited results, detached for RunBeside.
 */
#include <thread>

#include "platform/sdl/side_work.h"

namespace zanthor {

std::launch SideWorkLaunch() {
  return std::launch::async;
}

void RunBeside(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

}  // namespace zanthor
