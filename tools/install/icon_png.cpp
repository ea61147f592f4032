// Turns the window icon (a bitmap whose magenta is transparent) into the PNG that desktop
// menus show.
#include <cstdio>
#include <string>

#include "platform/bmp.h"
#include "platform/png.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_png ICON.bmp ICON.png\n");
    return 2;
  }
  zanthor::Surface icon;
  std::string error;
  if (!zanthor::LoadBmpFile(argv[1], icon, error)) {
    std::fprintf(stderr, "icon_png: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string png = zanthor::EncodePngKeyed(icon, 0xFF00FF);
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
