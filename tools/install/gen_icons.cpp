// Draws the menu icon at each size the desktop asks for: the ship art drawn at that size
// (never a scaled bitmap), written as PNGs whose background is transparent.
//
//   gen_icons FOLDER SIZE...     writes FOLDER/zanthor-SIZE.png for each SIZE
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/png.h"
#include "sprites.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;  // stands for the transparent pixels

bool WriteIcon(const std::string& path, int size) {
  const art::Image ship = art::DrawShipIcon(size);
  zanthor::Surface icon;
  icon.Resize(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) icon.Row(y)[x] = ship.On(x, y) ? ship.At(x, y) : kKey;
  }
  const std::string png = zanthor::EncodePngKeyed(icon, kKey);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gen_icons FOLDER SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string_view text = argv[i];
    int size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc() || end != text.data() + text.size() || size < 16 || size > 512) {
      std::fprintf(stderr, "gen_icons: a size from 16 to 512, not \"%s\"\n", argv[i]);
      return 2;
    }
    const std::string path = std::string(argv[1]) + "/zanthor-" + std::string(text) + ".png";
    if (!WriteIcon(path, size)) {
      std::fprintf(stderr, "gen_icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
