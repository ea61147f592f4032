// The sound effects' WAV reader: any bytes either give samples in the mix's format (16-bit
// stereo: an even number of values) or are refused with a reason of ours (never SDL's own
// words); nothing reads or writes out of bounds (the sanitizers watch), and nothing hangs.
//
// Each input is read twice: as a file of its own, and as the samples of a WAV whose header
// its first bytes declare (the sample rate, channels, sample size and the data's length), so
// that the rates and sizes that drive the conversion are explored directly. What a file
// becomes is bounded: at most the effects' longest at the mix's rate, so an input that
// converts to more fails here (and one whose conversion asks for more memory than fuzz/run.sh
// allows fails there).
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/audio/wav_effect.h"

namespace {

constexpr int kMixRate = 44100;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "wav fuzz: %s\n", what);
  std::abort();
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Decode(const uint8_t* data, size_t size) {
  std::vector<int16_t> samples = {1, 2, 3};
  std::string message;
  SDL_ClearError();
  if (zanthor::DecodeWavEffect(data, size, kMixRate, samples, message)) {
    Check(samples.size() % 2 == 0, "an odd number of stereo values");
    // The resampler may round up by a few frames.
    Check(samples.size() <= 2 * (uint64_t{zanthor::kMaxEffectSeconds} * kMixRate + 64),
          "more samples than the longest effect");
  } else {
    Check(!message.empty(), "refused without a reason");
    const std::string sdl = SDL_GetError();
    Check(sdl.empty() || message.find(sdl) == std::string::npos, "a reason in SDL's words");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Decode(data, size);
  if (size < 12) return 0;
  // The header the first 12 bytes declare, over the rest as its samples.
  const uint32_t rate = Le32(data);
  const uint32_t channels = 1 + data[4] % 8;
  const bool floats = (data[5] & 0x80) != 0;
  const uint32_t bits = floats ? 32 : 8 * (1 + data[5] % 4);
  const uint32_t align = (data[6] & 0x80) ? data[6] & 0x7F : channels * bits / 8;
  // The data chunk: as many of the remaining bytes as the header declares.
  const uint32_t declared = Le32(data + 8) % static_cast<uint32_t>(size - 12 + 1);
  std::vector<uint8_t> wav;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  Put32(wav, 4 + 24 + 8 + declared);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(wav, 16);
  Put16(wav, floats ? 3 : 1);
  Put16(wav, channels);
  Put32(wav, rate);
  Put32(wav, rate * align);
  Put16(wav, align);
  Put16(wav, bits);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  Put32(wav, declared);
  wav.insert(wav.end(), data + 12, data + 12 + declared);
  Decode(wav.data(), wav.size());
  return 0;
}
