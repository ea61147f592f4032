// The oscillators of one voice for one block, four samples at a time: the subtractive
// patches' oscillator pair (band-limited saw and square, triangle, sine, noise) and their
// waveshaper, the FM pair, and the drums' tone, noise and metallic bank. Each kind of voice
// gets a kernel of its own, chosen once a note (Voice::render), so the inner loops carry
// no choice.
#pragma once

#include "lib/sound_engine/instruments/tune_instruments.h"
#include "lib/sound_engine/synth/voice.h"

namespace zanthor::synth {

// Works a voice's block: into its `pre` what goes through its filter, and what passes by
// the filter at its level into `mix`.
using RenderFn = void (*)(Voice&, float* mix);

// The kernel for a melodic patch's voice.
RenderFn RendererFor(const instruments::Patch& p);
// The kernel of every drum: it looks at what of the drum still sounds each block.
void RenderDrum(Voice& v, float* mix);

// The metallic bank's six square waves, as ratios to the lowest: the inharmonic spread of a
// classic drum machine's cymbal, whose partials (and their odd harmonics) crowd together
// high up into a metallic shimmer once filtered.
inline constexpr float kMetalRatios[6] = {1.0f, 1.4827f, 1.8003f, 2.546f, 2.6303f, 3.8967f};

}  // namespace zanthor::synth
