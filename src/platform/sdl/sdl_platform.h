// The game in a real window over SDL2: window, keys, text and sound.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/keys/key_script.h"
#include "platform/platform.h"

namespace zanthor {

// Opens the window's platform (still hidden: ShowWindow brings it up). With `replay`, its
// keys come from the script instead of the keyboard; with `key_log`, the keys the game
// saw are written there as a key script (the file stays the caller's). With `soundfont`,
// the tune plays through FluidSynth with it (sdl_audio.h). Null, with the reason, when there
// is no window to be had.
std::unique_ptr<Platform> OpenSdlPlatform(const KeyScript* replay, std::FILE* key_log,
                                          const std::string& soundfont, std::string& error);

}  // namespace zanthor
