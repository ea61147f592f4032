// Keeps what a library writes to standard error while it is asked for something, so that
// the player sees one line of ours instead of a library's own chatter (a sound library
// trying every device it knows of writes a dozen lines when there is none).
#pragma once

#include <string>

namespace zanthor {

class StderrCapture {
 public:
  // From now on standard error goes into a buffer of ours.
  StderrCapture();
  // Puts standard error back (the captured text is dropped unless taken).
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts standard error back and returns what was written meanwhile (at most a few
  // kilobytes of it).
  std::string Finish();

 private:
  int saved_ = -1;    // the real standard error
  int capture_ = -1;  // where it went meanwhile
};

}  // namespace zanthor
