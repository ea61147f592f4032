// A sound effect's WAV file as the mixer plays it: SDL reads the file (from memory) and
// converts it to the mix's format, 16-bit stereo at the given rate. A file that cannot be
// played (empty, of no samples, not a WAV of plain samples, or longer than any effect once
// converted) is refused with the reason in words.
//
// Before SDL sees it, the file is checked to be what an effect is: a RIFF WAVE of plain
// samples (integer PCM or floats), whose every chunk lies within the file. SDL's reader
// would otherwise take a forged header's sizes at their word and ask for gigabytes; and
// what the conversion makes of it is bounded too, since a file's rate decides how many
// samples each of its own becomes (one second at 1 Hz is 44100 of the mix's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zanthor {

constexpr uint32_t kMaxEffectBytes = 8u << 20;  // no sound effect is this long (ours: 100 KB)
// No effect plays longer than this (ours: under 1.5 s): at the mix's rate of 44100 Hz, about
// 10 MB of samples.
constexpr uint32_t kMaxEffectSeconds = 60;

// The samples of an effect's file, 16-bit stereo at `sample_rate`. False with the reason in
// `message` when the file cannot be played. True with `message` empty, or saying what was
// left out of a file that plays without it (the end of a frame cut short).
bool DecodeWavEffect(const uint8_t* data, size_t size, int sample_rate,
                     std::vector<int16_t>& samples, std::string& message);

}  // namespace zanthor
