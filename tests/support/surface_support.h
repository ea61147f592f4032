// Pictures for the tests of drawing: a surface of one colour, and where two surfaces differ.
#pragma once

#include <algorithm>
#include <cstdint>

#include "lib/surfaces/surface.h"

namespace zanthor::test {

inline Surface Filled(int w, int h, uint32_t c) {
  Surface s;
  s.Resize(w, h);
  for (auto& p : s.pixels) p = c;
  return s;
}

// Pixels of `a` that differ from `b`, as a bounding box; {-1...} when equal.
struct Box {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
inline Box Changed(const Surface& a, const Surface& b) {
  Box box;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      if (box.x0 < 0 || x < box.x0) box.x0 = x;
      if (box.y0 < 0 || y < box.y0) box.y0 = y;
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

}  // namespace zanthor::test
