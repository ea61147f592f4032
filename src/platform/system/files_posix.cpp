#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/system/files.h"

namespace zanthor {
namespace {

#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

// Whether what stands at the path is anything but a regular file (a link followed, as the
// open will): looked at before the open, so that a FIFO or a device is never opened at all.
// Opening one could wait for good where O_NONBLOCK is not honoured (Node.js's file system
// under emscripten dropped it); nothing there, or what cannot be looked at, is the open's to say.
bool OtherThanAFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

template <typename Bytes>
bool ReadInto(const std::string& path, size_t limit, Bytes& out, std::string& error) {
  out.clear();
  if (OtherThanAFile(path)) {
    error = "not a regular file";
    return false;
  }
  // Not blocking: a FIFO put in the file's place meanwhile cannot hold the open up either.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_BINARY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ok = false;
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    error = "longer than " + std::to_string(limit >> 20) + " MB";
    ok = false;
  }
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = read(fd, reinterpret_cast<char*>(out.data()) + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;  // it shrank meanwhile: what there is
      done += static_cast<size_t>(n);
    }
    out.resize(done);
  }
  close(fd);
  if (!ok) out.clear();
  return ok;
}

}  // namespace

const char kPathSeparator = '/';

bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& out,
                   std::string& error) {
  return ReadInto(path, limit, out, error);
}

bool ReadWholeFile(const std::string& path, size_t limit, std::string& out, std::string& error) {
  return ReadInto(path, limit, out, error);
}

bool IsPipe(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool StampOf(const std::string& path, FileStamp& stamp, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
#if defined(__linux__)
  stamp.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
#else
  stamp.modified_ns = int64_t{st.st_mtime} * 1000000000;
#endif
  stamp.size = st.st_size;
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool WriteNewFile(const std::string& path, std::string_view bytes, bool& taken,
                  std::string& error) {
  taken = false;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    taken = errno == EEXIST;  // by a file or a link
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  const bool ok = done == bytes.size();
  if (!ok) error = std::strerror(errno);
  if (close(fd) != 0 && ok) {
    error = std::strerror(errno);
    return false;
  }
  if (!ok) unlink(path.c_str());
  return ok;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string fresh = path + ".new";
  bool taken = false;
  if (!WriteNewFile(fresh, bytes, taken, error)) {
    // One left by a save that never ended: it is ours to drop.
    if (!taken || unlink(fresh.c_str()) != 0 || !WriteNewFile(fresh, bytes, taken, error)) {
      return false;
    }
  }
  if (rename(fresh.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

bool RemoveRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0;
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  if (std::string real = RealPath(path); !real.empty()) return real;
  // Not there (yet): a dangling link leads to the file it would make.
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) break;
    const std::string to(target, static_cast<size_t>(n));
    p = to[0] == '/' ? to : FolderOf(p) + "/" + to;
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string folder = RealPath(FolderOf(p));
  if (folder.empty() || name == "." || name == "..") {
    // Its folder is missing too: the path as it is written, from the working folder.
    if (p[0] == '/') return p;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + p : p;
  }
  return (folder == "/" ? "" : folder) + "/" + name;
}

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.number = static_cast<uint64_t>(st.st_ino);
  }
  id.absolute = AbsolutePath(path);
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.number == b.number;
  return !a.absolute.empty() && a.absolute == b.absolute;
}

bool IsDeviceName(const std::string& /*path*/) {
  return false;  // a device is a file of /dev here, and may well be what is meant
}

}  // namespace zanthor
