// Running the game: the set-up of a run from its options (key script, folders, record,
// trace, screenshots), the platform it plays on, and the loop of timer ticks until the
// program ends through Esc or a run-time error. The one place that knows both the game and
// the platforms.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "game/vorx.h"
#include "lib/window/window_image.h"
#include "platform/keys/key_script.h"
#include "platform/platform.h"
#include "platform/system/program_folder.h"

namespace zanthor {

// Plays the whole program as the options ask; returns its exit status.
int Run(const Options& options);

// Reads a key script from a file ("-": standard input); false with a message naming the
// file (and the line) when it cannot be read or parsed.
bool ReadKeyScriptFile(const std::string& file, KeyScript& script, std::string& error);

// Plays on the given platform, from start-up to the end; returns the exit status.
int RunGame(Platform& platform, const Options& options);
// The same with a game made by the caller (made on `platform`, not yet started up).
int RunGame(Platform& platform, Vorx& game);

// Makes the painter that draws the texts of headless screenshots (the window's fonts
// live in the platform); without one, screenshots lack their texts.
using PainterFactory = std::unique_ptr<TextPainter> (*)(std::string& error);
int RunHeadless(const Options& options, PainterFactory make_painter = nullptr);
int DumpTables();

// Gives the platform the program's folder (pictures, sounds, music) and the record's place:
// --folder for both; else the executable's folder when it holds the pictures; else the
// installation's share folder, with the record in the user's data folder.
void ChooseFolders(Platform& platform, const Options& options);

}  // namespace zanthor
