// In the browser and in Node.js the game's fonts are the files that come with it, in the
// folder "fonts" among its other files: in Node.js beside the script, on the machine's disk;
// in the page in its package (zanthor.data), with the pictures under /zanthor.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl/text/sdl_text.h"

namespace zanthor {
namespace {

EM_JS(char*, zanthor_font_folder, (), {
  var folder = "/zanthor/fonts/";
  if (typeof process == "object" && typeof __dirname == "string") {
    folder = __dirname + "/fonts/";
  }
  return allocateUTF8(folder);
});

}  // namespace

bool FindFontFace(FontId font, FontFace& face, std::string& error) {
  static const std::string folder = [] {
    std::unique_ptr<char, decltype(&std::free)> name(zanthor_font_folder(), &std::free);
    return std::string(name ? name.get() : "fonts/");
  }();
  return FindFontFaceIn(folder, font, face, error);
}

}  // namespace zanthor
