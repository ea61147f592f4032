#include "app/app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/vorx.h"
#include "platform/headless/headless_platform.h"
#include "platform/keys/key_script.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/text/sdl_text.h"
#include "platform/system/end_request.h"
#include "platform/system/files.h"
#include "platform/system/output_file.h"
#include "platform/system/process_start.h"

namespace zanthor {

namespace {

// The files of the game's folder that a run reads: the pictures, the tune, the effects and
// the window's icon.
constexpr const char* kGameFiles[] = {
    "\\vorx.bmp",   "\\vorxm.bmp", "\\back.bmp", "\\black.bmp", "\\bgm.mid",
    "\\Extend.wav", "\\bomb.wav",  "\\shot.wav", "\\soul.wav",  "\\zanthor-icon.bmp",
};

// The player's soundfont: the command line's, else the environment's, else none.
std::string SoundfontOf(const Options& options) {
  if (!options.soundfont.empty()) return options.soundfont;
  const char* from_environment = std::getenv("ZANTHOR_SOUNDFONT");
  return from_environment ? from_environment : "";
}

}  // namespace

std::span<const char* const> GameFiles() {
  return kGameFiles;
}

bool CheckOutputs(const Options& options, const RunPlaces& places, std::string& error) {
  struct Kept {
    std::string what;
    std::string path;
  };
  std::vector<Kept> kept;
  auto keep = [&kept](std::string what, const std::string& path) {
    if (!path.empty()) kept.push_back({std::move(what), path});
  };
  keep("the record", places.record.path);
  keep("the record", places.record.fallback);
  if (!places.record.user_data_folder.empty()) {
    keep("the record's note", places.record.user_data_folder + kPathSeparator + kMovedNote);
  }
  for (const char* literal : kGameFiles) {
    keep("a file of the game", places.folder + kPathSeparator + (literal + 1));
  }
  if (!IsStandardOutputName(options.input)) keep("the key script", options.input);
  keep("the soundfont", SoundfontOf(options));

  struct Output {
    std::string option;  // as the command line gave it
    std::string file;
  };
  std::vector<Output> outputs;
  if (!options.trace.empty()) outputs.push_back({"--trace " + options.trace, options.trace});
  if (!options.key_log.empty()) {
    outputs.push_back({"--record " + options.key_log, options.key_log});
  }
  for (const Screenshot& s : options.screenshots) {
    outputs.push_back({"--screenshot " + std::to_string(s.step) + ":" + s.file, s.file});
  }

  std::vector<FileIdentity> kept_ids;
  for (const Kept& k : kept) kept_ids.push_back(IdentityOf(k.path));
  std::vector<FileIdentity> output_ids;
  const Output* to_standard_output = nullptr;
  for (const Output& out : outputs) {
    if (IsStandardOutputName(out.file)) {
      if (to_standard_output) {
        error = to_standard_output->option + " and " + out.option +
                " would both write to standard output";
        return false;
      }
      to_standard_output = &out;
      output_ids.emplace_back();
      continue;
    }
    if (IsDeviceName(out.file)) {
      error = out.option + " names a device, not a file";
      return false;
    }
    const FileIdentity id = IdentityOf(out.file);
    for (size_t i = 0; i < kept.size(); ++i) {
      if (SameFile(id, kept_ids[i])) {
        error = out.option + " would write over " + kept[i].what + " (" + kept[i].path + ")";
        return false;
      }
    }
    for (size_t i = 0; i < output_ids.size(); ++i) {
      if (SameFile(id, output_ids[i])) {
        error = outputs[i].option + " and " + out.option + " name the same file";
        return false;
      }
    }
    output_ids.push_back(id);
  }
  return true;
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
  OutputFile key_log;  // its file handed to the platform, which writes it
};

// Checks the command line's files against each other and reads the key script: 2, with the
// message said, for files that cannot be had as asked; 0 when the run may start.
int PrepareRun(const Options& options, RunPlaces& places, RunInput& in) {
  places = PlacesOfRun(options.folder);
  std::string error;
  if (!CheckOutputs(options, places, error)) {
    std::fprintf(stderr, "zanthor: %s\n", error.c_str());
    return 2;
  }
  if (!options.input.empty()) {
    if (!ReadKeyScriptFile(options.input, in.script, error)) {
      std::fprintf(stderr, "zanthor: %s\n", error.c_str());
      return 2;
    }
    in.replay = true;
  }
  return 0;
}

// Opens an output of the run; false, with the message said, when it cannot be written.
bool OpenOutput(OutputFile& out, const std::string& name) {
  std::string error;
  if (out.Open(name, error)) return true;
  std::fprintf(stderr, "zanthor: cannot write %s: %s\n", name.c_str(), error.c_str());
  return false;
}

// After the last save: a record that a lock kept out is said to be unsaved.
void SayIfUnsaved(Platform& platform) {
  std::string why;
  if (platform.Record().Unsaved(why)) {
    std::fprintf(stderr, "zanthor: the record was not saved: %s\n", why.c_str());
  }
}

int RunWindow(const Options& options) {
  RunPlaces places;
  RunInput in;
  if (const int refused = PrepareRun(options, places, in); refused != 0) return refused;
  if (!options.key_log.empty() && !OpenOutput(in.key_log, options.key_log)) return 1;
  CatchEndingSignals();
  std::string error;
  std::unique_ptr<Platform> platform = OpenSdlPlatform(
      in.replay ? &in.script : nullptr, in.key_log.file(), SoundfontOf(options), error);
  if (!platform) {
    std::fprintf(stderr, "zanthor: cannot open the window: %s\n", error.c_str());
    in.key_log.Discard();
    return 1;
  }
  platform->UsePlaces(places);
  const int status = RunGame(*platform, options);
  SayIfUnsaved(*platform);
  // The platform has said what went wrong with the key log; a failed one is not left.
  in.key_log.Close(error);
  // The record is saved and the key log written by now: nothing the player cares about
  // waits for the sound device and the window system to wind down (closing the sound
  // device alone sleeps out its buffers). The system takes the window and the device back.
  std::fflush(nullptr);
  if (status == 0) EndAsAsked();  // the game quit; after a run-time error its line is said
  EndProcessNow(status);
}

}  // namespace

int RunHeadless(const Options& options, PainterFactory make_painter) {
  RunPlaces places;
  RunInput in;
  if (const int refused = PrepareRun(options, places, in); refused != 0) return refused;
  OutputFile trace;
  if ((!options.key_log.empty() && !OpenOutput(in.key_log, options.key_log)) ||
      (!options.trace.empty() && !OpenOutput(trace, options.trace))) {
    in.key_log.Discard();
    trace.Discard();
    return 1;
  }
  int status;
  bool quit = false;       // the game quit, as on Esc (not by a run-time error)
  std::string unfinished;  // what the run did not do that it was asked to
  std::string trace_error;
  {
    // Screenshots show the text in the window's own faces; without fonts they lack it.
    std::unique_ptr<TextPainter> painter;
    if (!options.screenshots.empty()) {
      std::string error = "no fonts in this program";
      if (make_painter) painter = make_painter(error);
      if (!painter) std::fprintf(stderr, "zanthor: screenshots without text: %s\n", error.c_str());
    }
    HeadlessPlatform platform(&in.script, trace.file(), options.screenshots, in.key_log.file());
    platform.SetTextPainter(painter.get());
    platform.UsePlaces(places);
    CatchEndingSignals();
    status = RunGame(platform, options);
    quit = status == 0;
    if (!platform.Finish(unfinished) && status == 0) status = 1;
    SayIfUnsaved(platform);
    trace_error = platform.TraceError();
  }
  std::string error;
  in.key_log.Close(error);  // Finish has said what went wrong with it
  // Every line of the trace must have reached its file.
  const std::string trace_name = trace.what();
  if (!trace.Close(error)) {
    if (status == 0) status = 1;
    unfinished += "; the trace could not be written to " + trace_name + ": " +
                  (trace_error.empty() ? error : trace_error);
  }
  if (!unfinished.empty()) {
    std::fprintf(stderr, "zanthor: %s\n", unfinished.substr(unfinished[0] == ';' ? 2 : 0).c_str());
  }
  if (quit) EndAsAsked();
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
  return EndStandardOutput();
}

int EndStandardOutput() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "zanthor: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace zanthor
