/*
 * Turns a surface into the bytes of a PNG image held in one string, and can save them to a file.
 * Encode lays out the raw rows, wraps them uncompressed in a zlib stream and passes that to Chunk,
 * which adds the length and checksum. The public functions choose between RGB and RGBA and, for a
 * file, write the finished string out.
 */
#include "platform/png.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zanthor {
namespace {

// Holds the CRC step of each byte value, worked out bit by bit from the lowest, so that Crc can go
// a byte at a time. Built once, at the first call.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

uint32_t Crc(const std::string& data, size_t from) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < data.size(); ++i) {
    c = CrcTable()[(c ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

// Highest byte first, as PNG and zlib's checksum want it: 258 becomes 0, 0, 1, 2.
void Put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void Chunk(std::string& out, const char* type, const std::string& body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  // The checksum covers the type and the body but not the length, so its start is taken here.
  const size_t start = out.size();
  out += type;
  out += body;
  Put32(out, Crc(out, start));
}

std::string Encode(const Surface& s, bool keyed, uint32_t transparent) {
  // The raw image: a filter byte (none) before each row of RGB or RGBA.
  const size_t channels = keyed ? 4 : 3;
  std::string raw;
  raw.reserve(static_cast<size_t>(s.height) * (1 + channels * static_cast<size_t>(s.width)));
  for (int32_t y = 0; y < s.height; ++y) {
    raw += '\0';
    const uint32_t* row = s.Row(y);
    for (int32_t x = 0; x < s.width; ++x) {
      raw += static_cast<char>((row[x] >> 16) & 0xFF);
      raw += static_cast<char>((row[x] >> 8) & 0xFF);
      raw += static_cast<char>(row[x] & 0xFF);
      // The top byte of the pixel is ignored, so `transparent` must come with its own top byte
      // clear.
      if (keyed) raw += static_cast<char>((row[x] & 0xFFFFFF) == transparent ? 0 : 0xFF);
    }
  }
  // zlib stream of stored deflate blocks.
  std::string z = "\x78\x01";
  // Adler-32 of the raw bytes, which ends the zlib stream.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  size_t at = 0;
  do {
    // A stored block's length has 16 bits: 70000 raw bytes make a block of 65535 and a last one of
    // 4465. An empty image still gets its one last block.
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    // The length again with its bits inverted, low byte first, as a stored block requires.
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  Put32(z, (b << 16) | a);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, static_cast<uint32_t>(s.width));
  Put32(header, static_cast<uint32_t>(s.height));
  header += '\x08';  // 8 bits per channel
  header += keyed ? '\x06' : '\x02';  // RGBA or RGB
  header += std::string(3, '\0');
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  return out;
}

}  // namespace

std::string EncodePng(const Surface& s) { return Encode(s, false, 0); }

std::string EncodePngKeyed(const Surface& s, uint32_t transparent) {
  return Encode(s, true, transparent & 0xFFFFFF);
}

bool WritePngFile(const std::string& path, const Surface& surface, std::string& error) {
  const std::string data = EncodePng(surface);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closed even after a short write; buffered bytes may also fail only here.
  if (std::fclose(f) != 0 || !ok) {
    error = "write failed";
    return false;
  }
  return true;
}

}  // namespace zanthor
