// A small PNG writer of our own (8-bit RGB or RGBA, deflated by zlib at its fastest level):
// screenshots and the menu icon need nothing more. And the reader for what it writes, so
// that tests can compare pictures by their pixels.
#pragma once

#include <string>
#include <string_view>

#include "lib/surfaces/surface.h"

namespace zanthor {

std::string EncodePng(const Surface& surface);
// With an alpha channel: pixels of the colour `transparent` become fully transparent.
std::string EncodePngKeyed(const Surface& surface, uint32_t transparent);
// Writes the picture as a PNG file ("-": to standard output); a file that could not be
// written whole is not left behind.
bool WritePngFile(const std::string& path, const Surface& surface, std::string& error);

// Reads an 8-bit RGB or RGBA PNG without interlacing (what EncodePng writes, whatever the
// deflater's settings and row filters were) into 0x00RRGGBB pixels; alpha is dropped.
// False, with the reason, for anything else.
bool DecodePng(std::string_view png, Surface& out, std::string& error);

}  // namespace zanthor
