// The BMP reader's bounds: what a file may become is bounded by its pixels, not its bytes (a
// file of 1 bit a pixel becomes 32 times its size in the game's 4-byte pixels).
#include "platform/media/bmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zanthor {
namespace {

// A 1-bit bottom-up bitmap of the given size, all its pixels the palette's second colour.
std::vector<uint8_t> OneBitBmp(int32_t width, int32_t height) {
  const uint32_t stride = ((static_cast<uint32_t>(width) + 31) / 32) * 4;
  const uint32_t offset = 14 + 40 + 8;
  std::vector<uint8_t> f(offset + static_cast<size_t>(stride) * static_cast<uint32_t>(height),
                         0xFF);
  auto put = [&f](size_t at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) f[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, static_cast<uint32_t>(f.size()), 4);
  put(6, 0, 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 1, 2);
  put(30, 0, 4);
  put(34, 0, 4);  // the image's size, and its resolution: none given
  put(38, 0, 4);
  put(42, 0, 4);
  put(46, 2, 4);
  put(50, 0, 4);
  put(54, 0x000000, 4);  // the palette: black, then a blue
  put(58, 0x0000FF, 4);
  return f;
}

TEST(Bmp, RefusesPicturesOfMorePixelsThanAnyTheGameShows) {
  struct Case {
    int32_t width, height;
    bool read;
    const char* error;
  } cases[] = {
      {4096, 4096, true, ""},  // 2 MB of file, 64 MB of picture: the largest
      {4097, 4096, false,
       "a picture of 4097 x 4096 pixels, larger than any the game shows (at most 16384 a side "
       "and 16777216 in all)"},
      {16384, 16384, false, "a picture of 16384 x 16384 pixels"},  // 32 MB of file, 1 GB
      {16385, 1, false, "a picture of 16385 x 1 pixels"},
      {16384, 1024, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::vector<uint8_t> file = OneBitBmp(c.width, c.height);
    Surface picture;
    picture.Resize(1, 1);
    std::string error;
    EXPECT_EQ(DecodeBmp(file.data(), file.size(), picture, error), c.read);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    if (c.read) {
      EXPECT_EQ(picture.width, c.width);
      EXPECT_EQ(picture.height, c.height);
      EXPECT_EQ(picture.At(c.width - 1, 0), 0x0000FFu);
    } else {
      EXPECT_EQ(picture.width, 1);  // left as it was
    }
  }
}

}  // namespace
}  // namespace zanthor
