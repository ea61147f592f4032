// Shared pieces of the tests of the game and of the whole program: a game on the headless
// platform with the build's pictures, whole sessions, and a reader for trace lines.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "game/vorx.h"
#include "platform/headless/headless_platform.h"
#include "platform/keys/key_script.h"
#include "temp_folder.h"

namespace zanthor::test {

// A fresh folder with the game's pictures (and nothing else) in it.
TempFolder MakeGameFolder(const std::string& name, bool with_record = false);

// A game on the headless platform, loaded as at start-up.
struct GameFixture {
  explicit GameFixture(const std::string& script_text = "",
                       const std::string& folder_name = "game");
  KeyScript script;
  TempFolder folder;
  HeadlessPlatform platform;
  Vorx game;
};

// A whole headless session run in-process, with a hook after every step that may look
// at the game or change it before the next step.
class Session {
 public:
  using Hook = std::function<void(uint64_t step, StepKind kind, Vorx& game)>;
  explicit Session(const std::string& script_text, const std::filesystem::path& folder = {});
  ~Session();
  // Plays until the program ends; returns its exit status.
  int Run(int16_t round = 1);
  void OnStep(Hook hook) { hook_ = std::move(hook); }
  // The trace's lines, each read as JSON.
  std::vector<nlohmann::json> Lines() const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  class HookPlatform;
  std::optional<TempFolder> own_folder_;  // made here when none was given
  std::filesystem::path folder_;
  KeyScript script_;
  Hook hook_;
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* trace_ = nullptr;
};

// The trace of a whole headless run, one line per step, each read as JSON.
struct Trace {
  std::vector<nlohmann::json> lines;
  int status = 0;
  const nlohmann::json& Line(size_t step) const { return lines.at(step - 1); }
};
Trace RunScript(const std::string& script_text, int16_t round = 1,
                const std::filesystem::path& folder = {});

// The lines of a trace's text (JSON Lines), each read as JSON; a line that is not JSON is
// a test failure.
std::vector<nlohmann::json> ParseTrace(const std::string& text);

}  // namespace zanthor::test
