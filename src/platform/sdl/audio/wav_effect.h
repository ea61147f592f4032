// A sound effect's WAV file as the mixer plays it: SDL reads the file (from memory) and
// converts it to the mix's format, 16-bit stereo at the given rate. A file of no sound is
// silence; one SDL cannot read, or longer than any effect, is refused with the reason.
//
// Before SDL sees it, the file is checked to be what an effect is: a RIFF WAVE of plain
// samples (integer PCM or floats), whose every chunk lies within the file. SDL's reader
// would otherwise take a forged header's sizes at their word and ask for gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zanthor {

constexpr uint32_t kMaxEffectBytes = 8u << 20;  // no sound effect is this long (ours: 100 KB)

bool DecodeWavEffect(const uint8_t* data, size_t size, int sample_rate,
                     std::vector<int16_t>& samples, std::string& error);

}  // namespace zanthor
