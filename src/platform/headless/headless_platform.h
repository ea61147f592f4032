// The headless platform: no window, no sound device and no real time. Keys come from a
// key script, one set per step; sleeps, sound commands and music commands are recorded;
// pictures are really drawn; every step can be written to a trace.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/platform.h"
#include "render/window_image.h"

namespace zanthor {

struct Screenshot {
  uint64_t step;
  std::string file;
};

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform(const KeyScript* script, std::FILE* trace, std::vector<Screenshot> screenshots);
  ~HeadlessPlatform() override;

  void Attach(Vorx& game) override;
  void SetTextPainter(TextPainter* painter);

  void WaitTick() override {}
  bool KeyDown(int16_t virtual_key) override;
  void FlushKeyMessage() override {}
  void Sleep(uint32_t milliseconds) override;

  void ScreenSize(int32_t& width, int32_t& height) override;
  void PlaceWindow(int32_t, int32_t, int32_t, int32_t) override {}
  void PresentDisplay(const Surface& display, const PlayfieldChanges& changed) override;
  void RedrawControl(ControlId id) override;
  void RedrawWindow() override;
  void ControlHidden(ControlId id) override;

  void OpenChannel(Channel, const std::string&) override {}
  void ChannelCommand(Channel channel, SoundCommand command) override;
  uint32_t SendMusicCommand(const char* command, char* reply, uint32_t reply_length) override;

  void EndStep(StepKind kind) override;
  void NoteDrawn(uint8_t sprite, int16_t x, int16_t y) override;

  void ReportFatal(const std::string& message) override;

  uint64_t step() const { return step_; }
  bool screenshot_failed() const { return screenshot_failed_; }

 private:
  void WriteTraceLine(StepKind kind);
  bool ScreenshotPending() const;

  KeyScriptCursor cursor_;
  std::FILE* trace_;
  std::vector<Screenshot> screenshots_;
  std::unique_ptr<WindowImage> window_;
  TextPainter* painter_ = nullptr;  // kept for the window image made at Attach
  uint64_t step_ = 1;
  bool music_open_ = false;
  bool screenshot_failed_ = false;

  // What the current step did, for its trace line.
  std::vector<int16_t> drawn_;
  std::vector<uint8_t> sounds_;  // channel << 4 | command
  std::string mci_text_;
  std::vector<uint32_t> mci_ends_;
  std::vector<uint32_t> sleeps_;
  std::string line_;
};

}  // namespace zanthor
