// On Windows the libraries the game asks for a window or a sound device (SDL and the
// system's own) say nothing on standard error: there is nothing to keep from the player.
#include "platform/system/stderr_capture.h"

namespace zanthor {

StderrCapture::StderrCapture() = default;
StderrCapture::~StderrCapture() = default;

std::string StderrCapture::Finish() {
  return {};
}

}  // namespace zanthor
