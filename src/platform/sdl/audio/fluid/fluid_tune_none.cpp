// Builds without FluidSynth's header (and the Windows and browser builds): no soundfonts.
#include "platform/sdl/audio/fluid_tune.h"

namespace zanthor {

std::unique_ptr<TuneRenderer> OpenFluidTune(const std::string& /*soundfont*/, std::string& error) {
  error = "this build of the game cannot play soundfonts";
  return nullptr;
}

}  // namespace zanthor
