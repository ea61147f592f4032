// The headless platform: no window, no sound device and no real time. Keys come from a
// key script, one set per step; sleeps, sound commands and music commands are recorded;
// pictures are really drawn; every step can be written to a trace.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lib/window/window_image.h"
#include "platform/keys/key_script.h"
#include "platform/platform.h"

namespace zanthor {

struct Screenshot {
  uint64_t step;
  std::string file;
};

class HeadlessPlatform : public Platform {
 public:
  // With `key_log`, the keys the game saw are written there as a key script; that file and
  // the trace file stay the caller's.
  HeadlessPlatform(const KeyScript* script, std::FILE* trace, std::vector<Screenshot> screenshots,
                   std::FILE* key_log = nullptr);
  ~HeadlessPlatform() override;

  void SetTextPainter(TextPainter* painter);

  void ShowWindow(std::span<const ControlState, kControlCount> controls) override;
  void WaitTick() override {}
  void TitleWaits(std::span<const ControlState, kControlCount> controls) override;
  bool KeyDown(int16_t virtual_key) override;
  void FlushKeyMessage() override {}
  void Sleep(uint32_t milliseconds) override;

  void ScreenSize(int32_t& width, int32_t& height) override;
  void PlaceWindow(int32_t, int32_t, int32_t, int32_t) override {}
  void PresentDisplay(const Surface& display, const PlayfieldChanges& changed) override;
  void RedrawControl(ControlId id, const ControlState& control) override;
  void RedrawWindow(std::span<const ControlState, kControlCount> controls) override;
  void ControlHidden(ControlId id) override;

  void OpenChannel(Channel, const std::string&) override {}
  void ChannelCommand(Channel, SoundCommand) override {}

  bool WantsTrace() const override { return trace_ != nullptr; }
  void EndStep(StepKind kind, std::string_view trace_line) override;

  void ReportFatal(const std::string& message) override;

  uint64_t step() const { return step_; }
  // After the run: false, with what went wrong in `unfinished`, when a screenshot was asked
  // for a step the run never reached or could not be written, or the key log could not be.
  bool Finish(std::string& unfinished);
  // Why the first write of the trace that failed did (empty while none has).
  const std::string& TraceError() const { return trace_error_; }

 private:
  bool ScreenshotPending() const;

  // The tune plays nowhere, and no time passes: it never ends.
  struct QuietTune final : MusicBackEnd {
    uint32_t Load(const std::string& path) override;
    void PlayFromStart() override {}
    void Resume() override {}
    void Pause() override {}
    bool Ended() const override { return false; }
  };

  KeyScriptCursor cursor_;
  std::FILE* trace_;
  std::vector<Screenshot> screenshots_;
  WindowImage window_;
  QuietTune tune_;
  KeyLogFile key_log_;
  uint64_t step_ = 1;
  bool screenshot_failed_ = false;
  std::string trace_error_;
};

}  // namespace zanthor
