/*
 * Turns a surface into PNG bytes and PNG bytes back into a surface. Encoding packs the rows into
 * one raw buffer, each behind a zero filter byte, deflates it whole and wraps the result in
 * header, data and end chunks; an empty string stands for a failed compression. Decoding walks the
 * chunks, joins their compressed data, inflates it to exactly the size the header implies and
 * undoes the filters row by row. Neither way keeps state between calls.
 */
#include "platform/media/png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system/output_file.h"

namespace zanthor {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr size_t kSignatureSize = 8;

void Put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

uint32_t Get32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

// The length counts the body alone, while the CRC covers type and body, so `start` is taken after
// the length is written. An empty body still gets a CRC, over the four letters of its type.
void Chunk(std::string& out, const char* type, std::string_view body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  const size_t start = out.size();
  out += type;
  out += body;
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start),
                          static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<uint32_t>(crc));
}

std::string Encode(const Surface& s, bool keyed, uint32_t transparent) {
  // The raw image: a filter byte (none) before each row of RGB or RGBA.
  const size_t channels = keyed ? 4 : 3;
  // An RGB row 640 pixels wide takes 1 + 3 * 640 = 1921 bytes.
  const size_t row_bytes = 1 + channels * static_cast<size_t>(s.width);
  std::vector<uint8_t> raw(static_cast<size_t>(s.height) * row_bytes);
  uint8_t* p = raw.data();
  for (int32_t y = 0; y < s.height; ++y) {
    *p++ = 0;
    const uint32_t* row = s.Row(y);
    for (int32_t x = 0; x < s.width; ++x) {
      *p++ = static_cast<uint8_t>(row[x] >> 16);
      *p++ = static_cast<uint8_t>(row[x] >> 8);
      *p++ = static_cast<uint8_t>(row[x]);
      if (keyed) *p++ = (row[x] & 0xFFFFFF) == transparent ? 0 : 0xFF;
    }
  }
  // Level 1: a screenshot is mostly flat colour, and the fastest level already takes most
  // of what deflate can.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  // `size` goes in as the room available, the worst case from compressBound, and comes back as the
  // bytes used; the resize below cuts the unused tail off.
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &size, raw.data(),
                static_cast<uLong>(raw.size()), 1) != Z_OK) {
    return {};
  }
  z.resize(size);

  std::string out(kSignature, kSignatureSize);
  std::string header;
  Put32(header, static_cast<uint32_t>(s.width));
  Put32(header, static_cast<uint32_t>(s.height));
  header += '\x08';                   // 8 bits per channel
  header += keyed ? '\x06' : '\x02';  // RGBA or RGB
  header += std::string(3, '\0');     // deflate, adaptive filters, no interlacing
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  return out;
}

// Picks whichever of left, above and upper left lies nearest to a + b - c; ties go to a, then b,
// an order the format fixes. With a = 10, b = 20, c = 15 the estimate is 15, so c is taken. The
// sums need int, as they range from -255 to 510.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::string EncodePng(const Surface& s) {
  return Encode(s, false, 0);
}

std::string EncodePngKeyed(const Surface& s, uint32_t transparent) {
  // Encode compares only the low 24 bits of each pixel, so a key with its top byte set would match
  // nothing: 0xFFFF00FF has to become 0xFF00FF.
  return Encode(s, true, transparent & 0xFFFFFF);
}

bool WritePngFile(const std::string& path, const Surface& surface, std::string& error) {
  const std::string data = EncodePng(surface);
  if (data.empty()) {
    error = "cannot compress the picture";
    return false;
  }
  return WriteOutputFile(path, data, error);
}

bool DecodePng(std::string_view png, Surface& out, std::string& error) {
  if (png.size() < kSignatureSize || png.substr(0, kSignatureSize) != kSignature) {
    error = "not a PNG file";
    return false;
  }
  uint32_t width = 0, height = 0;
  size_t channels = 0;
  std::string z;
  bool ended = false;
  for (size_t at = kSignatureSize; !ended;) {
    // Length, type and CRC take 4 bytes each, so 12 is the smallest chunk. `at` never passes the
    // end, which keeps the subtraction from wrapping.
    if (png.size() - at < 12) {
      error = "cut short";
      return false;
    }
    const uint32_t length = Get32(png, at);
    const std::string_view type = png.substr(at + 4, 4);
    // The 12 bytes are known to be there, so they are taken from what is left rather than added to
    // `length`, where a value near 2^32 could wrap.
    if (length > png.size() - at - 12) {
      error = "a chunk runs past the end";
      return false;
    }
    const std::string_view body = png.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13) {
        error = "a bad header";
        return false;
      }
      width = Get32(body, 0);
      height = Get32(body, 4);
      const uint8_t depth = static_cast<uint8_t>(body[8]), colour = static_cast<uint8_t>(body[9]);
      channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || body[10] != 0 || body[11] != 0 || body[12] != 0 ||
          width == 0 || height == 0 || width > 16384 || height > 16384) {
        error = "not an 8-bit RGB or RGBA picture without interlacing";
        return false;
      }
    } else if (type == "IDAT") {
      // The data chunks are pieces of a single zlib stream and inflate only once joined in file
      // order.
      z.append(body);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  // An unsupported colour type was refused in the loop, so 0 here means that no IHDR came.
  if (channels == 0) {
    error = "no header";
    return false;
  }
  const size_t row_bytes = channels * width;
  std::vector<uint8_t> raw(height * (row_bytes + 1));
  uLongf size = static_cast<uLongf>(raw.size());
  // Data that inflates to more than the buffer holds makes uncompress fail; data that gives less
  // is caught by the size comparison.
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(z.data()),
                 static_cast<uLong>(z.size())) != Z_OK ||
      size != raw.size()) {
    error = "the pixels do not inflate to the picture's size";
    return false;
  }
  // Refusals up to here leave `out` untouched. An unknown row filter is met only later, when `out`
  // has its new size and perhaps some rows.
  out.Resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  // The row above the first one counts as zeros.
  std::vector<uint8_t> previous(row_bytes, 0), row(row_bytes);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = raw.data() + y * (row_bytes + 1);
    const uint8_t filter = in[0];
    for (size_t i = 0; i < row_bytes; ++i) {
      // The left neighbour is the same channel one pixel back, already decoded in `row`; the first
      // pixel has none and uses 0.
      const int a = i >= channels ? row[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= channels ? previous[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          error = "an unknown row filter";
          return false;
      }
      // The sum is kept modulo 256, as filtering requires: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
    }
    uint32_t* to = out.Row(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* px = row.data() + x * channels;
      to[x] = static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[2];
    }
    // The next row predicts from this decoded one. What the swap leaves in `row` is overwritten
    // from the left before it is read.
    previous.swap(row);
  }
  return true;
}

}  // namespace zanthor
