// The four sound effects, synthesised: mono samples in [-1, 1] at kEffectRate.
#pragma once

#include <string>
#include <vector>

namespace sounds {

constexpr int kEffectRate = 44100;

using Samples = std::vector<float>;

Samples MakeShot();    // a short laser zap
Samples MakeBomb();    // a noisy boom that dies away
Samples MakeSoul();    // a bright shimmer that rises
Samples MakeExtend();  // a cheerful four-note jingle

// Writes 16-bit PCM mono WAV; false when the file cannot be written.
bool WriteWav(const std::string& path, const Samples& samples, int rate = kEffectRate);

}  // namespace sounds
