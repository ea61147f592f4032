#include "platform/sdl/side_work.h"

namespace zanthor {

// The page has one thread: the work runs when its result is asked for.
std::launch SideWorkLaunch() {
  return std::launch::deferred;
}

void RunBeside(std::function<void()> work) {
  work();
}

}  // namespace zanthor
