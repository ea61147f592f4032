// The playfield's size in pixels: the display surface, the background and the black screen
// are all this big, and the changed cells are counted over it.
#pragma once

namespace zanthor {

constexpr int kPlayfieldWidth = 576;
constexpr int kPlayfieldHeight = 448;

}  // namespace zanthor
