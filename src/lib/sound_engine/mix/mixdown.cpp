/*
 * Renders the output in pieces that fit the fixed buffers: 600 frames go as 256, 256 and 88.
 */
#include "lib/sound_engine/mix/mixdown.h"

#include <algorithm>

namespace zanthor {

void Mixdown::Render(int16_t* out, size_t frames, TuneRenderer* tune) {
  while (frames > 0) {
    const size_t n = std::min(frames, kPieceFrames);
    if (tune) {
      tune->Render(tune_, n);
      std::copy(tune_, tune_ + 2 * n, sum_);
    } else {
      // Mix only adds, so the last piece's sum must go first.
      std::fill(sum_, sum_ + 2 * n, 0);
    }
    effects_.Mix(sum_, 2 * n);
    limiter_.Process(sum_, out, n);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace zanthor
