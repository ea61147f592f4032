/*
 * Tells whether an OpenGL renderer's name is a software one, whether the machine may have a
 * graphics device, and whether a driver setting asks for software. Names are compared in lower
 * case, so capitals make no difference.
 */
#include "platform/sdl/window/drawing_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>

namespace zanthor {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool IsSoftwareGl(std::string_view gl_renderer) {
  // Mesa's rasterisers by their names (also behind zink), its old "Software Rasterizer",
  // and the ones other systems fall back to.
  static constexpr std::array<std::string_view, 6> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer", "gdi generic"};
  const std::string name = Lower(gl_renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&name](std::string_view s) { return name.find(s) != std::string::npos; });
}

bool MayHaveGraphicsDevice(const char* dev_folder) {
#ifdef __linux__
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(fs::path(dev_folder) / "nvidia0", ec)) return true;
  // Errors go to ec and are not thrown: a "dri" folder that is missing or cannot be read ends the
  // loop, and the answer is no.
  for (fs::directory_iterator it(fs::path(dev_folder) / "dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Searching back from position 0 matches only at the start: "card0" and "renderD128" count,
    // "by-path" does not.
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return false;
#else
  (void)dev_folder;
  // Without Linux's device folder to look in, a device is never ruled out.
  return true;
#endif
}

bool AsksForSoftware(std::string_view render_driver) { return Lower(render_driver) == "software"; }

}  // namespace zanthor
