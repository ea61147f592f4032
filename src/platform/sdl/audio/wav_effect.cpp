#include "platform/sdl/audio/wav_effect.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace zanthor {
namespace {

// The conversion's buffer is the file's samples times SDL's own factor for the conversion:
// within the effects' length it stays far below this.
constexpr uint64_t kMaxConversionBytes = uint64_t{64} << 20;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string Megabytes(uint64_t bytes) {
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

// What the file's first format and data chunks say: the bytes of a frame and of the samples.
struct WaveLayout {
  uint32_t frame = 0;
  uint32_t data = 0;
};

// Whether the file is a RIFF WAVE of plain samples that SDL can read, its every chunk
// within the file; false with the reason in words.
bool PlainWave(const uint8_t* data, size_t size, WaveLayout& layout, std::string& error) {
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
      const uint16_t channels = Le16(body + 2), bits = Le16(body + 14), align = Le16(body + 12);
      const uint32_t rate = Le32(body + 4);
      if ((tag != 1 && tag != 3) || channels < 1 || channels > 8 || bits < 8 || bits > 32 ||
          bits % 8 != 0) {
        error = "not plain samples (compressed, or an odd layout)";
        return false;
      }
      if (tag == 3 && bits != 32) {
        error = "floating-point samples of " + std::to_string(bits) + " bits (only 32-bit ones)";
        return false;
      }
      if (rate == 0) {
        error = "a sample rate of 0 Hz";
        return false;
      }
      // A frame's bytes: a block may be smaller (SDL then reads whole frames), never larger.
      const uint32_t frame = uint32_t{channels} * bits / 8;
      if (align > frame) {
        error = "a damaged format chunk (blocks of " + std::to_string(align) + " bytes for " +
                std::to_string(frame) + "-byte frames)";
        return false;
      }
      if (!fmt) layout.frame = frame;
      fmt = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      if (!samples) layout.data = length;
      samples = true;
    }
    at += 8 + length + (length & 1);  // chunks are padded to even lengths
  }
  if (!fmt || !samples) {
    error = fmt ? "no samples (no data chunk)" : "no format chunk";
    return false;
  }
  return true;
}

}  // namespace

bool DecodeWavEffect(const uint8_t* data, size_t size, int sample_rate,
                     std::vector<int16_t>& samples, std::string& message) {
  samples.clear();
  message.clear();
  if (size == 0) {
    message = "an empty file";
    return false;
  }
  if (size > kMaxEffectBytes || size > INT_MAX) {
    message = "longer than any sound effect (" + Megabytes(size) + "; at most " +
              Megabytes(kMaxEffectBytes) + ")";
    return false;
  }
  WaveLayout layout;
  if (!PlainWave(data, size, layout, message)) return false;
  // SDL reads the samples from here on. Where it fails, the player reads our words, not
  // SDL's, which name its own workings ("Unsupported block alignment").
  SDL_RWops* file = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (file == nullptr) {
    message = "no memory to read it";
    return false;
  }
  SDL_AudioSpec sound{};  // the file's own format
  Uint8* pcm = nullptr;
  Uint32 bytes = 0;
  if (SDL_LoadWAV_RW(file, 1, &sound, &pcm, &bytes) == nullptr) {
    message = "a WAV file whose samples do not read cleanly";
    return false;
  }
  std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> wav(pcm, &SDL_FreeWAV);
  // Whole frames only: a data chunk of an odd length, or a header whose block size is not
  // its channels', can leave a part of one at the end, which the conversion would turn into
  // half a stereo frame. The whole frames play (SDL's reader keeps only those too); the
  // player is told of the rest.
  const Uint32 frame = static_cast<Uint32>(SDL_AUDIO_BITSIZE(sound.format) / 8) * sound.channels;
  if (frame == 0 || sound.freq <= 0) {
    message = "a WAV file whose samples do not read cleanly";
    return false;
  }
  bytes -= bytes % frame;
  if (const uint32_t cut = layout.data % layout.frame; cut > 0) {
    message = "its last " + std::to_string(cut) + (cut == 1 ? " byte is" : " bytes are") +
              " not a whole sample frame, left out";
  }
  const uint64_t frames = bytes / frame;
  if (frames == 0 || wav == nullptr) {
    message = "no samples in it";
    return false;
  }
  // The file's rate decides what the conversion makes of it.
  const auto rate = static_cast<uint64_t>(sound.freq);
  if (frames > uint64_t{kMaxEffectSeconds} * rate) {
    message = "longer than any sound effect (" + std::to_string((frames + rate - 1) / rate) +
              " s at " + std::to_string(rate) + " Hz; at most " +
              std::to_string(kMaxEffectSeconds) + " s)";
    return false;
  }
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, sound.format, sound.channels, sound.freq, AUDIO_S16SYS, 2,
                        sample_rate) < 0) {
    message = "its sample rate of " + std::to_string(rate) + " Hz cannot be converted to " +
              std::to_string(sample_rate) + " Hz";
    return false;
  }
  const uint64_t need = uint64_t{bytes} * static_cast<uint64_t>(std::max(cvt.len_mult, 1));
  if (need > kMaxConversionBytes) {
    message = "converting it would take " + Megabytes(need) + " (at most " +
              Megabytes(kMaxConversionBytes) + ")";
    return false;
  }
  std::vector<Uint8> buffer(static_cast<size_t>(need));
  std::memcpy(buffer.data(), wav.get(), bytes);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    message = "its samples could not be converted to the mix's format";
    return false;
  }
  const size_t out = static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len) / sizeof(int16_t);
  samples.resize(out);
  std::memcpy(samples.data(), buffer.data(), out * sizeof(int16_t));
  return true;
}

}  // namespace zanthor
