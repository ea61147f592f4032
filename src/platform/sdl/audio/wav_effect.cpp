#include "platform/sdl/audio/wav_effect.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace zanthor {
namespace {

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool PlainWave(const uint8_t* data, size_t size, std::string& error) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return false;
  }
  bool fmt = false, samples = false;
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t length = Le32(data + at + 4);
    if (length > size - at - 8) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    const uint8_t* body = data + at + 8;
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (length < 16) {
        error = "a bad format chunk";
        return false;
      }
      uint16_t tag = Le16(body);
      if (tag == 0xFFFE && length >= 26) tag = Le16(body + 24);  // extensible: its sub-format
      const uint16_t channels = Le16(body + 2), bits = Le16(body + 14);
      if ((tag != 1 && tag != 3) || channels < 1 || channels > 8 || bits < 8 || bits > 32 ||
          bits % 8 != 0) {
        error = "not plain samples (compressed, or an odd layout)";
        return false;
      }
      fmt = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      samples = true;
    }
    at += 8 + length + (length & 1);  // chunks are padded to even lengths
  }
  if (!fmt || !samples) {
    error = "no format or no samples";
    return false;
  }
  return true;
}

}  // namespace

bool DecodeWavEffect(const uint8_t* data, size_t size, int sample_rate,
                     std::vector<int16_t>& samples, std::string& error) {
  samples.clear();
  if (size == 0) return true;  // no file to speak of: silence
  if (size > kMaxEffectBytes || size > INT_MAX) {
    error = "longer than any sound effect";
    return false;
  }
  if (!PlainWave(data, size, error)) return false;
  SDL_RWops* file = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (file == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec sound{};  // the file's own format
  Uint8* pcm = nullptr;
  Uint32 bytes = 0;
  if (SDL_LoadWAV_RW(file, 1, &sound, &pcm, &bytes) == nullptr) {
    error = SDL_GetError();
    return false;
  }
  std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> wav(pcm, &SDL_FreeWAV);
  if (bytes > kMaxEffectBytes) {
    error = "longer than any sound effect";
    return false;
  }
  // Whole frames only: a header whose block size is not its channels' can leave a part of
  // one at the end, which the conversion would turn into half a stereo frame.
  const Uint32 frame = static_cast<Uint32>(SDL_AUDIO_BITSIZE(sound.format) / 8) * sound.channels;
  if (frame > 0) bytes -= bytes % frame;
  if (bytes == 0 || wav == nullptr) return true;  // a header and no sound: silence
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, sound.format, sound.channels, sound.freq, AUDIO_S16SYS, 2,
                        sample_rate) < 0) {
    error = SDL_GetError();
    return false;
  }
  std::vector<Uint8> buffer(static_cast<size_t>(bytes) *
                            static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(buffer.data(), wav.get(), bytes);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    error = SDL_GetError();
    return false;
  }
  const size_t out = static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len) / sizeof(int16_t);
  samples.resize(out);
  std::memcpy(samples.data(), buffer.data(), out * sizeof(int16_t));
  return true;
}

}  // namespace zanthor
