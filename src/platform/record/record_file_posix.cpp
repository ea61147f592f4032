#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/record/record_file.h"

namespace zanthor {

namespace {

int Fd(intptr_t file) {
  return static_cast<int>(file);
}

}  // namespace

RecordFile::~RecordFile() {
  if (file_ >= 0) close(Fd(file_));  // the lock goes with it
}

bool RecordFile::Open(const std::string& path, Mode mode, std::string& error) {
  // What stands there is looked at first: a link, a FIFO or a device is never opened at all
  // (opening a FIFO for reading could wait for good where O_NONBLOCK is not honoured, as in
  // Node.js's file system under emscripten). The open's own checks hold for what is put in
  // its place meanwhile.
  struct stat before {};
  if (lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    error = S_ISLNK(before.st_mode) ? "it is a symbolic link" : "it is not a regular file";
    return false;
  }
  const int flags = (mode == Mode::ReadWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK |
                    O_NOCTTY | O_CLOEXEC;
  // Made when missing, and then known to be this run's own: a file that is there already
  // (or a link of the name) is opened as it is.
  int fd = -1;
  bool created = false;
  for (int tries = 0; fd < 0 && tries < 3; ++tries) {
    if (mode == Mode::ReadWrite) {
      fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
      created = fd >= 0;
      if (fd >= 0 || errno != EEXIST) break;
    }
    fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT || mode != Mode::ReadWrite) break;  // gone meanwhile: again
  }
  if (fd < 0) {
    error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "it is not a regular file";
    close(fd);
    return false;
  }
  if (file_ >= 0) close(Fd(file_));
  file_ = fd;
  path_ = path;
  created_ = created;
  locked_ = false;
  return true;
}

bool RecordFile::Read(RecordBytes& out, std::string& error) {
  out = RecordBytes{};
  while (out.length < sizeof out.bytes) {
    const ssize_t n = pread(Fd(file_), out.bytes + out.length, sizeof out.bytes - out.length,
                            static_cast<off_t>(out.length));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) break;  // a short file: the rest of the record reads 0
    out.length += static_cast<size_t>(n);
  }
  return true;
}

bool RecordFile::Write(const uint8_t (&bytes)[8], std::string& error) {
  // One write of all 8 bytes: a reader (or a crash) sees the old record or the new one.
  ssize_t n;
  do {
    n = pwrite(Fd(file_), bytes, sizeof bytes, 0);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bytes)) {
    error = n < 0 ? std::strerror(errno) : "short write";
    return false;
  }
  if (fsync(Fd(file_)) != 0 && errno != EINVAL) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

namespace {

// One try at both kinds of lock: 1 had, 0 held elsewhere, -1 none to be had here.
int TryLock(int fd) {
  bool had = false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    had = true;
  } else if (errno == EWOULDBLOCK || errno == EINTR) {
    return 0;
  }
#ifdef F_OFD_SETLK
  // fcntl's lock belongs to the open file, not to the process, like flock's; a POSIX lock of
  // another process (lockf, fcntl) and this one keep each other out.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &whole) == 0) {
    had = true;
  } else if (errno == EAGAIN || errno == EACCES || errno == EINTR) {
    if (had) flock(fd, LOCK_UN);
    return 0;
  }
#endif
  return had ? 1 : -1;
}

}  // namespace

RecordFile::Lock RecordFile::TakeLock(uint32_t wait_ms, const LockWait& wait) {
  // Another copy of the game holds it for the microseconds of its own save.
  constexpr uint32_t kTryEveryMs = 10;
  for (uint32_t waited = 0;; waited += kTryEveryMs) {
    const int got = TryLock(Fd(file_));
    if (got > 0) {
      locked_ = true;
      return Lock::Had;
    }
    if (got < 0) return Lock::None;
    if (waited >= wait_ms) return Lock::Held;
    wait(kTryEveryMs);
  }
}

void RecordFile::RemoveIfShort() {
  struct stat open_file {};
  struct stat named {};
  if (file_ < 0 || fstat(Fd(file_), &open_file) != 0 || open_file.st_size >= 8) return;
  if (lstat(path_.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
      named.st_ino == open_file.st_ino) {
    unlink(path_.c_str());
  }
  close(Fd(file_));  // the lock goes with it
  file_ = -1;
}

std::string UserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/zanthor";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/zanthor";
  return {};
}

const char* NoUserDataFolder() {
  return "no user data folder: neither XDG_DATA_HOME nor HOME names a folder";
}

bool MakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "no user data folder";
    return false;
  }
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "not a folder";
    return false;
  }
  return true;
}

}  // namespace zanthor
