#include "platform/sdl/sdl_platform.h"

#include <cstdio>

namespace zanthor {

int RunWindow(const Options&) {
  std::fprintf(stderr, "zanthor: the window is not built yet; use --headless\n");
  return 1;
}

}  // namespace zanthor
