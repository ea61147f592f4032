// The game in a real window over SDL2: the platform's calls, the events of the window, and
// the pacing of the frames on one clock. The parts it is made of each own what they hold:
// the window and its picture (sdl_window), the game's keys (sdl_input), the speed box
// (speed_box), the text (sdl_text), the sound (sdl_audio).
//
// Start-up is made to show the window at once: it appears black as soon as it exists,
// while the fonts are opened on a thread of their own; the sound device and the gamepads
// are started once the title shows (or by the first sound asked for).
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <string>

#include "lib/window/layout.h"
#include "platform/media/bmp.h"
#include "platform/media/png.h"
#include "platform/media/screenshot_file.h"
#include "platform/sdl/audio/sdl_audio.h"
#include "platform/sdl/frame_clock.h"
#include "platform/sdl/input/sdl_input.h"
#include "platform/sdl/side_work.h"
#include "platform/sdl/text/sdl_text.h"
#include "platform/sdl/window/lost_display.h"
#include "platform/sdl/window/sdl_window.h"
#include "platform/sdl/window/speed_box.h"
#include "platform/sdl/window/video_start.h"
#include "platform/sdl/window/window_system.h"
#include "platform/system/end_request.h"
#include "platform/system/stderr_capture.h"

namespace zanthor {
namespace {

// A replayed title tick comes this often (ms), about one frame.
constexpr int kReplayTickMs = 16;
// While the title waits for input, the window wakes up this often (ms) at most: for a
// gamepad plugged in, or for the caret's blink.
constexpr int kTitleWaitMs = 100;
// Sleeps and frame waits answer the window at least this often: a frame's wait at 60
// frames a second is then one sleep, and Esc still ends a long sleep at once.
constexpr uint64_t kPumpEveryNanos = 20 * kNanosPerMs;
// The frames' pace: 60 a second, and the game's own sleep on top.
constexpr uint64_t kFrameNanos = (kNanosPerSecond + 30) / 60;
// The window icon's see-through colour.
constexpr uint32_t kIconKey = 0xFF00FF;
constexpr char kNoDisplayHint[] =
    "DISPLAY or WAYLAND_DISPLAY names none that answers; zanthor --headless plays without a "
    "window";

// SDL itself, for the window and its events.
class SdlLibrary {
 public:
  bool Start() {
    PrepareWindowSystem();
    // Drawing in software goes into the window's surface as the window system holds it,
    // not into a texture that SDL would keep over OpenGL for it (SDL settles that as its
    // video starts). The user's SDL_FRAMEBUFFER_ACCELERATION still decides.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The signals that end the game are the program's own (end_request.h): SDL's would turn
    // two of them into a quit event and leave the others to end the game unsaved.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window systems SDL tries on its way write their own complaints (Wayland's of a
    // missing XDG_RUNTIME_DIR, say): the player reads ours.
    StderrCapture quiet;
    ok_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!ok_) error_ = SDL_GetError();
    return ok_;
  }
  SdlLibrary() = default;
  ~SdlLibrary() {
    if (ok_) SDL_Quit();
  }
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

class SdlPlatform final : public Platform {
 public:
  void SetSoundfont(const std::string& path) { audio_.SetSoundfont(path); }

  SdlPlatform(const KeyScript* replay, std::FILE* key_log)
      : replay_(replay), cursor_(replay), key_log_(key_log), speed_box_(window_) {}
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool Open(std::string& error);

  void ShowWindow(std::span<const ControlState, kControlCount> controls) override;
  void WaitTick() override;
  void TitleWaits(std::span<const ControlState, kControlCount> controls) override;
  bool TakeTypedSpeed(Text& text) override;

  bool KeyDown(int16_t virtual_key) override;
  void FlushKeyMessage() override;
  void Sleep(uint32_t milliseconds) override;

  void ScreenSize(int32_t& width, int32_t& height) override;
  void PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void PresentDisplay(const Surface& display, const PlayfieldChanges& changed) override;
  void RedrawControl(ControlId id, const ControlState& control) override;
  void RedrawWindow(std::span<const ControlState, kControlCount> controls) override;
  void ControlHidden(ControlId id) override;

  void OpenChannel(Channel channel, const std::string& path) override {
    audio_.OpenChannel(channel, path);
  }
  void ChannelCommand(Channel channel, SoundCommand command) override {
    audio_.ChannelCommand(channel, command);
  }

  void EndStep(StepKind kind, std::string_view trace_line) override;
  void ReportFatal(const std::string& message) override;

 private:
  // --- events ---
  void Pump();
  // A signal or the display's loss asked the game to end: as the close button does.
  void HearEndRequest() {
    if (!end_heard_ && EndAsked()) {
      end_heard_ = true;
      keys_.Close();
    }
  }
  void Handle(const SDL_Event& e);
  void OnKey(const SDL_KeyboardEvent& key);
  // Waits up to `timeout_ms` for an event.
  bool WaitEvent(SDL_Event& e, int timeout_ms);
  // Once the title shows: the sound device and the gamepads.
  void StartTheRest();

  // --- the picture ---
  void Show(const Surface* presented = nullptr);
  void ShowIfNeeded() {
    if (dirty_ || window_.exposed() || Look() != shown_look_) Show();
  }
  Overlay Look() const;
  void RepaintTitle();
  void SaveScreenshot();
  FontPainter* Painter();

  // --- time ---
  // Waits until `due` on the pacing clock, answering the window meanwhile; false when it
  // ended early because the player wants to quit (only when `escapable`).
  bool WaitUntil(uint64_t due, bool escapable);

  // --- the speed box ---
  bool EditingAllowed() const;
  Text& SpeedText() { return controls_[static_cast<size_t>(ControlId::wait)].text; }
  const Text& SpeedText() const { return controls_[static_cast<size_t>(ControlId::wait)].text; }

  SdlLibrary sdl_;
  SdlWindow window_;
  std::future<std::unique_ptr<FontPainter>> fonts_;  // opening on their own thread
  std::unique_ptr<FontPainter> painter_;
  bool painter_ready_ = false;
  SdlAudio audio_;
  bool rest_started_ = false;
  bool shown_ = false;  // start-up is done and the window shows the game
  bool dirty_ = false;  // the image changed since it was last shown
  Overlay shown_look_;  // the overlay the window shows
  // What the presents not yet shown changed in the playfield (presents can come while
  // the window is not shown yet).
  PlayfieldChanges unshown_;

  const KeyScript* replay_;
  KeyScriptCursor cursor_;
  KeyLogFile key_log_;
  GameKeys keys_;
  bool end_heard_ = false;
  uint64_t input_at_last_tick_ = ~0ull;

  SpeedBox speed_box_;
  // The controls as the game last told of them, the speed box with the player's typing.
  std::array<ControlState, kControlCount> controls_{};
  bool title_waits_ = false;          // between a title tick and the next
  bool speed_typed_ = false;          // the speed box changed since the last tick
  bool told_editable_ = false;        // the speed box's state as SpeedBoxState last told it
  bool told_focused_ = false;
  const Surface* display_ = nullptr;  // the playfield the game presents
  Surface no_display_;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> present_log_{nullptr, &std::fclose};
  uint64_t start_ = 0;
  uint64_t last_present_ = 0;  // 0: nothing presented yet
  uint64_t last_pump_ = 0;
};

SdlPlatform::~SdlPlatform() {
  if (fonts_.valid()) fonts_.wait();
}

bool SdlPlatform::Open(std::string& error) {
  // The fonts are read while SDL meets the window system (where there are threads).
  fonts_ = std::async(SideWorkLaunch(), [] {
    std::string font_error;
    std::unique_ptr<FontPainter> painter = FontPainter::Create(font_error);
    if (!painter) std::fprintf(stderr, "zanthor: no text in the window: %s\n", font_error.c_str());
    return painter;
  });
  if (!sdl_.Start()) {
    error = sdl_.error() + " (" + kNoDisplayHint + ")";
    return false;
  }
  // Without a display SDL falls back to a driver that draws nowhere: a window nobody sees
  // and a game without an end. Those are for whoever asks for them by name.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    error = std::string("there is no display (") + kNoDisplayHint + ")";
    return false;
  }
  TightenTimerSlack();
  start_ = MonotonicNow();
  // A save that waits for a lock held by another program keeps the window answering.
  Record().SetLockWait([this](uint32_t milliseconds) {
    WaitUntil(MonotonicNow() + uint64_t{milliseconds} * kNanosPerMs, false);
  });
  SDL_Rect usable{0, 0, kContentWidth, kContentHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kContentWidth, kContentHeight};
  if (!window_.Create(FirstWindowScaleOn(usable.w, usable.h), error)) return false;
  WatchForLostDisplay(window_.handle());
  // Typing reaches the speed box only while it has the focus.
  SDL_StopTextInput();
  SetMusicBackEnd(audio_);

  if (const char* log = std::getenv("ZANTHOR_PRESENT_LOG"); log && *log) {
    present_log_.reset(std::fopen(log, "a"));
    if (present_log_) {
      // Line by line, for whoever reads it while the game runs.
      std::setvbuf(present_log_.get(), nullptr, _IOLBF, 0);
      std::fprintf(present_log_.get(), "# drawing: %s\n", window_.drawing().c_str());
    }
  }
  return true;
}

FontPainter* SdlPlatform::Painter() {
  if (!painter_ready_) {
    painter_ = fonts_.get();
    painter_ready_ = true;
    window_.image().SetPainter(painter_.get());
    speed_box_.SetPainter(painter_.get());
  }
  return painter_.get();
}

void SdlPlatform::StartTheRest() {
  if (rest_started_) return;
  rest_started_ = true;
  audio_.Start();
  // Without joystick support the game is played on the keyboard alone.
  if (SdlOpensGamepads()) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// --- the window's life -------------------------------------------------------------------

void SdlPlatform::ShowWindow(std::span<const ControlState, kControlCount> controls) {
  std::copy(controls.begin(), controls.end(), controls_.begin());
  Surface icon;
  std::string error;
  if (LoadBmpFile(PathOf("\\zanthor-icon.bmp"), icon, error)) window_.SetIcon(icon, kIconKey);
  // Start-up is done: the window shows the controls as it left them.
  Painter();
  shown_ = true;
  window_.image().SnapshotAll(controls_);
  window_.Exposed();
  Show();
  Pump();
  input_at_last_tick_ = keys_.events();
}

void SdlPlatform::TitleWaits(std::span<const ControlState, kControlCount> controls) {
  std::copy(controls.begin(), controls.end(), controls_.begin());
  title_waits_ = true;
}

bool SdlPlatform::TakeTypedSpeed(Text& text) {
  if (!speed_typed_) return false;
  speed_typed_ = false;
  text = SpeedText();
  return true;
}

void SdlPlatform::WaitTick() {
  Pump();
  if (!title_waits_) {
    // Between two rounds: the next one starts at once.
    if (speed_box_.focused()) speed_box_.Blur();
    ShowIfNeeded();
    input_at_last_tick_ = keys_.events();
    return;
  }
  RepaintTitle();
  StartTheRest();  // the title shows: now the sound and the pads
  // A title tick only looks at the keys, so one without new input would change nothing:
  // the window sleeps until something happens, painting itself meanwhile. A replay's
  // keys come from its script: its ticks follow one another at the pace of the frames.
  bool waited = false;
  while (replay_ ? !waited : keys_.events() == input_at_last_tick_) {
    HearEndRequest();
    if (end_heard_) break;  // the tick sees Esc
    int timeout = replay_ ? kReplayTickMs : kTitleWaitMs;
    if (speed_box_.focused()) {
      // Up to the caret's next blink.
      const uint64_t blink = speed_box_.UntilBlink(MonotonicNow());
      timeout = std::min<int>(timeout, static_cast<int>(blink / kNanosPerMs) + 1);
    }
    SDL_Event e;
    if (WaitEvent(e, timeout)) {
      Handle(e);
      Pump();
    }
    RepaintTitle();
    waited = true;
  }
  input_at_last_tick_ = keys_.events();
  title_waits_ = false;  // the tick itself is the game's
}

void SdlPlatform::RepaintTitle() {
  if (speed_box_.focused() && !EditingAllowed()) speed_box_.Blur();
  // Between title ticks the window paints every control as it is now.
  if (window_.image().SnapshotAll(controls_)) dirty_ = true;
  ShowIfNeeded();
}

// --- events ----------------------------------------------------------------------------------

void SdlPlatform::Pump() {
  last_pump_ = MonotonicNow();
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(e);
  HearEndRequest();
}

void SdlPlatform::Handle(const SDL_Event& e) {
  if (keys_.Handle(e)) return;
  switch (e.type) {
    case SDL_QUIT:
      keys_.Close();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          keys_.Close();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          window_.SizeChanged();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          window_.Exposed();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      window_.DeviceReset();
      break;
    case SDL_KEYDOWN:
      OnKey(e.key);
      break;
    case SDL_TEXTINPUT:
      if (EditingAllowed() && speed_box_.Type(e.text.text, SpeedText(), MonotonicNow())) {
        speed_typed_ = true;
        dirty_ = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && EditingAllowed()) {
        int32_t x = -1, y = -1;
        if (!window_.ToPicture(e.button.x, e.button.y, x, y)) x = y = -1;
        speed_box_.Click(x, y, SpeedText(), MonotonicNow());
      }
      break;
    default:
      break;
  }
}

void SdlPlatform::OnKey(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  if (!key.repeat) {
    const bool alt_enter =
        (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
    if (sym == SDLK_F11 || alt_enter) {
      window_.ToggleFullscreen();
      return;
    }
    if (sym == SDLK_F12) {
      SaveScreenshot();
      return;
    }
  }
  if (!EditingAllowed()) return;
  bool changed = false;
  if (speed_box_.Key(key, SpeedText(), MonotonicNow(), changed)) {
    if (changed) speed_typed_ = true;
    dirty_ = true;
  }
}

bool SdlPlatform::WaitEvent(SDL_Event& e, int timeout_ms) {
  // SDL sleeps on the window system's connection, except while a joystick is attached (or
  // in the browser): then it looks for events every millisecond. The window looks every
  // 20 ms instead.
  if (SDL_NumJoysticks() <= 0 && WaitsForEventsAsleep()) {
    return SDL_WaitEventTimeout(&e, timeout_ms) != 0;
  }
  const uint64_t due =
      MonotonicNow() + static_cast<uint64_t>(std::max(timeout_ms, 0)) * kNanosPerMs;
  for (;;) {
    SDL_PumpEvents();
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    const uint64_t now = MonotonicNow();
    if (now >= due) return false;
    SleepUntil(std::min(due, now + kPumpEveryNanos));
  }
}

bool SdlPlatform::KeyDown(int16_t virtual_key) {
  // A frame asks for several keys at once: one look at the events serves them all.
  if (MonotonicNow() - last_pump_ >= kNanosPerMs) Pump();
  const uint8_t key = KeyBitOf(virtual_key);
  bool down;
  if (replay_) {
    // A replay plays the script's keys; only Esc and the close button still count.
    down = (cursor_.Keys() & key) != 0;
    if (key == kKeyEsc && keys_.Query(kKeyEsc)) down = true;
  } else {
    down = keys_.Query(key);
  }
  if (down) key_log_.Saw(key);
  return down;
}

void SdlPlatform::FlushKeyMessage() {
  // One pending keyboard event leaves the queue unseen, as the game has always done it.
  SDL_PumpEvents();
  SDL_Event e;
  SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP);
}

void SdlPlatform::EndStep(StepKind kind, std::string_view /*trace_line*/) {
  key_log_.EndStep();
  StepEnded();
  if (kind == StepKind::Quit) {
    std::string error;
    if (!key_log_.Finish(error)) {
      std::fprintf(stderr, "zanthor: the key log is incomplete: %s\n", error.c_str());
    }
  }
  if (replay_) cursor_.Advance();
}

// --- time -----------------------------------------------------------------------------------

bool SdlPlatform::WaitUntil(uint64_t due, bool escapable) {
  for (;;) {
    if (escapable && keys_.Peek(kKeyEsc)) return false;
    const uint64_t now = MonotonicNow();
    if (now >= due) return true;
    // Asleep to the very moment, waking at least every 20 ms to answer the window.
    const uint64_t wake = std::min(due, now + kPumpEveryNanos);
    SleepUntil(wake);
    if (wake == due) return true;
    Pump();
    if (window_.exposed()) Show();
  }
}

void SdlPlatform::Sleep(uint32_t milliseconds) {
  // Every frame sleeps just before it reads the keys: here the frame waits for its turn,
  // 1/60 s after the last picture, with the game's own delay on top. The keys are then
  // read right after the wait, and the frame goes to the screen as soon as it is drawn.
  if (milliseconds > 0) ShowIfNeeded();  // what was redrawn shows during the pause
  const uint64_t now = MonotonicNow();
  const uint64_t turn = last_present_ == 0 ? now : std::max(now, last_present_ + kFrameNanos);
  WaitUntil(turn + uint64_t{milliseconds} * kNanosPerMs, true);
  Pump();  // the keys as they are now
}

// --- the screen and the picture ------------------------------------------------------------

void SdlPlatform::ScreenSize(int32_t& width, int32_t& height) {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  } else {
    width = kWindowWidth;
    height = kWindowHeight;
  }
}

void SdlPlatform::PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) {
  // The game centres a 640 x 480 window; ours may be a multiple of its content, around the
  // same middle.
  window_.CentreOn(left, top, width, height);
}

bool SdlPlatform::EditingAllowed() const {
  return !replay_ && shown_ && title_waits_ &&
         controls_[static_cast<size_t>(ControlId::wait)].visible;
}

Overlay SdlPlatform::Look() const {
  return speed_box_.Look(SpeedText(), EditingAllowed(), MonotonicNow());
}

void SdlPlatform::Show(const Surface* presented) {
  dirty_ = false;
  if (!shown_) return;
  const Overlay look = Look();
  window_.Show(presented, presented ? &unshown_ : nullptr, display_ ? *display_ : no_display_,
               look);
  shown_look_ = look;
  if (presented) unshown_.Clear();
  const bool editable = EditingAllowed(), focused = speed_box_.focused();
  if (editable != told_editable_ || focused != told_focused_) {
    told_editable_ = editable;
    told_focused_ = focused;
    const ControlDesign& box = Design(ControlId::wait);
    SpeedBoxState(editable, focused, Rect{box.x, box.y, box.w, box.h});
  }
}

void SdlPlatform::PresentDisplay(const Surface& display, const PlayfieldChanges& changed) {
  display_ = &display;
  unshown_.Add(changed);
  if (!shown_) return;
  const uint64_t now = MonotonicNow();
  Show(&display);
  last_present_ = now;
  if (present_log_) {
    std::fprintf(present_log_.get(), "%.3f\n",
                 static_cast<double>(now - start_) / static_cast<double>(kNanosPerMs));
  }
}

void SdlPlatform::RedrawControl(ControlId id, const ControlState& control) {
  controls_[static_cast<size_t>(id)] = control;
  window_.image().Snapshot(id, control);
  dirty_ = true;
}

void SdlPlatform::RedrawWindow(std::span<const ControlState, kControlCount> controls) {
  std::copy(controls.begin(), controls.end(), controls_.begin());
  window_.image().SnapshotAll(controls_);
  dirty_ = true;
}

void SdlPlatform::ControlHidden(ControlId id) {
  controls_[static_cast<size_t>(id)].visible = false;
  window_.image().Hide(id);
  dirty_ = true;
}

void SdlPlatform::SaveScreenshot() {
  if (!shown_) return;
  Show();  // with every change so far
  auto picture = std::make_shared<Surface>();
  if (!window_.ShownPicture(*picture)) {
    std::fprintf(stderr, "zanthor: cannot save a screenshot: the window shows no picture\n");
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The picture is deflated and written off the frame loop: the game plays on meanwhile.
  RunBeside([picture, name = ScreenshotName(local)] {
    std::string path, note, error;
    if (!WriteScreenshot(*picture, name, path, note, error)) {
      std::fprintf(stderr, "zanthor: cannot save a screenshot: %s\n", error.c_str());
    } else if (note.empty()) {
      std::fprintf(stderr, "zanthor: screenshot saved to %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "zanthor: screenshot saved to %s (%s)\n", path.c_str(), note.c_str());
    }
  });
}

// --- ending ---------------------------------------------------------------------------------

void SdlPlatform::ReportFatal(const std::string& message) {
  std::string error;
  key_log_.Finish(error);  // what was played up to the error
  std::fprintf(stderr, "zanthor: %s\n", message.c_str());
  // A replay has no player to click the box away: the line says it. Nor does a game that
  // was asked to end.
  if (replay_ || EndAsked() || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Nothing is left to keep: whatever ends the game now ends it at once, the box with it.
  std::fflush(nullptr);
  EndAtOnceOnSignal();
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ZANTHOR", message.c_str(),
                           shown_ ? window_.handle() : nullptr);
}

}  // namespace

std::unique_ptr<Platform> OpenSdlPlatform(const KeyScript* replay, std::FILE* key_log,
                                          const std::string& soundfont, std::string& error) {
  auto platform = std::make_unique<SdlPlatform>(replay, key_log);
  if (!soundfont.empty()) platform->SetSoundfont(soundfont);
  if (!platform->Open(error)) return nullptr;
  return platform;
}

}  // namespace zanthor
