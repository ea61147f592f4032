// Shared pieces of the tests: a game on the headless platform with the build's pictures,
// and a reader for the fields of trace lines.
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

namespace zanthor::test {

// A fresh folder of its own in the temporary folder ($TMPDIR), named after `name`, removed
// with everything in it when the object goes, also when the test fails.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name);
  ~TempFolder();
  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }  // NOLINT: a folder is a path
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A fresh folder with the game's pictures (and nothing else) in it.
TempFolder MakeGameFolder(const std::string& name, bool with_record = false);

// A game on the headless platform, loaded as at start-up.
struct GameFixture {
  explicit GameFixture(const std::string& script_text = "", const std::string& folder_name = "game");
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

// Another program holding a lock on a file: a child process that takes the lock of its kind
// (flock, or fcntl's lock of a process or of an open file) and keeps it until let go.
enum class LockKind { Flock, Posix, OpenFile };
// Takes a lock of the kind on the open file; `wait` for it, or fail at once.
bool LockAs(int fd, LockKind kind, bool wait);
class LockHolder {
 public:
  LockHolder(const std::filesystem::path& file, LockKind kind);
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return held_; }
  void Release();

 private:
  int pid_ = -1;
  int go_ = -1;  // closed: the child lets go
  bool held_ = false;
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
