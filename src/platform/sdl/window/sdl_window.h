// The window and its picture. The picture is the window's content (the panel and the
// playfield, 626 x 448), shown at the largest whole scale that fits the window's real
// size, black around it.
//
// It is kept one of three ways. In software, straight in the window's own surface when the
// window shows it at its own size, else in a buffer of ours scaled onto that surface; with
// a renderer on the graphics card, in our buffer, uploaded into a streaming texture. Either
// way an update writes only what changed (the playfield's changed cells straight from the
// game's display, and the boxes over them), and only that goes to the window system.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/surfaces/playfield_changes.h"
#include "lib/surfaces/surface.h"
#include "lib/window/window_fit.h"
#include "lib/window/window_image.h"
#include "platform/sdl/sdl_handles.h"

namespace zanthor {

// What is drawn over the picture for the player to see and not kept in it: the speed box's
// border, its selection and its caret (in picture pixels). The overlay lies inside `place`.
struct Overlay {
  Rect place;      // empty: no overlay
  Rect border;     // a one-pixel frame
  Rect selection;  // shown inverted, in `color`
  Rect caret;      // a filled bar
  uint32_t color = 0;    // 0x00RRGGBB
  uint32_t border_color = 0;
  bool operator==(const Overlay&) const = default;
};

class SdlWindow {
 public:
  // Makes the window at `scale` times the content, centred, and how it draws; false with
  // the reason when it cannot be made. It is shown at once, black.
  bool Create(int32_t scale, std::string& error);

  const std::string& drawing() const { return drawing_; }
  SDL_Window* handle() const { return window_.get(); }
  WindowImage& image() { return image_; }

  // The window system resized it, showed it again or lost its textures.
  void SizeChanged();
  void Exposed() { exposed_ = true; }
  void DeviceReset();
  void ToggleFullscreen();
  // Moves the window so that its middle is where a window of the given outer size and
  // place would have its middle.
  void CentreOn(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetIcon(const Surface& icon, uint32_t transparent);

  // Brings the window up to date. `presented`: the playfield presented now, with what
  // changed since the last present in `changed` (null: anything); `latest`: the playfield
  // as it is now, for a picture painted anew without a present.
  void Show(const Surface* presented, const PlayfieldChanges* changed, const Surface& latest,
            const Overlay& overlay);
  // Whether something asked for the window to be painted again.
  bool exposed() const { return exposed_; }

  // The picture as the window shows it, without the overlay, 626 x 448.
  bool ShownPicture(Surface& out);
  // A point of the window (in window coordinates) in the picture; false outside it.
  bool ToPicture(int32_t window_x, int32_t window_y, int32_t& x, int32_t& y) const;
  // A rectangle of the picture in window coordinates (for the text input's place).
  SDL_Rect ToWindow(const Rect& r) const;

 private:
  bool ChooseDrawing(std::string& error);
  bool UseRenderer(std::string& error);
  void UseSurface(const char* why);
  void RealSize(int32_t& width, int32_t& height) const;
  double PixelRatio() const;
  bool AcquireSurface();
  PixelView SurfaceView() const;
  PixelView FrameView() { return PixelView{frame_.pixels.data(), kWindowWidth}; }
  SDL_Rect ToOutput(const Rect& r) const;
  void DrawOverlay(PixelView target, const Overlay& overlay);
  void ShowOnSurface(const Surface* presented, const PlayfieldChanges* changed,
                     const Surface& latest, const Overlay& overlay, bool whole);
  void ShowWithRenderer(const Surface* presented, const PlayfieldChanges* changed,
                        const Surface& latest, const Overlay& overlay, bool whole);

  SdlPtr<SDL_Window> window_;
  std::string drawing_;  // what draws it, in words
  WindowImage image_;
  Rect viewport_;    // where the picture lies in the window's output pixels
  bool exposed_ = true;  // the whole window must be painted at its next showing
  bool fullscreen_ = false;
  bool filled_by_hand_ = false;    // filling its display without a window manager's help
  SDL_Rect windowed_{0, 0, 0, 0};  // where it was before that
  Overlay shown_overlay_;  // the overlay the picture shows now

  // With a renderer: the picture is kept in frame_ and goes up into the texture.
  SdlPtr<SDL_Renderer> renderer_;
  SdlPtr<SDL_Texture> texture_;
  // In software: the window's surface (SDL's; null until fetched again after a resize),
  // holding the picture itself when `direct_`, else a scaled copy of frame_.
  bool software_ = false;
  SDL_Surface* surface_ = nullptr;
  bool direct_ = false;
  bool frame_current_ = false;  // frame_ holds the picture as shown
  Surface frame_;
  SdlPtr<SDL_Surface> frame_surface_;  // frame_'s pixels, for SDL's blits
};

}  // namespace zanthor
