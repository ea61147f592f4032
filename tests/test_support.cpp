/*
 * Combines folders, locks and game runs for tests in one place. TempFolder backs each folder made
 * here; MakeGameFolder fills one, and GameFixture, Session and RunScript point a headless platform
 * at a folder before the game loads or plays. Session and RunScript collect the trace in memory
 * and hand its text to ParseTrace. LockHolder stands apart: it uses a forked child and two pipes
 * to keep a file locked through LockAs.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace zanthor::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / ("zanthor-" + name + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in the string itself, hence the writable data(); the result,
  // ending in something like zanthor-run-a1B2c3 for the name run, is the path kept.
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
      // The iterator goes down into a folder on the next increment, so the permissions have to be
      // added here, before it tries to list the entries.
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

// Members are built in the order they are declared: the platform takes the script's address and
// the game takes the platform, so each exists before its user and is destroyed after it.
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
  // A reference to the session's own hook, not a copy, so the session must outlive the platform.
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

std::vector<nlohmann::json> Session::Lines() const {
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
  // Closing the stream completes buffer and size; the platform that was given it is already gone,
  // and the buffer is still ours to free.
  std::fclose(trace);
  result.lines = ParseTrace(std::string(buffer, size));
  std::free(buffer);
  return result;
}

bool LockAs(int fd, LockKind kind, bool wait) {
  if (kind == LockKind::Flock) return flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
  // Zeroed start and length, counted from SEEK_SET, cover the file from its first byte to its end,
  // however far it grows.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const int command =
      kind == LockKind::Posix ? (wait ? F_SETLKW : F_SETLK) : (wait ? F_OFD_SETLKW : F_OFD_SETLK);
  return fcntl(fd, command, &whole) == 0;
}

LockHolder::LockHolder(const fs::path& file, LockKind kind) {
  const std::string path = file.string();
  int ready[2], go[2];
  if (pipe(ready) != 0) return;
  if (pipe(go) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    close(go[1]);
    const int fd = open(path.c_str(), O_RDWR);
    const char held = fd >= 0 && LockAs(fd, kind, true) ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    char c;
    while (read(go[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  go_ = go[1];
  char held = 'n';
  if (read(ready[0], &held, 1) != 1) held = 'n';
  close(ready[0]);
  held_ = held == 'y';
}

// End of file on the pipe ends the child's loop, and its exit drops the lock; waiting for the
// child means the lock is gone on return. With go_ at -1 a second call, as from the destructor,
// does nothing.
void LockHolder::Release() {
  if (go_ < 0) return;
  close(go_);
  go_ = -1;
  waitpid(pid_, nullptr, 0);
}

std::vector<nlohmann::json> ParseTrace(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
    // An unreadable line stays in the list as a discarded value, so later lines keep their places:
    // Line(3) still reads lines[2].
    if (lines.back().is_discarded()) ADD_FAILURE() << "not a JSON line: " << line.substr(0, 200);
  }
  return lines;
}

}  // namespace zanthor::test
