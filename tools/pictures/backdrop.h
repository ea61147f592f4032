// The round background: deep space over the night side of a planet, kept dark and soft so
// that every sprite stands out against it.
#pragma once

#include "lib/surfaces/surface.h"

namespace art {

zanthor::Surface DrawBackdrop(int width, int height);

}  // namespace art
