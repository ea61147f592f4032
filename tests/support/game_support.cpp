/*
 * Sets up headless games for tests, either loaded and left to the test (GameFixture) or played to
 * the end (Session and RunScript). The key script's text is parsed first, the platform is given a
 * folder holding the pictures, and a played run writes its trace to a stream in memory, which
 * ParseTrace then turns into JSON values. Session also passes the game to a hook between steps,
 * whereas RunScript lets RunGame work from Options.
 */
#include "game_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace zanthor::test {

namespace fs = std::filesystem;

TempFolder MakeGameFolder(const std::string& name, bool with_record) {
  TempFolder dir(name);
  for (const char* f : {"vorx.bmp", "vorxm.bmp", "back.bmp", "black.bmp"}) {
    fs::copy_file(fs::path(ZANTHOR_BUILD_DIR) / f, dir / f);
  }
  if (with_record) {
    // The length is given because the literal is all zero bytes: written as a C string it would
    // come out empty.
    std::ofstream(dir / "vorx.dat", std::ios::binary).write("\0\0\0\0\0\0\0\0", 8);
  }
  return dir;
}

namespace {

KeyScript Parse(const std::string& text) {
  KeyScript s;
  std::string error;
  // A bad script is a non-fatal failure, so the test goes on with whatever the parser left in s.
  if (!ParseKeyScript(text, s, error)) ADD_FAILURE() << error;
  return s;
}

}  // namespace

GameFixture::GameFixture(const std::string& script_text, const std::string& folder_name)
    : script(Parse(script_text)),
      folder(MakeGameFolder(folder_name)),
      platform(&script, nullptr, {}),
      game(platform) {
  platform.SetFolder(folder.string());
  game.Form_Load();
}

// Hands the game to the hook after every step. (Only a test's platform may know the game.)
class Session::HookPlatform : public HeadlessPlatform {
 public:
  HookPlatform(const KeyScript* script, std::FILE* trace, const Hook& hook)
      : HeadlessPlatform(script, trace, {}), hook_(hook) {}
  void EndStep(StepKind kind, std::string_view trace_line) override {
    // Taken before the base class closes the step, so that the hook is given the number read while
    // the step was still open.
    const uint64_t done = step();
    HeadlessPlatform::EndStep(kind, trace_line);
    if (hook_ && game && kind != StepKind::Quit) hook_(done, kind, *game);
  }
  Vorx* game = nullptr;

 private:
  const Hook& hook_;
};

Session::Session(const std::string& script_text, const fs::path& folder)
    : script_(Parse(script_text)) {
  if (folder.empty()) {
    own_folder_.emplace(MakeGameFolder("session"));
    folder_ = own_folder_->path();
  } else {
    folder_ = folder;
  }
  trace_ = open_memstream(&buffer_, &size_);
}

Session::~Session() {
  // The stream must be closed before its buffer is freed, since closing can still write to the
  // buffer.
  if (trace_) std::fclose(trace_);
  std::free(buffer_);
}

int Session::Run(int16_t round) {
  HookPlatform platform(&script_, trace_, hook_);
  platform.SetFolder(folder_.string());
  Vorx game(platform);
  game.SetFirstRound(round);
  platform.game = &game;
  return RunGame(platform, game);
}

std::vector<nlohmann::json> Session::Lines() const {
  // With open_memstream, buffer_ and size_ are sure to be current only after a flush or a close.
  std::fflush(trace_);
  return ParseTrace(std::string(buffer_, size_));
}

Trace RunScript(const std::string& script_text, int16_t round, const fs::path& folder_in) {
  std::optional<TempFolder> own_folder;
  if (folder_in.empty()) own_folder.emplace(MakeGameFolder("run"));
  const fs::path folder = own_folder ? own_folder->path() : folder_in;
  KeyScript script = Parse(script_text);
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* trace = open_memstream(&buffer, &size);
  Trace result;
  {
    HeadlessPlatform platform(&script, trace, {});
    platform.SetFolder(folder.string());
    Options options;
    options.round = round;
    result.status = RunGame(platform, options);
  }
  std::fclose(trace);
  result.lines = ParseTrace(std::string(buffer, size));
  std::free(buffer);
  return result;
}

std::vector<nlohmann::json> ParseTrace(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
    if (lines.back().is_discarded()) ADD_FAILURE() << "not a JSON line: " << line.substr(0, 200);
  }
  return lines;
}

}  // namespace zanthor::test
