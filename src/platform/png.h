// A small PNG writer of our own (8-bit RGB, deflate with stored blocks): screenshots
// need nothing more.
#pragma once

#include <string>

#include "platform/surface.h"

namespace zanthor {

std::string EncodePng(const Surface& surface);
// With an alpha channel: pixels of the colour `transparent` become fully transparent.
std::string EncodePngKeyed(const Surface& surface, uint32_t transparent);
bool WritePngFile(const std::string& path, const Surface& surface, std::string& error);

}  // namespace zanthor
