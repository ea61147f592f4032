#include "app/app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "game/vorx.h"
#include "platform/headless/headless_platform.h"
#include "platform/keys/key_script.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/text/sdl_text.h"
#include "platform/system/files.h"
#include "platform/system/process_start.h"

namespace zanthor {

void ChooseFolders(Platform& platform, const Options& options) {
  namespace fs = std::filesystem;
  if (!options.folder.empty()) {
    platform.SetFolder(options.folder);
    return;
  }
  const std::string exe = ExecutableFolder();
  std::error_code ec;
  if (fs::exists(fs::path(exe) / "vorx.bmp", ec)) {
    platform.SetFolder(exe);
    return;
  }
  for (const fs::path share : InstalledDataFolders(exe)) {
    if (fs::exists(share / "vorx.bmp", ec)) {
      platform.SetFolder(fs::weakly_canonical(share, ec).string());
      platform.Record().KeepInUserDataFolder();
      return;
    }
  }
  platform.SetFolder(exe);  // a missing picture will name this folder
}

int RunGame(Platform& platform, const Options& options) {
  Vorx game(platform);
  game.SetFirstRound(options.round);
  return RunGame(platform, game);
}

int RunGame(Platform& platform, Vorx& game) {
  try {
    game.Form_Load();
    platform.ShowWindow(game.Controls());
    for (;;) {
      platform.WaitTick();
      // What the player typed into the speed box between the ticks is its text now.
      if (Text typed; platform.TakeTypedSpeed(typed)) game.SetText(ControlId::wait, typed);
      game.Timer1_Timer();
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const RuntimeFault& fault) {
    platform.ReportFatal(fault.what());
    return 1;
  }
}

namespace {

// No key script is longer: a million steps of play take a few megabytes.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// A script that comes down a pipe (standard input, a FIFO, a shell's <(...)): read as it
// comes, up to the bound.
bool ReadStream(std::FILE* in, std::string& text, std::string& error) {
  text.clear();
  char chunk[1 << 16];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    if (text.size() + n > kMaxScriptBytes) {
      error = "longer than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
      return false;
    }
    text.append(chunk, n);
  }
  if (std::ferror(in)) {
    error = "cannot be read";
    return false;
  }
  return true;
}

bool ReadScriptText(const std::string& file, std::string& text, std::string& error) {
  if (file == "-") return ReadStream(stdin, text, error);
  if (IsPipe(file)) {
    std::FILE* in = OpenFile(file, "rb");
    if (!in) {
      error = std::strerror(errno);
      return false;
    }
    const bool ok = ReadStream(in, text, error);
    std::fclose(in);
    return ok;
  }
  return ReadWholeFile(file, kMaxScriptBytes, text, error);
}

}  // namespace

bool ReadKeyScriptFile(const std::string& file, KeyScript& script, std::string& error) {
  std::string text;
  if (ReadScriptText(file, text, error) && ParseKeyScript(text, script, error)) return true;
  error = (file == "-" ? std::string("standard input") : file) + ": " + error;
  return false;
}

namespace {

// What a run is given besides its folders, read and opened once for either platform: the
// key script to play and the file the session's keys are logged to.
struct RunInput {
  KeyScript script;
  bool replay = false;
  std::FILE* key_log = nullptr;  // handed on to the platform, which closes it
};

// False, with the message said, when the options name a script or a log that cannot be had.
bool OpenRunInput(const Options& options, RunInput& in) {
  if (!options.input.empty()) {
    std::string error;
    if (!ReadKeyScriptFile(options.input, in.script, error)) {
      std::fprintf(stderr, "zanthor: %s\n", error.c_str());
      return false;
    }
    in.replay = true;
  }
  if (!options.key_log.empty()) {
    in.key_log = OpenFile(options.key_log, "wb");
    if (!in.key_log) {
      std::fprintf(stderr, "zanthor: cannot write %s: %s\n", options.key_log.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

// The player's soundfont: the command line's, else the environment's, else none.
std::string SoundfontOf(const Options& options) {
  if (!options.soundfont.empty()) return options.soundfont;
  const char* from_environment = std::getenv("ZANTHOR_SOUNDFONT");
  return from_environment ? from_environment : "";
}

int RunWindow(const Options& options) {
  RunInput in;
  if (!OpenRunInput(options, in)) return 2;
  std::string error;
  std::unique_ptr<Platform> platform =
      OpenSdlPlatform(in.replay ? &in.script : nullptr, in.key_log, SoundfontOf(options), error);
  if (!platform) {
    std::fprintf(stderr, "zanthor: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  ChooseFolders(*platform, options);
  const int status = RunGame(*platform, options);
  // The record is saved and the key log written by now: nothing the player cares about
  // waits for the sound device and the window system to wind down (closing the sound
  // device alone sleeps out its buffers). The system takes the window and the device back.
  std::fflush(nullptr);
  EndProcessNow(status);
}

}  // namespace

int RunHeadless(const Options& options, PainterFactory make_painter) {
  RunInput in;
  if (!OpenRunInput(options, in)) return 2;
  std::FILE* trace = nullptr;
  if (options.trace == "-") {
    trace = stdout;
  } else if (!options.trace.empty()) {
    trace = OpenFile(options.trace, "wb");
    if (!trace) {
      std::fprintf(stderr, "zanthor: cannot write %s: %s\n", options.trace.c_str(),
                   std::strerror(errno));
      if (in.key_log) std::fclose(in.key_log);
      return 2;
    }
  }
  int status;
  std::string unfinished;  // what the run did not do that it was asked to
  {
    // Screenshots show the text in the window's own faces; without fonts they lack it.
    std::unique_ptr<TextPainter> painter;
    if (!options.screenshots.empty()) {
      std::string error = "no fonts in this program";
      if (make_painter) painter = make_painter(error);
      if (!painter) std::fprintf(stderr, "zanthor: screenshots without text: %s\n", error.c_str());
    }
    HeadlessPlatform platform(&in.script, trace, options.screenshots, in.key_log);
    platform.SetTextPainter(painter.get());
    ChooseFolders(platform, options);
    status = RunGame(platform, options);
    if (!platform.Finish(unfinished) && status == 0) status = 1;
  }
  // Every line of the trace must have reached its file.
  const std::string trace_name = options.trace == "-" ? "standard output" : options.trace;
  if (trace && (std::fflush(trace) != 0 || std::ferror(trace))) {
    if (status == 0) status = 1;
    unfinished += "; the trace could not be written to " + trace_name + ": " + std::strerror(errno);
  }
  if (trace && trace != stdout && std::fclose(trace) != 0 && status != 1) {
    status = 1;
    unfinished += "; the trace could not be closed: " + std::string(std::strerror(errno));
  }
  if (!unfinished.empty()) {
    std::fprintf(stderr, "zanthor: %s\n", unfinished.substr(unfinished[0] == ';' ? 2 : 0).c_str());
  }
  return status;
}

int Run(const Options& options) {
  if (options.dump_tables) return DumpTables();
  if (options.headless) return RunHeadless(options, CreateTextPainter);
  return RunWindow(options);
}

int DumpTables() {
  HeadlessPlatform platform(nullptr, nullptr, {});
  Vorx game(platform);
  game.LoadTables();
  std::string out = "{\"SpriteSize\":[";
  auto list = [&out](auto& table, int lo, int hi) {
    for (int i = lo; i <= hi; ++i) {
      if (i > lo) out += ',';
      out += std::to_string(table[i]);
    }
  };
  list(game.SpriteSize, 0, 49);
  out += "],\"SpriteTiles\":[";
  list(game.SpriteTiles, 0, 200);
  out += "],\"StageTable\":[";
  list(game.StageTable, 0, 7500);
  out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace zanthor
