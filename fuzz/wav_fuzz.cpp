// The sound effects' WAV reader: any bytes either give samples in the mix's format (16-bit
// stereo: an even number of values) or are refused with a reason; nothing reads or writes
// out of bounds (the sanitizers watch), and nothing hangs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/audio/wav_effect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int16_t> samples = {1, 2, 3};
  std::string error;
  if (zanthor::DecodeWavEffect(data, size, 44100, samples, error)) {
    if (samples.size() % 2 != 0) {
      std::fprintf(stderr, "wav fuzz: an odd number of stereo values\n");
      std::abort();
    }
  } else if (error.empty()) {
    std::fprintf(stderr, "wav fuzz: refused without a reason\n");
    std::abort();
  }
  return 0;
}
