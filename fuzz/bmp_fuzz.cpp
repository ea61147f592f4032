// The BMP reader: any bytes either decode to a picture of the size the header gives, with
// 24-bit colours that survive our own writer and reader unchanged, or are refused with a
// reason and leave the target surface as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/media/bmp.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "bmp fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zanthor::Surface surface;
  surface.Resize(1, 1);
  surface.pixels[0] = 0x00ABCDEF;
  std::string error;
  if (!zanthor::DecodeBmp(data, size, surface, error)) {
    Check(!error.empty(), "refused without a reason");
    Check(surface.width == 1 && surface.height == 1 && surface.pixels.size() == 1 &&
              surface.pixels[0] == 0x00ABCDEF,
          "a refused file changed the surface");
    return 0;
  }
  // A header that claims more bytes than the file holds is never taken.
  const uint64_t header = static_cast<uint64_t>(data[14]) | (static_cast<uint64_t>(data[15]) << 8) |
                          (static_cast<uint64_t>(data[16]) << 16) |
                          (static_cast<uint64_t>(data[17]) << 24);
  Check(size >= 18 && 14 + header <= size, "a header longer than the file was taken");
  Check(surface.width > 0 && surface.height > 0, "an empty picture");
  Check(surface.width <= 16384 && surface.height <= 16384, "a picture beyond the size limit");
  Check(surface.pixels.size() <= size_t{1} << 24, "a picture beyond the pixel limit");
  Check(surface.pixels.size() ==
            static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height),
        "the pixels do not fill the picture");
  for (uint32_t p : surface.pixels) Check(p <= 0x00FFFFFF, "a pixel beyond 24 bits");

  // Our writer and reader give the same picture back.
  const std::string again = zanthor::EncodeBmp(surface);
  zanthor::Surface copy;
  Check(
      zanthor::DecodeBmp(reinterpret_cast<const uint8_t*>(again.data()), again.size(), copy, error),
      "our own file is refused");
  Check(
      copy.width == surface.width && copy.height == surface.height && copy.pixels == surface.pixels,
      "our own file reads back differently");
  return 0;
}
