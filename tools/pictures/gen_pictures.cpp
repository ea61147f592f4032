// Writes the game's pictures into a folder: the colour and mask tile sheets, the round
// background, the black screen and the window icon.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/bmp.h"

using zanthor::Surface;

namespace {

bool Write(const std::string& path, const Surface& s) {
  std::ofstream out(path, std::ios::binary);
  const std::string data = zanthor::EncodeBmp(s);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_pictures FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  Surface colour, mask, back, black, icon;
  colour.Resize(256, 224);
  mask.Resize(256, 224);
  for (auto& p : colour.pixels) p = 0xFFFFFF;
  for (int tile = 1; tile <= 52; ++tile) {
    const int cx = 32 * (tile % 8), cy = 32 * (tile / 8);
    const uint32_t c = 0x202020u + static_cast<uint32_t>((tile * 2654435761u) & 0x7F7F7Fu);
    for (int y = 4; y < 28; ++y) {
      for (int x = 4; x < 28; ++x) {
        colour.Row(cy + y)[cx + x] = c;
        mask.Row(cy + y)[cx + x] = 0xFFFFFF;
      }
    }
  }
  back.Resize(576, 448);
  for (int y = 0; y < 448; ++y) {
    for (int x = 0; x < 576; ++x) back.Row(y)[x] = static_cast<uint32_t>(((x ^ y) & 16) ? 0x101830 : 0x0C1226);
  }
  black.Resize(576, 448);
  icon.Resize(32, 32);
  for (auto& p : icon.pixels) p = 0x4080FF;
  const bool ok = Write(dir + "/vorx.bmp", colour) && Write(dir + "/vorxm.bmp", mask) &&
                  Write(dir + "/back.bmp", back) && Write(dir + "/black.bmp", black) &&
                  Write(dir + "/zanthor-icon.bmp", icon);
  return ok ? 0 : 1;
}
