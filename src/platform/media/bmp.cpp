/*
 * Turns BMP bytes into a Surface of 0x00RRGGBB pixels and a Surface back into a 24-bit BMP.
 * Decoding checks the header, size, masks, palette and pixel extent in turn, and resizes the
 * output only once all of them hold, so a refused file leaves the caller's picture as it was. The
 * pixel loop then needs no bounds checks of its own. Loading from disk reads the whole file under
 * a size cap and hands it to the same decoder.
 */
#include "platform/media/bmp.h"

#include "platform/system/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zanthor {
namespace {

// No picture the game shows is wider or taller than this.
constexpr int32_t kMaxSide = 16384;
// Nor does any picture hold more pixels: 64 MB as the game keeps them, 4 bytes a pixel,
// whatever the file's own depth (a file of 1 bit a pixel becomes 32 times its size). The
// game's own are under 130,000 pixels.
constexpr uint64_t kMaxPixels = uint64_t{1} << 24;
// No picture of the game comes near this (the background is under 1 MB).
constexpr size_t kMaxFileBytes = size_t{64} << 20;

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// Built byte by byte, little-endian, so the pointer needs no alignment. The top byte is cast first
// because shifting 128 or more left by 24 does not fit a signed int.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// Scales a masked channel to 8 bits.
uint32_t Channel8(uint32_t value, uint32_t mask) {
  // An empty mask has no lowest one, so the search below would never stop properly.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const uint32_t bits = mask >> shift;
  int width = 0;
  while (width < 32 - shift && ((bits >> width) & 1u)) ++width;
  // Only the mask's lowest run of ones counts: a mask with a gap ends at the gap, so a
  // channel never spills into the others.
  const uint32_t run = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  const uint32_t v = ((value & mask) >> shift) & run;
  if (width >= 8) return v >> (width - 8);
  // Repeat the bits to fill 8 (so full-scale stays full-scale).
  uint32_t out = 0;
  // A 5-bit value of 16 (10000) is written twice as 1000010000, which is 528; dropping the 2 extra
  // low bits gives 132. Likewise 31 becomes 255.
  int filled = 0;
  while (filled < 8) {
    out = (out << width) | v;
    filled += width;
  }
  return out >> (filled - 8);
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, Surface& out, std::string& error) {
  // 54 bytes are the 14-byte file header and the 40-byte info header, so every fixed field read
  // below lies inside the data.
  if (size < 54 || data[0] != 'B' || data[1] != 'M') {
    error = "not a bitmap file";
    return false;
  }
  const uint32_t pixel_offset = U32(data + 10);
  const uint32_t header_size = U32(data + 14);
  if (header_size < 40 || uint64_t{14} + header_size > size) {  // no wrap-around
    error = "unsupported bitmap header";
    return false;
  }
  const int32_t width = S32(data + 18);
  const int32_t raw_height = S32(data + 22);
  const uint32_t planes = U16(data + 26);
  const uint32_t bits = U16(data + 28);
  const uint32_t compression = U32(data + 30);
  uint32_t colors_used = U32(data + 46);
  // INT32_MIN is refused because negating it for a top-down picture would overflow.
  if (planes != 1 || width <= 0 || raw_height == 0 || raw_height == INT32_MIN) {
    error = "bad bitmap size";
    return false;
  }
  const bool top_down = raw_height < 0;
  const int32_t height = top_down ? -raw_height : raw_height;
  if (width > kMaxSide || height > kMaxSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
    error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, larger than any the game shows (at most " + std::to_string(kMaxSide) +
            " a side and " + std::to_string(kMaxPixels) + " in all)";
    return false;
  }
  uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  if (bits == 16) {
    masks[0] = 0x7C00u;
    masks[1] = 0x03E0u;
    masks[2] = 0x001Fu;
  }
  if (compression == 3 && (bits == 16 || bits == 32)) {  // BI_BITFIELDS
    // The masks follow the 40-byte header; a V4 or V5 header holds them in that very place.
    const size_t at = 14 + 40;
    if (at + 12 > size) {
      error = "truncated bitmap masks";
      return false;
    }
    for (int i = 0; i < 3; ++i) masks[i] = U32(data + at + 4 * i);
  } else if (compression != 0) {
    error = "compressed bitmaps are not supported";
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    error = "unsupported bits per pixel";
    return false;
  }

  uint32_t palette[256] = {};
  if (bits <= 8) {
    const uint32_t max_colors = 1u << bits;
    // Zero means the full palette for this depth; a larger count is cut to it, so the loop never
    // writes past 256 entries.
    if (colors_used == 0 || colors_used > max_colors) colors_used = max_colors;
    const size_t at = size_t{14} + header_size;
    if (at + 4ull * colors_used > size) {
      error = "truncated bitmap palette";
      return false;
    }
    for (uint32_t i = 0; i < colors_used; ++i) {
      const uint8_t* p = data + at + 4 * i;
      palette[i] = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  // The offset is compared first, so the subtraction cannot wrap.
  if (pixel_offset > size || stride * static_cast<uint64_t>(height) > size - pixel_offset) {
    error = "truncated bitmap pixels";
    return false;
  }

  out.Resize(width, height);
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = data + pixel_offset + stride * static_cast<uint64_t>(row);
    // A positive height stores the bottom row first.
    uint32_t* dst = out.Row(top_down ? row : height - 1 - row);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t c = 0;
      switch (bits) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
          c = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          // Even pixels sit in the high half of the byte, odd ones in the low half.
          c = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
          break;
        case 8:
          c = palette[src[x]];
          break;
        case 16: {
          uint32_t v = U16(src + 2 * x);
          c = (Channel8(v, masks[0]) << 16) | (Channel8(v, masks[1]) << 8) | Channel8(v, masks[2]);
          break;
        }
        case 24:
          c = (static_cast<uint32_t>(src[3 * x + 2]) << 16) | (src[3 * x + 1] << 8) | src[3 * x];
          break;
        case 32: {
          uint32_t v = U32(src + 4 * x);
          c = (Channel8(v, masks[0]) << 16) | (Channel8(v, masks[1]) << 8) | Channel8(v, masks[2]);
          break;
        }
      }
      dst[x] = c;
    }
  }
  return true;
}

bool LoadBmpFile(const std::string& path, Surface& out, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxFileBytes, bytes, error)) return false;
  return DecodeBmp(bytes.data(), bytes.size(), out, error);
}

// Fields not written stay zero from the string's fill, among them the compression (none) and the
// row padding.
std::string EncodeBmp(const Surface& s) {
  const uint32_t stride = (static_cast<uint32_t>(s.width) * 3 + 3) & ~3u;
  const uint32_t image = stride * static_cast<uint32_t>(s.height);
  std::string out(54 + image, '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(s.width));
  put32(22, static_cast<uint32_t>(s.height));
  put16(26, 1);
  put16(28, 24);
  put32(34, image);
  put32(38, 3780);  // 96 dpi
  put32(42, 3780);
  // The height is written as positive, so file row 0 has to be the surface's last row.
  for (int32_t y = 0; y < s.height; ++y) {
    const uint32_t* src = s.Row(s.height - 1 - y);
    char* dst = out.data() + 54 + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < s.width; ++x) {
      dst[3 * x] = static_cast<char>(src[x] & 0xFF);
      dst[3 * x + 1] = static_cast<char>((src[x] >> 8) & 0xFF);
      dst[3 * x + 2] = static_cast<char>((src[x] >> 16) & 0xFF);
    }
  }
  return out;
}

}  // namespace zanthor
