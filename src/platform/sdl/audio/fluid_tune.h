// The tune through FluidSynth and a player's own soundfont, for those who ask for one
// (--soundfont FILE, or the ZANTHOR_SOUNDFONT environment variable). libfluidsynth is
// opened then, at run time: without a soundfont the game neither needs it nor pays for it.
// The song is sequenced here, to the sample, from the same timeline as our synthesizer's,
// and starts over at its end the same way, so the game's clock keeps the tune's time as
// before; the voices are capped at 64.
#pragma once

#include <memory>
#include <string>

#include "lib/sound_engine/synth/tune_renderer.h"

namespace zanthor {

// The soundfont's player, or null with the reason (no FluidSynth in this build or on this
// machine, a file that is no SoundFont 2, a soundfont FluidSynth cannot load).
std::unique_ptr<TuneRenderer> OpenFluidTune(const std::string& soundfont, std::string& error);

}  // namespace zanthor
