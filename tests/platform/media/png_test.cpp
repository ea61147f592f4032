// PNG pictures: what the writer writes reads back to the same pixels, and the reader takes
// every row filter a PNG may use.
#include "platform/media/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zanthor {
namespace {

// Each channel follows its own formula, so a swapped channel or a shifted row shows up as a
// changed pixel. Pixels are packed as 0x00RRGGBB: at (3, 4) red is 111 + 44 = 155, green 3 ^ 4 = 7
// and blue 12, giving 0x9B070C.
Surface Pattern(int32_t w, int32_t h) {
  Surface s;
  s.Resize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      s.Row(y)[x] = static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                    static_cast<uint32_t>((x ^ y) & 0xFF) << 8 | ((x * y) & 0xFF);
    }
  }
  return s;
}

TEST(Png, WhatIsWrittenReadsBackPixelForPixel) {
  const Surface picture = Pattern(37, 19);
  // The key is a colour the picture does contain, so the keyed pixels too must come back with
  // their colour.
  for (const std::string& png : {EncodePng(picture), EncodePngKeyed(picture, picture.At(3, 4))}) {
    Surface back;
    std::string error;
    ASSERT_TRUE(DecodePng(png, back, error)) << error;
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 19);
    EXPECT_EQ(back.pixels, picture.pixels);
  }
}

TEST(Png, AFlatScreenIsSmall) {
  Surface black;
  black.Resize(640, 480);
  EXPECT_LT(EncodePng(black).size(), 10000u);  // not the 922 KB of the raw pixels
}

// A PNG as another writer may make it: each row with its own filter.
std::string FilteredPng(const Surface& s) {
  const size_t bpp = 3, row_bytes = bpp * static_cast<size_t>(s.width);
  // The row above the first counts as zeros, so previous starts that way.
  std::vector<uint8_t> raw, previous(row_bytes, 0), row(row_bytes);
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t p = s.At(x, y);
      row[3 * x] = static_cast<uint8_t>(p >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(p);
    }
    // Filters 0 to 4 are None, Sub, Up, Average and Paeth; a picture needs at least five rows to
    // use them all.
    const uint8_t filter = static_cast<uint8_t>(y % 5);
    raw.push_back(filter);
    for (size_t i = 0; i < row_bytes; ++i) {
      // Left, above and above-left, taken from the unfiltered bytes; whatever lies outside the
      // picture is 0.
      const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i],
                c = i >= bpp ? previous[i - bpp] : 0;
      // Distances of a, b and c from a + b - c. Ties go to a, then b: with a = 10, b = 20, c = 15
      // they are 5, 5 and 0, so c is taken.
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const int predicted[] = {0, a, b, (a + b) / 2, paeth};
      // The difference wraps modulo 256, and the reader's addition wraps back: 5 - 10 is stored as
      // 251, and 251 + 10 gives 5 again.
      raw.push_back(static_cast<uint8_t>(row[i] - predicted[filter]));
    }
    previous = row;
  }
  // Made from the writer's own file: the same header, the filtered rows in its IDAT.
  const std::string plain = EncodePng(s);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, raw.data(), static_cast<uLong>(raw.size()),
            9);
  // compress2 has put the real length in size, which until then held the upper bound.
  z.resize(size);
  std::string out = plain.substr(0, 8 + 25);  // signature and IHDR
  auto put32 = [&out](uint32_t v) {
    for (int k = 3; k >= 0; --k) out += static_cast<char>(v >> (8 * k));
  };
  put32(static_cast<uint32_t>(z.size()));
  // The CRC covers the chunk's type and data but not its length, so it starts here, after the
  // length is written.
  const size_t start = out.size();
  out += "IDAT" + z;
  put32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start),
                                    static_cast<uInt>(out.size() - start))));
  out += plain.substr(plain.size() - 12);  // IEND
  return out;
}

TEST(Png, ReadsEveryRowFilter) {
  const Surface picture = Pattern(23, 10);
  Surface back;
  std::string error;
  ASSERT_TRUE(DecodePng(FilteredPng(picture), back, error)) << error;
  EXPECT_EQ(back.pixels, picture.pixels);
}

TEST(Png, RefusesWhatItCannotRead) {
  const std::string good = EncodePng(Pattern(4, 4));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string palette = good;
  // Past the 8-byte signature and the chunk's length and type, the colour type follows width,
  // height and bit depth (4 + 4 + 1 bytes).
  palette[8 + 8 + 9] = 3;  // colour type: palette
  const Case cases[] = {
      {"not a PNG", "GIF89a"},
      {"cut short", good.substr(0, 40)},
      {"a chunk longer than the file", good.substr(0, 33) + std::string("\x7f\xff\xff\xffIDAT", 8)},
      {"a palette picture", palette},
  };
  for (const Case& c : cases) {
    Surface out;
    std::string error;
    EXPECT_FALSE(DecodePng(c.bytes, out, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace zanthor
