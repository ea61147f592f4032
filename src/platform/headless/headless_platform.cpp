#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/media/png.h"
#include "platform/music/mci_command.h"
#include "platform/system/end_request.h"
#include "platform/system/files.h"
#include "platform/system/output_file.h"

namespace zanthor {

HeadlessPlatform::HeadlessPlatform(const KeyScript* script, std::FILE* trace,
                                   std::vector<Screenshot> screenshots, std::FILE* key_log)
    : cursor_(script), trace_(trace), screenshots_(std::move(screenshots)), key_log_(key_log) {
  // The base class is handed this object's own tune, which already exists when the constructor
  // body runs.
  SetMusicBackEnd(tune_);
}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::SetTextPainter(TextPainter* painter) { window_.SetPainter(painter); }

void HeadlessPlatform::ShowWindow(std::span<const ControlState, kControlCount> controls) {
  window_.SnapshotAll(controls);
}

void HeadlessPlatform::TitleWaits(std::span<const ControlState, kControlCount> controls) {
  // A tick that returns lets the window repaint itself before the next one.
  if (ScreenshotPending()) window_.SnapshotAll(controls);
}

bool HeadlessPlatform::KeyDown(int16_t virtual_key) {
  const uint8_t key = KeyBitOf(virtual_key);
  // A signal that ends the program holds Esc down, as a used-up script does: the game saves
  // and quits at its next Esc check, and the trace ends on its quit line.
  const bool down = (cursor_.Keys() & key) != 0 || (key == kKeyEsc && EndAsked());
  if (down) key_log_.Saw(key);
  return down;
}

void HeadlessPlatform::Sleep(uint32_t /*milliseconds*/) {}  // no real time passes

void HeadlessPlatform::ScreenSize(int32_t& width, int32_t& height) {
  width = 1920;
  height = 1080;
}

bool HeadlessPlatform::ScreenshotPending() const {
  // The current step counts as pending because its picture is taken in EndStep, before the counter
  // moves.
  return std::any_of(screenshots_.begin(), screenshots_.end(),
                     [this](const Screenshot& s) { return s.step >= step_; });
}

void HeadlessPlatform::PresentDisplay(const Surface& display, const PlayfieldChanges& /*changed*/) {
  // With no screenshot left to take, the display is not handed to the window image at all.
  if (ScreenshotPending()) window_.SetDisplay(display);
}

void HeadlessPlatform::RedrawControl(ControlId id, const ControlState& control) {
  window_.Snapshot(id, control);
}

void HeadlessPlatform::RedrawWindow(std::span<const ControlState, kControlCount> controls) {
  window_.SnapshotAll(controls);
}

void HeadlessPlatform::ControlHidden(ControlId id) { window_.Hide(id); }

uint32_t HeadlessPlatform::QuietTune::Load(const std::string& path) {
  // A working device that never reaches the end of its tune: the file need only be there.
  return IsRegularFile(path) ? kMciOk : kMciErrorFileNotFound;
}

void HeadlessPlatform::EndStep(StepKind /*kind*/, std::string_view trace_line) {
  // A failed write shows in the file's error state, which the caller reads at the end; why
  // it failed is kept as it is known now.
  if (trace_ && std::fwrite(trace_line.data(), 1, trace_line.size(), trace_) != trace_line.size() &&
      trace_error_.empty()) {
    trace_error_ = std::strerror(errno);
  }
  key_log_.EndStep();
  for (const Screenshot& s : screenshots_) {
    if (s.step != step_) continue;
    std::string error;
    if (!WritePngFile(s.file, window_.Compose(), error)) {
      std::fprintf(stderr, "zanthor: cannot write screenshot %s: %s\n",
                   IsStandardOutputName(s.file) ? "to standard output" : s.file.c_str(),
                   error.c_str());
      screenshot_failed_ = true;
    }
  }
  ++step_;
  cursor_.Advance();
}

bool HeadlessPlatform::Finish(std::string& unfinished) {
  bool ok = !screenshot_failed_;
  for (const Screenshot& s : screenshots_) {
    // step_ already names the next step here. After 10 completed steps it is 11, so a screenshot
    // for step 12 is reported as missed, with the run ended at step 10.
    if (s.step < step_) continue;
    unfinished += "; no screenshot " + s.file + ": the run ended at step " +
                  std::to_string(step_ - 1) + ", before step " + std::to_string(s.step);
    ok = false;
  }
  std::string error;
  if (!key_log_.Finish(error)) {
    unfinished += "; the key log is incomplete: " + error;
    ok = false;
  }
  return ok;
}

void HeadlessPlatform::ReportFatal(const std::string& message) {
  std::fprintf(stderr, "zanthor: %s\n", message.c_str());
}

}  // namespace zanthor
