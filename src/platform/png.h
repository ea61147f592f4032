// A small PNG writer of our own (8-bit RGB, deflate with stored blocks): screenshots
// need nothing more.
#pragma once

#include <string>

#include "platform/surface.h"

namespace zanthor {

std::string EncodePng(const Surface& surface);
bool WritePngFile(const std::string& path, const Surface& surface, std::string& error);

}  // namespace zanthor
