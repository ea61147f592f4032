// Draws the menu icon at each size the desktop asks for: the ship art drawn at that size
// (never a scaled bitmap), written as PNGs whose background is transparent, or as one
// Windows icon file holding every size.
//
//   gen_icons FOLDER SIZE...        writes FOLDER/zanthor-SIZE.png for each SIZE
//   gen_icons --maskable FOLDER SIZE...
//                                   writes FOLDER/zanthor-maskable-SIZE.png: the ship on
//                                   black to the edges, inside the middle circle that a
//                                   phone's launcher keeps of it whatever shape it cuts (the
//                                   installed page's icon)
//   gen_icons --ico FILE SIZE...    writes the icon file FILE with each SIZE in it
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/png.h"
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

// The launcher keeps at least the circle of 80% of the side around the middle: the ship's
// square (its drawing reaches into its corners but little) is drawn in 56% of it.
bool WriteMaskableIcon(const std::string& path, int size) {
  const int inner = size * 56 / 100;
  const art::Image ship = art::DrawShipIcon(inner);
  zanthor::Surface icon;
  icon.Resize(size, size);
  const int at = (size - inner) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int sx = x - at, sy = y - at;
      const bool on = sx >= 0 && sy >= 0 && sx < inner && sy < inner && ship.On(sx, sy);
      icon.Row(y)[x] = on ? ship.At(sx, sy) & 0xFFFFFF : 0;
    }
  }
  const std::string png = zanthor::EncodePng(icon);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && written;
}

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One image of an icon file as Windows has always read them: a BITMAPINFOHEADER, the
// pixels bottom-up in 32-bit BGRA (alpha 0 where the ship is not), then the 1-bit mask that
// marks the transparent pixels for the oldest readers.
std::string IconImage(int size) {
  const art::Image ship = art::DrawShipIcon(size);
  const uint32_t side = static_cast<uint32_t>(size);
  const uint32_t mask_row = (side + 31) / 32 * 4;
  std::string out;
  Put32(out, 40);        // the header's size
  Put32(out, side);      // width
  Put32(out, side * 2);  // height: the pixels and the mask
  Put16(out, 1);         // planes
  Put16(out, 32);        // bits a pixel
  Put32(out, 0);         // no compression
  Put32(out, side * side * 4 + mask_row * side);
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution, palette
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const bool on = ship.On(x, y);
      const uint32_t rgb = on ? ship.At(x, y) & 0xFFFFFF : 0;
      Put32(out, rgb | (on ? 0xFF000000u : 0));
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::string row(mask_row, '\0');
    for (int x = 0; x < size; ++x) {
      if (!ship.On(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

// An icon file: its directory, one entry a size (256 is written 0), then the images.
bool WriteIconFile(const std::string& path, const std::vector<int>& sizes) {
  std::string head, images;
  Put16(head, 0);
  Put16(head, 1);  // an icon
  Put16(head, static_cast<uint32_t>(sizes.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(sizes.size());
  for (const int size : sizes) {
    const std::string image = IconImage(size);
    head += static_cast<char>(size >= 256 ? 0 : size);
    head += static_cast<char>(size >= 256 ? 0 : size);
    head += '\0';  // no palette
    head += '\0';
    Put16(head, 1);   // planes
    Put16(head, 32);  // bits a pixel
    Put32(head, static_cast<uint32_t>(image.size()));
    Put32(head, offset);
    offset += static_cast<uint32_t>(image.size());
    images += image;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string all = head + images;
  const bool written = std::fwrite(all.data(), 1, all.size(), f) == all.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ico = argc > 1 && std::string_view(argv[1]) == "--ico";
  const bool maskable = argc > 1 && std::string_view(argv[1]) == "--maskable";
  const int first = ico || maskable ? 3 : 2;
  if (argc <= first) {
    std::fprintf(stderr,
                 "usage: gen_icons [--maskable] FOLDER SIZE... | gen_icons --ico FILE SIZE...\n");
    return 2;
  }
  std::vector<int> sizes;
  for (int i = first; i < argc; ++i) {
    const std::string_view text = argv[i];
    int size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc() || end != text.data() + text.size() || size < 16 ||
        size > (ico ? 256 : 512)) {
      std::fprintf(stderr, "gen_icons: a size from 16 to %d, not \"%s\"\n", ico ? 256 : 512,
                   argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  if (ico) {
    if (!WriteIconFile(argv[2], sizes)) {
      std::fprintf(stderr, "gen_icons: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string text = argv[static_cast<size_t>(first) + i];
    const int size = sizes[i];
    const std::string path = std::string(argv[first - 1]) +
                             (maskable ? "/zanthor-maskable-" : "/zanthor-") + text + ".png";
    if (!(maskable ? WriteMaskableIcon(path, size) : WriteIcon(path, size))) {
      std::fprintf(stderr, "gen_icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
