// The game in a real window over SDL2. The window owns everything it shows and plays
// through: the window and what draws into it, the fonts, the sound, the gamepads. It
// learns the keys from its events (and from a key script when one is replayed), paces the
// frames on one clock, and answers the system whenever the game asks it for keys or time.
//
// The 640 x 480 picture is drawn one of two ways. With a renderer on the graphics card it
// lives in a streaming texture, scaled onto the window. In software it lives in the
// window's own surface: straight there when the window shows it at its own size, else in
// a buffer of ours that is scaled onto the surface. Either way a present writes only what
// changed: the playfield straight from the game's display and the few boxes over it.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <sys/stat.h>
#include <time.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "platform/bmp.h"
#include "platform/key_script.h"
#include "platform/mci_command.h"
#include "platform/png.h"
#include "platform/sdl/drawing_choice.h"
#include "platform/sdl/key_state.h"
#include "platform/sdl/screenshot_file.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/wait_editor.h"
#include "platform/sdl/window_fit.h"
#include "render/window_image.h"

namespace zanthor {
namespace {

struct SdlDelete {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
  void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
};
template <typename T>
using SdlPtr = std::unique_ptr<T, SdlDelete>;

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// SDL itself: video, events and game controllers. The sound starts its own subsystem.
class SdlLibrary {
 public:
  SdlLibrary() {
    // Drawing in software goes into the window's surface as the window system holds it,
    // not into a texture that SDL would keep over OpenGL for it (SDL settles that as its
    // video starts). The user's SDL_FRAMEBUFFER_ACCELERATION still decides.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ok_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!ok_) {
      error_ = SDL_GetError();
      return;
    }
    // Without joystick support the game is played on the keyboard alone.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  ~SdlLibrary() { SDL_Quit(); }
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

// The keyboard keys the game polls. Either Ctrl fires.
struct KeyboardKey {
  SDL_Scancode scancode;
  uint8_t game_key;
};
constexpr std::array<KeyboardKey, 7> kKeyboardKeys = {{
    {SDL_SCANCODE_LEFT, kKeyLeft},
    {SDL_SCANCODE_UP, kKeyUp},
    {SDL_SCANCODE_RIGHT, kKeyRight},
    {SDL_SCANCODE_DOWN, kKeyDown},
    {SDL_SCANCODE_LCTRL, kKeyCtrl},
    {SDL_SCANCODE_RCTRL, kKeyCtrl},
    {SDL_SCANCODE_ESCAPE, kKeyEsc},
}};

// The caret blinks at the usual rate.
constexpr uint64_t kCaretBlinkMs = 530;
// A replayed title tick comes this often (ms), about one frame.
constexpr int kReplayTickMs = 16;
// While the title waits for input, the window wakes up this often (ms) at most: for a
// gamepad plugged in, or for the caret's blink.
constexpr int kTitleWaitMs = 100;
// Sleeps and frame waits answer the window at least this often (ms): a frame's wait at
// 60 frames a second is then one sleep, and Esc still ends a long sleep at once.
constexpr uint64_t kPumpEveryMs = 20;

// The pacing clock: nanoseconds on the monotonic clock, the one the sleeps wait on.
constexpr uint64_t kNanosPerMs = 1000000;
constexpr uint64_t kNanosPerSecond = 1000 * kNanosPerMs;

uint64_t MonotonicNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * kNanosPerSecond + static_cast<uint64_t>(t.tv_nsec);
}

// Sleeps until the monotonic clock reads `due`. An absolute deadline neither drifts by
// the time it takes to get here nor oversleeps on a late wake-up's account.
void SleepUntil(uint64_t due) {
#ifdef TIMER_ABSTIME
  timespec t{};
  t.tv_sec = static_cast<time_t>(due / kNanosPerSecond);
  t.tv_nsec = static_cast<long>(due % kNanosPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
#else
  const uint64_t now = MonotonicNow();
  if (due > now) std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
#endif
}

// GL_RENDERER of the renderer's OpenGL, or nothing when it does not draw with OpenGL.
std::string GlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
  const std::string_view name = info.name;
  if (name != "opengl" && name != "opengles2") return "";
  // The renderer's context is the current one.
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return "";
  const GLubyte* text = get_string(GL_RENDERER);
  return text ? reinterpret_cast<const char*>(text) : "";
}

class SdlPlatform final : public Platform {
 public:
  SdlPlatform(const KeyScript* replay, FilePtr record)
      : replay_(replay), cursor_(replay), key_log_(record.release()) {}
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
    if (audio_) audio_->OpenChannel(channel, path);
  }
  void ChannelCommand(Channel channel, SoundCommand command) override {
    if (audio_) audio_->ChannelCommand(channel, command);
  }

  void EndStep(StepKind kind, std::string_view trace_line) override;
  void ReportFatal(const std::string& message) override;

 private:
  struct Pad {
    SdlPtr<SDL_GameController> controller;
    SDL_JoystickID id = -1;
  };

  // --- events ---
  void Pump();
  void Handle(const SDL_Event& e);
  void OnKey(const SDL_KeyboardEvent& key);
  void OnText(const char* text);
  void OnClick(int32_t window_x, int32_t window_y);
  void Close();
  void OpenPad(int device_index);
  void ClosePad(SDL_JoystickID id);
  void UpdatePad(SDL_JoystickID id);
  Pad* FindPad(SDL_JoystickID id, int& slot);

  // --- the picture ---
  bool CreateMainWindow(std::string& error);
  bool ChooseDrawing(std::string& error);
  bool UseRenderer(std::string& error);
  void UseSurface();
  void OutputSize(int& width, int& height) const;
  void UpdateViewport();
  // Brings the window up to date; `presented` is the playfield presented now, if one is.
  void Show(const Surface* presented = nullptr);
  void ShowIfNeeded() {
    if (dirty_ || exposed_) Show();
  }
  void ShowOnSurface(const Surface* presented, bool exposed, bool caret,
                     const WindowRect& caret_at);
  void ShowWithRenderer(const Surface* presented, bool caret, const WindowRect& caret_at);
  bool AcquireSurface();
  PixelView SurfaceView() const;
  PixelView FrameView() { return PixelView{frame_.pixels.data(), kWindowWidth}; }
  SDL_Rect ToOutput(const WindowRect& r) const;
  WindowRect CaretPlace();
  bool ShownPicture(Surface& picture);
  void RecreateTexture();
  void RepaintTitle();
  void ToggleFullscreen();
  void SaveScreenshot();
  void LoadIcon();

  // --- time ---
  static uint64_t Now() { return MonotonicNow(); }
  static uint64_t Ticks(uint64_t milliseconds) { return milliseconds * kNanosPerMs; }
  // Waits until `due` on the pacing clock, answering the window meanwhile; false when
  // it ended early because the player wants to quit (only when `escapable`).
  bool WaitUntil(uint64_t due, bool escapable);
  bool EscapeWanted() const { return keys_.Peek(kKeyEsc); }
  // Waits up to `timeout_ms` for an event.
  bool WaitEvent(SDL_Event& e, int timeout_ms);

  // --- the speed box ---
  bool EditingAllowed() const;
  void Focus();
  void Blur();
  bool CaretOn() const;

  // --- the record of the session's keys ---

  SdlLibrary sdl_;
  SdlPtr<SDL_Window> window_;
  int32_t first_scale_ = 1;
  std::unique_ptr<FontPainter> painter_;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<WindowImage> image_;
  Viewport viewport_;
  bool shown_ = false;    // the window is on the screen
  bool dirty_ = false;    // the image changed since it was last shown
  // What the presents not yet shown changed in the playfield (presents can come while
  // the window is not shown).
  PlayfieldChanges unshown_;
  const PlayfieldChanges* Unshown(const Surface* presented) const { return presented ? &unshown_ : nullptr; }
  bool exposed_ = false;  // the system wants the window painted again
  bool fullscreen_ = false;
  bool caret_shown_ = false;

  // How the picture is drawn (see the top of the file).
  std::string drawing_;  // what draws it, in words
  // With a renderer: the texture holds the picture; when locking it does not hand back
  // what it holds, the picture is kept in frame_ and the changes are uploaded from there.
  SdlPtr<SDL_Renderer> renderer_;
  SdlPtr<SDL_Texture> texture_;
  bool texture_keeps_pixels_ = false;
  bool upload_all_ = false;  // the texture lost its pixels: frame_ goes up whole
  // In software: the window's surface (SDL's; null until fetched again after a resize),
  // holding the picture itself when `direct_`, else a scaled copy of frame_.
  bool software_ = false;
  SDL_Surface* surface_ = nullptr;
  bool direct_ = false;
  bool frame_current_ = false;  // frame_ holds the picture as shown
  Surface frame_;
  SdlPtr<SDL_Surface> frame_surface_;  // frame_'s pixels, for SDL's blits
  bool caret_on_surface_ = false;     // the caret is drawn on the surface, at caret_rect_
  WindowRect caret_rect_;

  std::array<Pad, KeyState::kSourceCount - KeyState::kFirstPad> pads_{};
  KeyState keys_;
  uint8_t keyboard_down_ = 0;  // bits of kKeyboardKeys
  uint64_t input_events_ = 0;  // key, button, pad and close events so far
  uint64_t input_at_last_tick_ = ~0ull;

  const KeyScript* replay_;
  KeyScriptCursor cursor_;
  KeyLogFile key_log_;
  FilePtr present_log_;

  uint64_t start_ = 0;
  uint64_t frame_ticks_ = 0;   // 1/60 s
  uint64_t last_present_ = 0;  // 0: nothing presented yet
  uint64_t slept_ticks_ = 0;   // the game's sleeps since the last present
  uint64_t caret_epoch_ = 0;
  uint64_t last_pump_ = 0;

  WaitEditor editor_;
  // The controls as the game last told of them, the speed box with the player's typing.
  std::array<ControlState, kControlCount> controls_{};
  bool title_waits_ = false;   // between a title tick and the next
  bool speed_typed_ = false;   // the speed box changed since the last tick
  const Surface* display_ = nullptr;  // the playfield the game presents
  Text& SpeedText() { return controls_[static_cast<size_t>(ControlId::wait)].text; }
  // The playfield as it is now, for a repaint without a present.
  const Surface& Latest() const { return display_ ? *display_ : empty_display_; }
  Surface empty_display_;
};

SdlPlatform::~SdlPlatform() = default;

bool SdlPlatform::Open(std::string& error) {
  if (!sdl_.ok()) {
    error = sdl_.error();
    return false;
  }
#ifdef __linux__
  // The frame waits wake when asked, not up to 50 microseconds later as the system
  // would allow itself to gather wake-ups.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  start_ = Now();
  frame_ticks_ = (kNanosPerSecond + 30) / 60;
  caret_epoch_ = start_;

  // Whole multiples of the picture, pixel for pixel.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_Rect usable{0, 0, kWindowWidth, kWindowHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kWindowWidth, kWindowHeight};
  first_scale_ = FirstWindowScale(usable.w, usable.h);
  if (!CreateMainWindow(error) || !ChooseDrawing(error)) return false;
  // Typing reaches the speed box only while it has the focus.
  SDL_StopTextInput();

  std::string font_error;
  painter_ = FontPainter::Create(font_error);
  if (!painter_) std::fprintf(stderr, "zanthor: no text in the window: %s\n", font_error.c_str());
  image_ = std::make_unique<WindowImage>();
  image_->SetPainter(painter_.get());
  audio_ = std::make_unique<SdlAudio>();
  SetMusicBackEnd(*audio_);

  if (const char* log = std::getenv("ZANTHOR_PRESENT_LOG"); log && *log) {
    present_log_.reset(std::fopen(log, "a"));
    if (present_log_) {
      // Line by line, for whoever reads it while the game runs.
      std::setvbuf(present_log_.get(), nullptr, _IOLBF, 0);
      std::fprintf(present_log_.get(), "# drawing: %s\n", drawing_.c_str());
    }
  }
  UpdateViewport();
  return true;
}

bool SdlPlatform::CreateMainWindow(std::string& error) {
  window_.reset(SDL_CreateWindow("ZANTHOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kWindowWidth * first_scale_, kWindowHeight * first_scale_,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_.get(), kWindowWidth, kWindowHeight);
  return true;
}

bool SdlPlatform::ChooseDrawing(std::string& error) {
  // The user's choice of SDL renderer decides.
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (forced && *forced) {
    if (AsksForSoftware(forced)) {
      UseSurface();
      return true;
    }
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (renderer_) return UseRenderer(error);
    std::fprintf(stderr, "zanthor: no renderer \"%s\" (%s): drawing in software\n", forced,
                 SDL_GetError());
    UseSurface();
    return true;
  }
  // Else the graphics card's, unless its OpenGL is drawn by the processor: then SDL's
  // software drawing costs a fraction of it. Without any graphics device it cannot be
  // anything else, and the OpenGL is not even loaded.
  if (!MayHaveGraphicsDevice("/dev")) {
    UseSurface();
    drawing_ += " (no graphics device)";
    return true;
  }
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
  if (renderer_) {
    const std::string gl = GlRendererName(renderer_.get());
    if (!IsSoftwareGl(gl)) return UseRenderer(error);
    renderer_.reset();
    // SDL made the window one for OpenGL; a plain one is drawn in software.
    if (!CreateMainWindow(error)) return false;
    UseSurface();
    drawing_ += " (the OpenGL is " + gl + ")";
    return true;
  }
  UseSurface();
  return true;
}

bool SdlPlatform::UseRenderer(std::string& error) {
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, kWindowWidth, kWindowHeight));
  if (!texture_) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_.get(), &info);
  const std::string name = info.name ? info.name : "?";
  texture_keeps_pixels_ = LockKeepsPixels(name);
  if (!texture_keeps_pixels_) frame_.Resize(kWindowWidth, kWindowHeight);
  drawing_ = "renderer " + name;
  if (const std::string gl = GlRendererName(renderer_.get()); !gl.empty()) drawing_ += " on " + gl;
  return true;
}

void SdlPlatform::UseSurface() {
  software_ = true;
  drawing_ = "software, into the window's surface";
}

void SdlPlatform::OutputSize(int& width, int& height) const {
  width = kWindowWidth;
  height = kWindowHeight;
  if (software_) {
    // The surface has as many pixels as the window (SDL_GetWindowSizeInPixels came later).
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window_.get(), &width, &height);
#else
    SDL_GetWindowSize(window_.get(), &width, &height);
#endif
  } else {
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  }
}

void SdlPlatform::ShowWindow(std::span<const ControlState, kControlCount> controls) {
  std::copy(controls.begin(), controls.end(), controls_.begin());
  LoadIcon();
  // Start-up is done: the window appears with the controls as it left them.
  SDL_ShowWindow(window_.get());
  shown_ = true;
  UpdateViewport();
  image_->SnapshotAll(controls_);
  Show();
  Pump();
  input_at_last_tick_ = input_events_;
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

void SdlPlatform::LoadIcon() {
  Surface icon;
  std::string error;
  if (!LoadBmpFile(PathOf("\\zanthor-icon.bmp"), icon, error)) return;  // no icon then
  SdlPtr<SDL_Surface> surface(
      SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return;
  SDL_LockSurface(surface.get());
  for (int32_t y = 0; y < icon.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            static_cast<ptrdiff_t>(y) * surface->pitch);
    for (int32_t x = 0; x < icon.width; ++x) {
      const uint32_t p = icon.At(x, y) & 0xFFFFFF;
      row[x] = p == 0xFF00FF ? 0 : (0xFF000000u | p);  // magenta is see-through
    }
  }
  SDL_UnlockSurface(surface.get());
  SDL_SetWindowIcon(window_.get(), surface.get());
}

// --- events ---------------------------------------------------------------------------

void SdlPlatform::Pump() {
  last_pump_ = Now();
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(e);
}

void SdlPlatform::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Close();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Close();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          UpdateViewport();
          exposed_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          exposed_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      RecreateTexture();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key);
      break;
    case SDL_TEXTINPUT:
      OnText(e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) OnClick(e.button.x, e.button.y);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      OpenPad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      UpdatePad(e.cbutton.which);
      break;
    case SDL_CONTROLLERAXISMOTION:
      UpdatePad(e.caxis.which);
      break;
    default:
      break;
  }
}

void SdlPlatform::Close() {
  // The close button holds Esc from now on: the game saves and quits at its next look.
  keys_.SetHeld(KeyState::kCloseButton, kKeyEsc);
  ++input_events_;
}

void SdlPlatform::OnKey(const SDL_KeyboardEvent& key) {
  ++input_events_;
  const bool down = key.type == SDL_KEYDOWN;
  for (size_t i = 0; i < kKeyboardKeys.size(); ++i) {
    if (kKeyboardKeys[i].scancode != key.keysym.scancode) continue;
    const auto bit = static_cast<uint8_t>(1u << i);
    keyboard_down_ = down ? static_cast<uint8_t>(keyboard_down_ | bit)
                          : static_cast<uint8_t>(keyboard_down_ & ~bit);
    uint8_t held = 0;
    for (size_t k = 0; k < kKeyboardKeys.size(); ++k) {
      if (keyboard_down_ & (1u << k)) held |= kKeyboardKeys[k].game_key;
    }
    keys_.SetHeld(KeyState::kKeyboard, held);
  }
  if (!down) return;

  const SDL_Keycode sym = key.keysym.sym;
  if (!key.repeat) {
    const bool alt_enter =
        (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
    if (sym == SDLK_F11 || alt_enter) {
      ToggleFullscreen();
      return;
    }
    if (sym == SDLK_F12) {
      SaveScreenshot();
      return;
    }
  }

  if (!EditingAllowed()) return;
  if (sym == SDLK_TAB) {
    if (!key.repeat) editor_.focused() ? Blur() : Focus();
    return;
  }
  if (!editor_.focused()) return;
  Text& text = SpeedText();
  const Text before = text;
  switch (sym) {
    case SDLK_BACKSPACE:
      editor_.Backspace(text);
      break;
    case SDLK_DELETE:
      editor_.Delete(text);
      break;
    case SDLK_HOME:
      editor_.Home();
      break;
    case SDLK_END:
      editor_.End(text);
      break;
    case SDLK_LEFT:
      editor_.Left(text);
      break;
    case SDLK_RIGHT:
      editor_.Right(text);
      break;
    default:
      return;
  }
  if (!(before == text.view())) speed_typed_ = true;
  caret_epoch_ = Now();  // the caret stays lit while it moves
  dirty_ = true;
}

void SdlPlatform::OnText(const char* text) {
  ++input_events_;
  if (!EditingAllowed() || !editor_.focused()) return;
  if (editor_.Type(SpeedText(), text)) {
    speed_typed_ = true;
    dirty_ = true;
  }
  caret_epoch_ = Now();
}

void SdlPlatform::OnClick(int32_t window_x, int32_t window_y) {
  ++input_events_;
  if (!EditingAllowed()) return;
  // Window coordinates to output pixels (they differ on high-density screens).
  int window_w = 1, window_h = 1, output_w = 1, output_h = 1;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  OutputSize(output_w, output_h);
  int32_t x = 0, y = 0;
  const bool inside = ToPicture(viewport_, (window_x + 0.5) * output_w / window_w,
                                (window_y + 0.5) * output_h / window_h, x, y);
  const ControlDesign& box = Design(ControlId::wait);
  if (!inside || x < box.x || x >= box.x + box.w || y < box.y || y >= box.y + box.h) {
    if (editor_.focused()) Blur();
    return;
  }
  if (!editor_.focused()) {
    Focus();
    return;
  }
  // A click in the focused box puts the caret at the nearest gap between characters.
  const Text& text = SpeedText();
  if (!painter_) return;
  size_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (size_t at = 0; at <= text.size(); ++at) {
    const int32_t cx = painter_->CaretX(box.x, box.w, box.font, box.align, text.view(), at);
    const int32_t distance = cx > x ? cx - x : x - cx;
    if (distance < best_distance) {
      best_distance = distance;
      best = at;
    }
  }
  editor_.PlaceCaret(text, best);
  caret_epoch_ = Now();
  dirty_ = true;
}

SdlPlatform::Pad* SdlPlatform::FindPad(SDL_JoystickID id, int& slot) {
  for (size_t i = 0; i < pads_.size(); ++i) {
    if (pads_[i].controller && pads_[i].id == id) {
      slot = static_cast<int>(i);
      return &pads_[i];
    }
  }
  return nullptr;
}

void SdlPlatform::OpenPad(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  SdlPtr<SDL_GameController> controller(SDL_GameControllerOpen(device_index));
  if (!controller) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
  int slot = 0;
  if (FindPad(id, slot)) return;  // already open
  for (Pad& pad : pads_) {
    if (pad.controller) continue;
    pad.controller = std::move(controller);
    pad.id = id;
    UpdatePad(id);
    return;
  }
}

void SdlPlatform::ClosePad(SDL_JoystickID id) {
  int slot = 0;
  Pad* pad = FindPad(id, slot);
  if (!pad) return;
  keys_.SetHeld(KeyState::kFirstPad + slot, 0);
  pad->controller.reset();
  pad->id = -1;
}

void SdlPlatform::UpdatePad(SDL_JoystickID id) {
  int slot = 0;
  Pad* pad = FindPad(id, slot);
  if (!pad) return;
  ++input_events_;
  SDL_GameController* c = pad->controller.get();
  auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
  PadControls controls;
  controls.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  controls.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  controls.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  controls.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  controls.stick_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  controls.stick_y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
  controls.a = button(SDL_CONTROLLER_BUTTON_A);
  controls.b = button(SDL_CONTROLLER_BUTTON_B);
  controls.x = button(SDL_CONTROLLER_BUTTON_X);
  controls.y = button(SDL_CONTROLLER_BUTTON_Y);
  controls.back = button(SDL_CONTROLLER_BUTTON_BACK);
  const uint8_t held = PadKeys(controls);
  keys_.SetHeld(KeyState::kFirstPad + slot, held);
}

// --- the event loop and the keys --------------------------------------------------------

void SdlPlatform::WaitTick() {
  if (!shown_) return;
  Pump();
  const bool title = title_waits_;
  if (!title) {
    // Between two rounds: the next one starts at once.
    if (editor_.focused()) Blur();
    ShowIfNeeded();
    input_at_last_tick_ = input_events_;
    return;
  }
  RepaintTitle();
  // A title tick only looks at the keys, so one without new input would change nothing:
  // the window sleeps until something happens, painting itself meanwhile. A replay's
  // keys come from its script: its ticks follow one another at the pace of the frames.
  bool waited = false;
  while (replay_ ? !waited : input_events_ == input_at_last_tick_) {
    int timeout = replay_ ? kReplayTickMs : kTitleWaitMs;
    if (editor_.focused()) {
      // Up to the caret's next blink.
      const uint64_t period = Ticks(kCaretBlinkMs);
      const uint64_t into = (Now() - caret_epoch_) % period;
      timeout = std::min<int>(timeout, static_cast<int>((period - into) / kNanosPerMs) + 1);
    }
    SDL_Event e;
    if (WaitEvent(e, timeout)) {
      Handle(e);
      Pump();
    }
    RepaintTitle();
    waited = true;
  }
  input_at_last_tick_ = input_events_;
  title_waits_ = false;  // the tick itself is the game's
}

void SdlPlatform::RepaintTitle() {
  if (editor_.focused() && !EditingAllowed()) Blur();
  // Between title ticks the window paints every control as it is now.
  if (image_->SnapshotAll(controls_)) dirty_ = true;
  if (CaretOn() != caret_shown_) dirty_ = true;
  ShowIfNeeded();
}

bool SdlPlatform::KeyDown(int16_t virtual_key) {
  // A frame asks for several keys at once: one look at the events serves them all.
  if (Now() - last_pump_ >= Ticks(1)) Pump();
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
  if (kind == StepKind::Quit) {
    std::string error;
    if (!key_log_.Finish(error)) std::fprintf(stderr, "zanthor: the key log is incomplete: %s\n", error.c_str());
  }
  if (replay_) cursor_.Advance();
}

// --- time -------------------------------------------------------------------------------

bool SdlPlatform::WaitUntil(uint64_t due, bool escapable) {
  for (;;) {
    if (escapable && EscapeWanted()) return false;
    const uint64_t now = Now();
    if (now >= due) return true;
    // Asleep to the very moment, waking at least every 20 ms to answer the window.
    const uint64_t wake = std::min(due, now + Ticks(kPumpEveryMs));
    SleepUntil(wake);
    if (wake == due) return true;
    Pump();
    if (exposed_) Show();
  }
}

bool SdlPlatform::WaitEvent(SDL_Event& e, int timeout_ms) {
  // SDL sleeps on the window system's connection, except while a joystick is attached:
  // then it looks for events every millisecond. The window looks every 20 ms instead.
  if (SDL_NumJoysticks() <= 0) return SDL_WaitEventTimeout(&e, timeout_ms) != 0;
  const uint64_t due = Now() + Ticks(static_cast<uint64_t>(std::max(timeout_ms, 0)));
  for (;;) {
    SDL_PumpEvents();
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    const uint64_t now = Now();
    if (now >= due) return false;
    SleepUntil(std::min(due, now + Ticks(kPumpEveryMs)));
  }
}

void SdlPlatform::Sleep(uint32_t milliseconds) {
  const uint64_t start = Now();
  const uint64_t length = Ticks(milliseconds);
  if (milliseconds > 0) ShowIfNeeded();  // what was redrawn shows during the pause
  if (Now() - last_pump_ >= Ticks(1)) Pump();  // the frame's tick has just looked
  if (WaitUntil(start + length, true)) {
    slept_ticks_ += length;
  } else {
    slept_ticks_ += Now() - start;  // cut short by Esc: only the time it took counts
  }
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
  // The game centres a 640 x 480 window; ours may be a multiple of it, around the same
  // middle.
  int w = width, h = height;
  SDL_GetWindowSize(window_.get(), &w, &h);
  SDL_Rect display{0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &display);
  SDL_SetWindowPosition(window_.get(), display.x + left + (width - w) / 2,
                        display.y + top + (height - h) / 2);
}

void SdlPlatform::UpdateViewport() {
  int w = kWindowWidth, h = kWindowHeight;
  OutputSize(w, h);
  viewport_ = FitPicture(w, h);
  // A window of a new size has a new surface, fetched when it is next shown.
  surface_ = nullptr;
  exposed_ = true;
}

bool SdlPlatform::CaretOn() const {
  if (!editor_.focused() || !EditingAllowed()) return false;
  return ((Now() - caret_epoch_) / Ticks(kCaretBlinkMs)) % 2 == 0;
}

// The caret in the speed box, in picture pixels: one pixel wide, a line high.
WindowRect SdlPlatform::CaretPlace() {
  const ControlDesign& box = Design(ControlId::wait);
  const Text& text = SpeedText();
  const int32_t line = painter_ ? painter_->LineHeight(box.font) : box.h - 4;
  const int32_t cx = painter_ ? painter_->CaretX(box.x, box.w, box.font, box.align, text.view(),
                                                 editor_.Caret(text))
                              : box.x + box.w - 2;
  return {cx, box.y + (box.h - line) / 2, 1, line};
}

// From picture pixels to output pixels, at least one of them.
SDL_Rect SdlPlatform::ToOutput(const WindowRect& r) const {
  auto ox = [this](int32_t x) { return viewport_.x + x * viewport_.w / kWindowWidth; };
  auto oy = [this](int32_t y) { return viewport_.y + y * viewport_.h / kWindowHeight; };
  return {ox(r.x), oy(r.y), std::max(1, ox(r.x + r.w) - ox(r.x)),
          std::max(1, oy(r.y + r.h) - oy(r.y))};
}

void SdlPlatform::Show(const Surface* presented) {
  const bool exposed = exposed_;
  dirty_ = false;
  exposed_ = false;
  if (!shown_ || !image_) return;
  const bool caret = CaretOn();
  const WindowRect caret_at = caret ? CaretPlace() : WindowRect{};
  // A caret drawn into the picture goes with its box painted again.
  if (caret_on_surface_ && !(caret && caret_at == caret_rect_)) image_->Damage(ControlId::wait);
  caret_shown_ = caret;
  if (software_) {
    ShowOnSurface(presented, exposed, caret, caret_at);
  } else {
    ShowWithRenderer(presented, caret, caret_at);
  }
}

PixelView SdlPlatform::SurfaceView() const {
  const ptrdiff_t pitch = surface_->pitch / static_cast<int>(sizeof(uint32_t));
  return PixelView{static_cast<uint32_t*>(surface_->pixels) + viewport_.y * pitch + viewport_.x,
                   pitch};
}

// Fetches the window's surface anew: its size decides the picture's place, and whether the
// picture can live in it at its own size. What it showed is gone unless frame_ holds it.
bool SdlPlatform::AcquireSurface() {
  surface_ = SDL_GetWindowSurface(window_.get());
  if (!surface_) return false;
  viewport_ = FitPicture(surface_->w, surface_->h);
  direct_ = surface_->format->format == SDL_PIXELFORMAT_RGB888 &&
            viewport_.w == kWindowWidth && viewport_.h == kWindowHeight;
  caret_on_surface_ = false;
  SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));  // the bars
  if (direct_) {
    // The picture moves into the surface: from frame_ when that holds it, else anew.
    if (frame_current_) {
      if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
      const PixelView to = SurfaceView();
      for (int32_t y = 0; y < kWindowHeight; ++y) {
        std::copy_n(frame_.Row(y), kWindowWidth, to.Row(y));
      }
      if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    } else {
      image_->Repaint();
    }
    frame_current_ = false;
    return true;
  }
  if (!frame_surface_) {
    frame_.Resize(kWindowWidth, kWindowHeight);
    frame_surface_.reset(SDL_CreateRGBSurfaceWithFormatFrom(
        frame_.pixels.data(), kWindowWidth, kWindowHeight, 32,
        kWindowWidth * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888));
    if (!frame_surface_) return false;
  }
  if (!frame_current_) image_->Repaint();
  frame_current_ = true;
  return true;
}

void SdlPlatform::ShowOnSurface(const Surface* presented, bool exposed, bool caret,
                                const WindowRect& caret_at) {
  bool whole = exposed;
  if (!surface_) {
    if (!AcquireSurface()) {
      surface_ = nullptr;
      return;
    }
    whole = true;
  }
  // The changed cells go to the screen one by one while they are few: the window system
  // then copies what changed, not the box around it all.
  constexpr int kMostCells = 32;
  std::array<SDL_Rect, kMostCells + 2> rects{};
  int count = 0;
  if (direct_) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    WindowRect besides;
    bool by_cells = false;
    const WindowRect r = image_->Update(SurfaceView(), presented, Latest(),
                                        Unshown(presented), &besides, &by_cells);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    const auto add = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
      if (w > 0 && h > 0) rects[count++] = SDL_Rect{viewport_.x + x, viewport_.y + y, w, h};
    };
    if (by_cells) {
      unshown_.ForEachRect([&](const PlayfieldChanges::Rect& c) {
        if (count <= kMostCells) add(kDisplayLeft + c.x, kDisplayTop + c.y, c.w, c.h);
      });
      if (count > kMostCells) count = 0;  // too many: the box around them all
    }
    if (by_cells && count > 0) {
      add(besides.x, besides.y, besides.w, besides.h);
    } else {
      add(r.x, r.y, r.w, r.h);
    }
    if (presented) unshown_.Clear();
  } else {
    WindowRect r = image_->Update(FrameView(), presented, Latest(), Unshown(presented));
    if (presented) unshown_.Clear();
    // Whole multiples take the changed part alone; a shrunk picture goes whole, so that
    // its rounding stays the same everywhere.
    const bool whole_multiple = viewport_.w % kWindowWidth == 0 &&
                                viewport_.h % kWindowHeight == 0 &&
                                viewport_.w / kWindowWidth == viewport_.h / kWindowHeight;
    if (whole || (!r.Empty() && !whole_multiple)) r = {0, 0, kWindowWidth, kWindowHeight};
    if (!r.Empty()) {
      SDL_Rect from{r.x, r.y, r.w, r.h};
      SDL_Rect to = ToOutput(r);
      SDL_BlitScaled(frame_surface_.get(), &from, surface_, &to);
      rects[count++] = ToOutput(r);
    }
  }
  caret_on_surface_ = caret;
  caret_rect_ = caret_at;
  if (caret) {
    const uint32_t c = Design(ControlId::wait).color;
    SDL_Rect at = ToOutput(caret_at);
    SDL_FillRect(surface_, &at, SDL_MapRGB(surface_->format, static_cast<uint8_t>(c >> 16),
                                           static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)));
    rects[count++] = at;
  }
  // To the screen: all of it when the system asks, else what changed.
  int status = 0;
  if (whole) {
    status = SDL_UpdateWindowSurface(window_.get());
  } else if (count > 0) {
    status = SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), count);
  }
  if (status != 0) {
    // The surface went with a change of size not yet heard of: anew at the next showing.
    surface_ = nullptr;
    exposed_ = true;
  }
}

void SdlPlatform::ShowWithRenderer(const Surface* presented, bool caret,
                                   const WindowRect& caret_at) {
  const WindowRect r = image_->Changes(presented != nullptr, Unshown(presented));
  if (!r.Empty()) {
    const SDL_Rect rect{r.x, r.y, r.w, r.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture_keeps_pixels_) {
      image_->Update(FrameView(), presented, Latest(), Unshown(presented));
      if (presented) unshown_.Clear();
      if (!upload_all_) {
        SDL_UpdateTexture(texture_.get(), &rect, frame_.Row(r.y) + r.x,
                          kWindowWidth * static_cast<int>(sizeof(uint32_t)));
      }
    } else if (SDL_LockTexture(texture_.get(), &rect, &pixels, &pitch) == 0) {
      // The lock hands out the texture's own pixels from the rectangle's corner on.
      const ptrdiff_t p = pitch / static_cast<int>(sizeof(uint32_t));
      image_->Update(PixelView{static_cast<uint32_t*>(pixels) - r.y * p - r.x, p}, presented,
                     Latest(), Unshown(presented));
      if (presented) unshown_.Clear();
      SDL_UnlockTexture(texture_.get());
    }
  }
  if (upload_all_) {
    SDL_UpdateTexture(texture_.get(), nullptr, frame_.pixels.data(),
                      kWindowWidth * static_cast<int>(sizeof(uint32_t)));
    upload_all_ = false;
  }
  if (viewport_.x > 0 || viewport_.y > 0) {
    // The black bars around the picture.
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
  }
  const SDL_Rect to{viewport_.x, viewport_.y, viewport_.w, viewport_.h};
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &to);
  if (caret) {
    const SDL_Rect at = ToOutput(caret_at);
    const uint32_t c = Design(ControlId::wait).color;
    SDL_SetRenderDrawColor(renderer_.get(), static_cast<uint8_t>(c >> 16),
                           static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255);
    SDL_RenderFillRect(renderer_.get(), &at);
  }
  SDL_RenderPresent(renderer_.get());
}

void SdlPlatform::RecreateTexture() {
  // The renderer lost its textures.
  if (software_) return;
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, kWindowWidth, kWindowHeight));
  if (texture_keeps_pixels_) {
    image_->Repaint();
  } else {
    upload_all_ = true;
  }
  exposed_ = true;
}

// The picture as the window shows it, without the caret.
bool SdlPlatform::ShownPicture(Surface& picture) {
  Show();  // with every change so far
  if (software_) {
    if (!surface_) return false;
    if (frame_current_) {
      image_->CopyShown(FrameView(), picture);
      return true;
    }
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    image_->CopyShown(SurfaceView(), picture);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    return true;
  }
  if (!texture_keeps_pixels_) {
    image_->CopyShown(FrameView(), picture);
    return true;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0) return false;
  image_->CopyShown(PixelView{static_cast<uint32_t*>(pixels),
                              pitch / static_cast<int>(sizeof(uint32_t))},
                    picture);
  SDL_UnlockTexture(texture_.get());
  return true;
}

void SdlPlatform::PresentDisplay(const Surface& display, const PlayfieldChanges& changed) {
  display_ = &display;
  unshown_.Add(changed);
  if (!image_) return;
  // No frame sooner than 1/60 s after the last one; the game's own sleeps come on top
  // (a sleep cut short by Esc counts only as long as it lasted, so this stays short).
  if (last_present_ != 0) WaitUntil(last_present_ + frame_ticks_ + slept_ticks_, false);
  const uint64_t now = Now();
  Show(&display);
  last_present_ = now;
  slept_ticks_ = 0;
  if (present_log_) {
    std::fprintf(present_log_.get(), "%.3f\n",
                 static_cast<double>(now - start_) / static_cast<double>(kNanosPerMs));
  }
}

void SdlPlatform::RedrawControl(ControlId id, const ControlState& control) {
  controls_[static_cast<size_t>(id)] = control;
  if (!image_) return;
  image_->Snapshot(id, control);
  dirty_ = true;
}

void SdlPlatform::RedrawWindow(std::span<const ControlState, kControlCount> controls) {
  std::copy(controls.begin(), controls.end(), controls_.begin());
  if (!image_) return;
  image_->SnapshotAll(controls_);
  dirty_ = true;
}

void SdlPlatform::ControlHidden(ControlId id) {
  if (!image_) return;
  image_->Hide(id);
  dirty_ = true;
}

void SdlPlatform::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  UpdateViewport();
}

void SdlPlatform::SaveScreenshot() {
  if (!image_) return;
  std::string folder = PicturesFolder([](const char* name) { return std::getenv(name); },
                                      [](const std::string& path) {
                                        struct stat st {};
                                        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                                      });
  if (folder.empty()) folder = Folder();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = ScreenshotName(local);
  std::string path = folder + "/" + name;
  // Two in the same second keep both.
  struct stat st {};
  for (int n = 2; stat(path.c_str(), &st) == 0; ++n) {
    path = folder + "/" + name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".png";
  }
  Surface picture;
  std::string error = "the window shows no picture";
  if (ShownPicture(picture) && WritePngFile(path, picture, error)) {
    std::fprintf(stderr, "zanthor: screenshot saved to %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "zanthor: cannot save a screenshot to %s: %s\n", path.c_str(),
                 error.c_str());
  }
}

// --- the speed box ----------------------------------------------------------------------

bool SdlPlatform::EditingAllowed() const {
  return !replay_ && shown_ && title_waits_ && controls_[static_cast<size_t>(ControlId::wait)].visible;
}

void SdlPlatform::Focus() {
  editor_.Focus(SpeedText());
  const ControlDesign& box = Design(ControlId::wait);
  SDL_Rect area{viewport_.x + box.x * viewport_.w / kWindowWidth,
                viewport_.y + box.y * viewport_.h / kWindowHeight,
                box.w * viewport_.w / kWindowWidth, box.h * viewport_.h / kWindowHeight};
  SDL_SetTextInputRect(&area);
  SDL_StartTextInput();
  caret_epoch_ = Now();
  dirty_ = true;
}

void SdlPlatform::Blur() {
  editor_.Blur();
  SDL_StopTextInput();
  dirty_ = true;
}

// --- ending ---------------------------------------------------------------------------------

void SdlPlatform::ReportFatal(const std::string& message) {
  std::fprintf(stderr, "zanthor: %s\n", message.c_str());
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ZANTHOR", message.c_str(),
                             shown_ ? window_.get() : nullptr);
  }
}


}  // namespace

std::unique_ptr<Platform> OpenSdlPlatform(const KeyScript* replay, std::FILE* key_log,
                                          std::string& error) {
  auto platform = std::make_unique<SdlPlatform>(replay, FilePtr(key_log));
  if (!platform->Open(error)) return nullptr;
  return platform;
}

}  // namespace zanthor
