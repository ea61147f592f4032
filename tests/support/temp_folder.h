// A folder of a test's own in the temporary folder, a file's bytes, and another program
// holding a lock on a file: what the tests of any layer may need, standing on nothing of the
// game's.
#pragma once

#include <filesystem>
#include <string>

namespace zanthor::test {

// The whole file's bytes (empty when it cannot be read).
std::string ReadBytes(const std::filesystem::path& file);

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

}  // namespace zanthor::test
