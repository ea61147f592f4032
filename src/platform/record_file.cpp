/*
 * Reads and writes an 8-byte record at the start of a file through POSIX calls, and names and
 * creates the folder for user data. Each read or write opens the file, works from offset 0 and
 * closes it again, so no descriptor is kept between calls. Failures return false with the reason
 * in error.
 */
#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zanthor {
namespace {

bool ReadFrom(int fd, RecordBytes& out, std::string& error) {
  out = RecordBytes{};
  while (out.length < sizeof out.bytes) {
    // A read may bring fewer bytes than asked: after 3 of 8, the next one asks for 5 at offset 3.
    const ssize_t n = pread(fd, out.bytes + out.length, sizeof out.bytes - out.length,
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

bool ReadWith(const std::string& path, int flags, RecordBytes& out, std::string& error) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = ReadFrom(fd, out, error);
  close(fd);
  return ok;
}

}  // namespace

// A missing file is created and reads as length 0. This needs write permission;
// ReadRecordFileReadOnly does not, but fails when the file is missing.
bool ReadRecordFile(const std::string& path, RecordBytes& out, std::string& error) {
  return ReadWith(path, O_RDWR | O_CREAT, out, error);
}

bool ReadRecordFileReadOnly(const std::string& path, RecordBytes& out, std::string& error) {
  return ReadWith(path, O_RDONLY, out, error);
}

bool WriteRecordFile(const std::string& path, const uint8_t (&bytes)[8], std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // One write of all 8 bytes: a reader (or a crash) sees the old record or the new one.
  ssize_t n;
  do {
    n = pwrite(fd, bytes, sizeof bytes, 0);
  } while (n < 0 && errno == EINTR);
  bool ok = n == static_cast<ssize_t>(sizeof bytes);
  if (!ok) error = n < 0 ? std::strerror(errno) : "short write";
  // EINVAL says that this kind of file cannot be synced, so the write still counts.
  if (ok && fsync(fd) != 0 && errno != EINVAL) {
    ok = false;
    error = std::strerror(errno);
  }
  // A close error is reported only if nothing failed before, which keeps the first reason.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  return ok;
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
    error = "no folder";
    return false;
  }
  // Makes each prefix in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 avoids an empty name
  // before a leading slash.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  // mkdir also answers EEXIST for a plain file, so the final path is checked here.
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "not a folder";
    return false;
  }
  return true;
}

}  // namespace zanthor
