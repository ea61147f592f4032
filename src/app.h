// Running the game on a platform: start-up, then one timer tick after another until the
// program ends through Esc or a run-time error.
#pragma once

#include <memory>
#include <string>

#include "options.h"
#include "platform/key_script.h"
#include "platform/platform.h"
#include "render/window_image.h"

namespace zanthor {

// Reads a key script from a file ("-": standard input); false with a message naming the
// file (and the line) when it cannot be read or parsed.
bool ReadKeyScriptFile(const std::string& file, KeyScript& script, std::string& error);

// Plays on the given platform; returns the exit status.
int RunGame(Platform& platform, const Options& options);

// Makes the painter that draws the texts of headless screenshots (the window's fonts
// live in the platform); without one, screenshots lack their texts.
using PainterFactory = std::unique_ptr<TextPainter> (*)(std::string& error);
int RunHeadless(const Options& options, PainterFactory make_painter = nullptr);
int DumpTables();

// The folder that holds the running executable.
std::string ExecutableFolder();

// Gives the platform the program's folder (pictures, sounds, music) and the record's:
// --folder for both; else the executable's folder when it holds the pictures; else the
// installation's share folder, with the record in the user's data folder.
void ChooseFolders(Platform& platform, const Options& options);

}  // namespace zanthor
