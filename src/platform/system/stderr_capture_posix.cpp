// Standard error kept in an unnamed temporary file while a library is asked for something.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/system/stderr_capture.h"

namespace zanthor {
namespace {

constexpr size_t kMostKept = 4096;

// A file of our own that no other program can see: an unnamed temporary file.
int AnonymousFile() {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return -1;
  const int fd = dup(fileno(f));
  std::fclose(f);
  return fd;
}

}  // namespace

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  capture_ = AnonymousFile();
  if (capture_ < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || dup2(capture_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(capture_);
    saved_ = capture_ = -1;
  }
}

StderrCapture::~StderrCapture() {
  Finish();
}

std::string StderrCapture::Finish() {
  if (saved_ < 0) return {};
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  std::string text(kMostKept, '\0');
  const ssize_t n = pread(capture_, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  close(capture_);
  capture_ = -1;
  return text;
}

}  // namespace zanthor
