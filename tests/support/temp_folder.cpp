/*
 * Gives tests a throwaway folder, a file's bytes and a lock held by a second process. LockHolder
 * forks a child that takes the lock through LockAs and reports over one pipe, then waits on
 * another until Release closes the parent's end. The folder and the lock both go with the object
 * that owns them.
 */
#include "temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zanthor::test {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    // Symlinks are passed over because changing permissions through one would alter its target,
    // perhaps outside the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// Emptying the source's path makes its destructor return early, so the folder is removed once, by
// the new owner.
TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

bool LockAs(int fd, LockKind kind, bool wait) {
  if (kind == LockKind::Flock) return flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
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
    // The child must drop its copy of go's writing end, or its read below would never see end of
    // file.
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
  // A child that dies before reporting leaves the pipe at end of file, so read gives 0 and the
  // lock counts as not held.
  if (read(ready[0], &held, 1) != 1) held = 'n';
  close(ready[0]);
  held_ = held == 'y';
}

void LockHolder::Release() {
  if (go_ < 0) return;
  close(go_);
  go_ = -1;
  waitpid(pid_, nullptr, 0);
}

}  // namespace zanthor::test
