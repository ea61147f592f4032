#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <sstream>

namespace zanthor::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / ("zanthor-" + name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder " << pattern << ": " << std::strerror(errno);
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  // A test may have left a folder read-only: open it up again so that it can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

TempFolder MakeGameFolder(const std::string& name, bool with_record) {
  TempFolder dir(name);
  for (const char* f : {"vorx.bmp", "vorxm.bmp", "back.bmp", "black.bmp"}) {
    fs::copy_file(fs::path(ZANTHOR_BUILD_DIR) / f, dir / f);
  }
  if (with_record) {
    std::ofstream(dir / "vorx.dat", std::ios::binary).write("\0\0\0\0\0\0\0\0", 8);
  }
  return dir;
}

namespace {

KeyScript Parse(const std::string& text) {
  KeyScript s;
  std::string error;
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

std::vector<std::string> Session::Lines() const {
  std::fflush(trace_);
  std::istringstream in(std::string(buffer_, size_));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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
  std::istringstream in(std::string(buffer, size));
  std::free(buffer);
  for (std::string line; std::getline(in, line);) result.lines.push_back(line);
  return result;
}

namespace {

// The JSON value starting at `at` (a number, a string, an array or an object).
std::string ValueAt(std::string_view s, size_t at) {
  if (at >= s.size()) return {};
  size_t end = at;
  if (s[at] == '"') {
    for (end = at + 1; end < s.size() && s[end] != '"'; ++end) {
      if (s[end] == '\\') ++end;
    }
    return std::string(s.substr(at, end + 1 - at));
  }
  if (s[at] == '[' || s[at] == '{') {
    int depth = 0;
    bool in_string = false;
    for (end = at; end < s.size(); ++end) {
      const char c = s[end];
      if (in_string) {
        if (c == '\\') ++end;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) break;
      }
    }
    return std::string(s.substr(at, end + 1 - at));
  }
  while (end < s.size() && s[end] != ',' && s[end] != '}' && s[end] != ']') ++end;
  return std::string(s.substr(at, end - at));
}

}  // namespace

std::string Field(std::string_view line, std::string_view key) {
  const std::string needle = "\"" + std::string(key) + "\":";
  const size_t at = line.find(needle);
  if (at == std::string_view::npos) return {};
  return ValueAt(line, at + needle.size());
}

std::string Field(std::string_view line, std::string_view object, std::string_view key) {
  return Field(Field(line, object), key);
}

long FieldInt(std::string_view line, std::string_view key) {
  return std::strtol(Field(line, key).c_str(), nullptr, 10);
}

}  // namespace zanthor::test
