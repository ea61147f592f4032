#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
  const int flags = (mode == Mode::ReadWrite ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW |
                    O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = open(path.c_str(), flags, 0644);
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

bool RecordFile::Lock() {
  // Another copy holds it for the microseconds of its own save; one that keeps it longer is
  // waited for a second at most.
  for (int tries = 0; tries < 100; ++tries) {
    if (flock(Fd(file_), LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

std::string UserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/zanthor";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/zanthor";
  return {};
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
