// Our own reader for Windows bitmap files: uncompressed 1, 4, 8, 16, 24 and 32 bits per
// pixel, bottom-up or top-down, of at most 16384 pixels a side and 2^24 pixels in all (64 MB
// decoded). Everything else is refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/surfaces/surface.h"

namespace zanthor {

// Decodes a whole file held in memory. On failure `out` is left as it was.
bool DecodeBmp(const uint8_t* data, size_t size, Surface& out, std::string& error);

// Reads and decodes a file.
bool LoadBmpFile(const std::string& path, Surface& out, std::string& error);

// Encodes a surface as a 24-bit bottom-up bitmap file (used by the asset generator).
std::string EncodeBmp(const Surface& surface);

}  // namespace zanthor
