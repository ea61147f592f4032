// Running the game: the set-up of a run from its options (key script, folders, record,
// trace, screenshots), the platform it plays on, and the loop of timer ticks until the
// program ends through Esc or a run-time error. The one place that knows both the game and
// the platforms.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "app/options.h"
#include "game/vorx.h"
#include "lib/window/window_image.h"
#include "platform/keys/key_script.h"
#include "platform/platform.h"
#include "platform/record/record_place.h"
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

// Flushes standard output at the program's end: 0, or 1 with a line said when what was
// written there did not reach it (a full disk, a closed pipe).
int EndStandardOutput();

// The game's own files in its folder, as the game names them ("\\vorx.bmp", ...).
std::span<const char* const> GameFiles();

// Whether the run's outputs (--trace, --record, --screenshot) may be written: none may be
// a file the run reads or keeps (the record in either place, the game's files, the key
// script, the soundfont), however it is named (a link, another spelling), nor another
// output's file; only one may be standard output ("-"), and none a device name of the
// system. False with a one-line message otherwise.
bool CheckOutputs(const Options& options, const RunPlaces& places, std::string& error);

}  // namespace zanthor
