#include "platform/sdl/window/sdl_window.h"

#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/sdl/window/drawing_choice.h"
#include "platform/sdl/window/surface_show.h"
#include "platform/sdl/window/window_system.h"

namespace zanthor {
namespace {

constexpr Rect kContent{0, 0, kContentWidth, kContentHeight};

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

// The size the window really has on the screen. SDL takes a fullscreen window to be as big
// as the display as soon as it asks for it; a window manager may refuse (or there may be
// none), and on X11 only the server knows.
bool ServerWindowSize(SDL_Window* window, int32_t& width, int32_t& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  using GetGeometry =
      int (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  static void* const xlib = SDL_LoadObject("libX11.so.6");
  static const auto get_geometry =
      xlib ? reinterpret_cast<GetGeometry>(SDL_LoadFunction(xlib, "XGetGeometry")) : nullptr;
  if (!get_geometry) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!get_geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                    &depth)) {
    return false;
  }
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

// Whether a window manager runs that makes windows fill the screen when they ask for it
// (EWMH's _NET_WM_STATE_FULLSCREEN, named in the root window's _NET_SUPPORTED). Without one,
// on a bare X server or under an older manager, nobody grants that request, and the window
// fills the screen by itself. Other window systems always grant it.
bool WindowManagerFillsScreens(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                    unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  using DefaultRoot = Window (*)(Display*);
  static void* const xlib = SDL_LoadObject("libX11.so.6");
  if (!xlib) return true;
  static const auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(xlib, "XInternAtom"));
  static const auto get_property =
      reinterpret_cast<GetWindowProperty>(SDL_LoadFunction(xlib, "XGetWindowProperty"));
  static const auto x_free = reinterpret_cast<Free>(SDL_LoadFunction(xlib, "XFree"));
  static const auto root_of =
      reinterpret_cast<DefaultRoot>(SDL_LoadFunction(xlib, "XDefaultRootWindow"));
  if (!intern || !get_property || !x_free || !root_of) return true;
  Display* display = info.info.x11.display;
  const Window root = root_of(display);
  // The atoms of the root window's property: false when it has none.
  const auto atoms_of = [&](const char* name, auto&& each) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool got =
        get_property(display, root, intern(display, name, False), 0, 1024, False, AnyPropertyType,
                     &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32;
    if (got) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) each(values[i]);
    }
    if (data) x_free(data);
    return got && count > 0;
  };
  if (!atoms_of("_NET_SUPPORTING_WM_CHECK", [](unsigned long) {})) return false;
  const Atom fullscreen = intern(display, "_NET_WM_STATE_FULLSCREEN", False);
  bool supported = false;
  atoms_of("_NET_SUPPORTED", [&](unsigned long atom) { supported |= atom == fullscreen; });
  return supported;
#else
  (void)window;
  return true;
#endif
}

// The window's flags: resizable by the player where the window system has it so.
uint32_t Flags() {
  return WindowResizable() ? SDL_WINDOW_RESIZABLE : 0;
}

}  // namespace

bool SdlWindow::Create(int32_t scale, std::string& error) {
  // Whole multiples of the picture, pixel for pixel.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  window_.reset(SDL_CreateWindow("ZANTHOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kContentWidth * scale, kContentHeight * scale, Flags()));
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_.get(), kContentWidth, kContentHeight);
  image_.SetBounds(kContent);
  if (!ChooseDrawing(error)) return false;
  SizeChanged();
  // Black until start-up has something to show.
  if (software_) {
    if (SDL_Surface* s = WindowSurfaceOf(window_.get())) {
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
      ShowWindowSurface(window_.get(), nullptr, 0);
    }
  } else {
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderPresent(renderer_.get());
  }
  return true;
}

bool SdlWindow::ChooseDrawing(std::string& error) {
  // The user's choice of SDL renderer decides.
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (forced && *forced) {
    if (AsksForSoftware(forced)) {
      UseSurface("");
      return true;
    }
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (renderer_) return UseRenderer(error);
    std::fprintf(stderr, "zanthor: no renderer \"%s\" (%s): drawing in software\n", forced,
                 SDL_GetError());
    UseSurface("");
    return true;
  }
  // Else the graphics card's, unless its OpenGL is drawn by the processor: then SDL's
  // software drawing costs a fraction of it. Without any graphics device it cannot be
  // anything else, and the OpenGL is not even loaded.
  if (!MayHaveGraphicsDevice("/dev")) {
    UseSurface(" (no graphics device)");
    return true;
  }
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
  if (renderer_) {
    const std::string gl = GlRendererName(renderer_.get());
    if (!IsSoftwareGl(gl)) return UseRenderer(error);
    renderer_.reset();
    // SDL made the window one for OpenGL; a plain one is drawn in software.
    int w = kContentWidth, h = kContentHeight;
    SDL_GetWindowSize(window_.get(), &w, &h);
    window_.reset(
        SDL_CreateWindow("ZANTHOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, Flags()));
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_.get(), kContentWidth, kContentHeight);
    UseSurface((" (the OpenGL is " + gl + ")").c_str());
    return true;
  }
  UseSurface("");
  return true;
}

bool SdlWindow::UseRenderer(std::string& error) {
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, kWindowWidth, kWindowHeight));
  if (!texture_) {
    error = SDL_GetError();
    return false;
  }
  frame_.Resize(kWindowWidth, kWindowHeight);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_.get(), &info);
  drawing_ = std::string("renderer ") + (info.name ? info.name : "?");
  if (const std::string gl = GlRendererName(renderer_.get()); !gl.empty()) drawing_ += " on " + gl;
  return true;
}

void SdlWindow::UseSurface(const char* why) {
  software_ = true;
  drawing_ = std::string("software, into the window's surface") + why;
}

void SdlWindow::RealSize(int32_t& width, int32_t& height) const {
  int w = kContentWidth, h = kContentHeight;
  if (!software_) {
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  } else if (!ServerWindowSize(window_.get(), w, h)) {
    // The surface has as many pixels as the window.
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
#else
    SDL_GetWindowSize(window_.get(), &w, &h);
#endif
  }
  width = w;
  height = h;
}

double SdlWindow::PixelRatio() const {
  // The screen's pixels per window coordinate: more than 1 only where the window system
  // counts in larger units than the screen's pixels (a high-density display).
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  int pixels_w = w, pixels_h = h;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  SDL_GetWindowSizeInPixels(window_.get(), &pixels_w, &pixels_h);
#endif
  return w > 0 && pixels_w > 0 ? static_cast<double>(pixels_w) / w : 1.0;
}

void SdlWindow::SizeChanged() {
  int32_t w = kContentWidth, h = kContentHeight;
  RealSize(w, h);
  viewport_ = FitPicture(w, h, PixelRatio());
  // A window of a new size has a new surface, fetched when it is next shown.
  surface_ = nullptr;
  exposed_ = true;
}

void SdlWindow::DeviceReset() {
  // The renderer lost its textures: a new one, and the picture goes up whole.
  if (software_) return;
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, kWindowWidth, kWindowHeight));
  exposed_ = true;
}

void SdlWindow::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  if (fullscreen_ && !WindowManagerFillsScreens(window_.get())) {
    // Nobody to grant the request: the window covers its display itself, and goes back to
    // where it was and the size it had.
    SDL_GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_.get(), &windowed_.w, &windowed_.h);
    SDL_Rect display{0, 0, 0, 0};
    const int index = SDL_GetWindowDisplayIndex(window_.get());
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) == 0) {
      filled_by_hand_ = true;
      SDL_SetWindowPosition(window_.get(), display.x, display.y);
      SDL_SetWindowSize(window_.get(), display.w, display.h);
    }
  } else if (!fullscreen_ && filled_by_hand_) {
    filled_by_hand_ = false;
    SDL_SetWindowSize(window_.get(), windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
  } else {
    SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  // Whatever the window manager grants: the picture fits the size the window really has,
  // now and at every change the window system reports.
  SizeChanged();
}

void SdlWindow::CentreOn(int32_t left, int32_t top, int32_t width, int32_t height) {
  int w = width, h = height;
  SDL_GetWindowSize(window_.get(), &w, &h);
  SDL_Rect display{0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &display);
  SDL_SetWindowPosition(window_.get(), display.x + left + (width - w) / 2,
                        display.y + top + (height - h) / 2);
}

void SdlWindow::SetIcon(const Surface& icon, uint32_t transparent) {
  SdlPtr<SDL_Surface> surface(
      SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return;
  SDL_LockSurface(surface.get());
  for (int32_t y = 0; y < icon.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            static_cast<ptrdiff_t>(y) * surface->pitch);
    for (int32_t x = 0; x < icon.width; ++x) {
      const uint32_t p = icon.At(x, y) & 0xFFFFFF;
      row[x] = p == transparent ? 0 : (0xFF000000u | p);
    }
  }
  SDL_UnlockSurface(surface.get());
  SDL_SetWindowIcon(window_.get(), surface.get());
}

// From picture pixels to output pixels, at least one of them.
SDL_Rect SdlWindow::ToOutput(const Rect& r) const {
  auto ox = [this](int32_t x) { return viewport_.x + x * viewport_.w / kContentWidth; };
  auto oy = [this](int32_t y) { return viewport_.y + y * viewport_.h / kContentHeight; };
  return {ox(r.x), oy(r.y), std::max(1, ox(r.x + r.w) - ox(r.x)),
          std::max(1, oy(r.y + r.h) - oy(r.y))};
}

bool SdlWindow::ToPicture(int32_t window_x, int32_t window_y, int32_t& x, int32_t& y) const {
  // Window coordinates to output pixels (they differ on high-density screens).
  int window_w = 1, window_h = 1;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  int32_t output_w = 1, output_h = 1;
  RealSize(output_w, output_h);
  if (window_w <= 0 || window_h <= 0) return false;
  return zanthor::ToPicture(viewport_, (window_x + 0.5) * output_w / window_w,
                            (window_y + 0.5) * output_h / window_h, x, y);
}

SDL_Rect SdlWindow::ToWindow(const Rect& r) const {
  int window_w = 1, window_h = 1;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  int32_t output_w = 1, output_h = 1;
  RealSize(output_w, output_h);
  const SDL_Rect o = ToOutput(r);
  if (output_w <= 0 || output_h <= 0) return o;
  return {o.x * window_w / output_w, o.y * window_h / output_h, o.w * window_w / output_w,
          o.h * window_h / output_h};
}

PixelView SdlWindow::SurfaceView() const {
  const ptrdiff_t pitch = surface_->pitch / static_cast<int>(sizeof(uint32_t));
  return PixelView{static_cast<uint32_t*>(surface_->pixels) + viewport_.y * pitch + viewport_.x,
                   pitch};
}

// Fetches the window's surface anew: its size decides the picture's place, and whether the
// picture can live in it at its own size. What it showed is gone unless frame_ holds it.
bool SdlWindow::AcquireSurface() {
  surface_ = WindowSurfaceOf(window_.get());
  if (!surface_) return false;
  int32_t w = surface_->w, h = surface_->h;
  RealSize(w, h);
  viewport_ = FitPicture(std::min(w, surface_->w), std::min(h, surface_->h), PixelRatio());
  direct_ = surface_->format->format == SDL_PIXELFORMAT_RGB888 && viewport_.w == kContentWidth &&
            viewport_.h == kContentHeight;
  SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));  // the bars
  if (direct_) {
    // The picture moves into the surface: from frame_ when that holds it, else anew.
    if (frame_current_) {
      if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
      const PixelView to = SurfaceView();
      for (int32_t y = 0; y < kContentHeight; ++y) {
        std::copy_n(frame_.Row(y), kContentWidth, to.Row(y));
      }
      if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    } else {
      image_.Repaint();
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
  if (!frame_current_) image_.Repaint();
  frame_current_ = true;
  return true;
}

void SdlWindow::DrawOverlay(PixelView target, const Overlay& o) {
  const Rect place = Intersect(o.place, kContent);
  auto fill = [&](const Rect& r, uint32_t color) {
    const Rect c = Intersect(r, place);
    for (int32_t y = c.y; y < c.y + c.h; ++y) std::fill_n(target.Row(y) + c.x, c.w, color);
  };
  if (!o.border.Empty()) {
    const Rect& b = o.border;
    fill({b.x, b.y, b.w, 1}, o.border_color);
    fill({b.x, b.y + b.h - 1, b.w, 1}, o.border_color);
    fill({b.x, b.y, 1, b.h}, o.border_color);
    fill({b.x + b.w - 1, b.y, 1, b.h}, o.border_color);
  }
  // Selected text: dark letters on the text's colour, as the coverage of each pixel says.
  const Rect s = Intersect(o.selection, place);
  const uint32_t green = (o.color >> 8) & 0xFF;
  for (int32_t y = s.y; y < s.y + s.h; ++y) {
    uint32_t* row = target.Row(y);
    for (int32_t x = s.x; x < s.x + s.w; ++x) {
      const uint32_t ink =
          green == 0 ? 0 : std::min<uint32_t>(255, ((row[x] >> 8) & 0xFF) * 255 / green);
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        out |= (((o.color >> shift) & 0xFF) * (255 - ink) / 255) << shift;
      }
      row[x] = out;
    }
  }
  fill(o.caret, o.color);
}

void SdlWindow::Show(const Surface* presented, const PlayfieldChanges* changed,
                     const Surface& latest, const Overlay& overlay) {
  const bool whole = exposed_;
  exposed_ = false;
  // The overlay is drawn anew over its place at every showing: the place is painted again
  // from the image first, so an overlay gone or changed leaves nothing behind.
  if (!overlay.place.Empty() || !shown_overlay_.place.Empty()) image_.Damage(ControlId::wait);
  if (software_) {
    ShowOnSurface(presented, changed, latest, overlay, whole);
  } else {
    ShowWithRenderer(presented, changed, latest, overlay, whole);
  }
  shown_overlay_ = overlay;
}

void SdlWindow::ShowOnSurface(const Surface* presented, const PlayfieldChanges* changed,
                              const Surface& latest, const Overlay& overlay, bool whole) {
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
  std::array<SDL_Rect, kMostCells + 3> rects{};
  int count = 0;
  const Rect overlay_place = Intersect(Union(overlay.place, shown_overlay_.place), kContent);
  if (direct_) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    Rect besides;
    bool by_cells = false;
    const Rect r = Intersect(
        image_.Update(SurfaceView(), presented, latest, changed, &besides, &by_cells), kContent);
    if (!overlay.place.Empty()) DrawOverlay(SurfaceView(), overlay);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    const auto add = [&](const Rect& w) {
      if (!w.Empty()) rects[count++] = SDL_Rect{viewport_.x + w.x, viewport_.y + w.y, w.w, w.h};
    };
    if (by_cells && changed) {
      changed->ForEachRect([&](const Rect& c) {
        if (count <= kMostCells) add({kDisplayLeft + c.x, kDisplayTop + c.y, c.w, c.h});
      });
      if (count > kMostCells) count = 0;  // too many: the box around them all
    }
    if (by_cells && count > 0) {
      add(Intersect(besides, kContent));
    } else {
      add(r);
    }
    add(overlay_place);
  } else {
    Rect r = Intersect(image_.Update(FrameView(), presented, latest, changed), kContent);
    if (!overlay.place.Empty()) DrawOverlay(FrameView(), overlay);
    r = Union(r, overlay_place);
    // Whole multiples take the changed part alone; a shrunk picture goes whole, so that
    // its rounding stays the same everywhere.
    const bool whole_multiple = viewport_.w % kContentWidth == 0 &&
                                viewport_.h % kContentHeight == 0 &&
                                viewport_.w / kContentWidth == viewport_.h / kContentHeight;
    if (whole || (!r.Empty() && !whole_multiple)) r = kContent;
    if (!r.Empty()) {
      SDL_Rect from{r.x, r.y, r.w, r.h};
      SDL_Rect to = ToOutput(r);
      SDL_BlitScaled(frame_surface_.get(), &from, surface_, &to);
      rects[count++] = ToOutput(r);
    }
  }
  // To the screen: all of it when the system asks, else what changed.
  int status = 0;
  if (whole) {
    status = ShowWindowSurface(window_.get(), nullptr, 0);
  } else if (count > 0) {
    status = ShowWindowSurface(window_.get(), rects.data(), count);
  }
  if (status != 0) {
    // The surface went with a change of size not yet heard of: anew at the next showing.
    surface_ = nullptr;
    exposed_ = true;
  }
}

void SdlWindow::ShowWithRenderer(const Surface* presented, const PlayfieldChanges* changed,
                                 const Surface& latest, const Overlay& overlay, bool whole) {
  if (whole) image_.Repaint();
  Rect r = Intersect(image_.Update(FrameView(), presented, latest, changed), kContent);
  if (!overlay.place.Empty()) DrawOverlay(FrameView(), overlay);
  r = Union(r, Intersect(Union(overlay.place, shown_overlay_.place), kContent));
  if (whole) r = kContent;
  if (!r.Empty()) {
    const SDL_Rect rect{r.x, r.y, r.w, r.h};
    SDL_UpdateTexture(texture_.get(), &rect, frame_.Row(r.y) + r.x,
                      kWindowWidth * static_cast<int>(sizeof(uint32_t)));
  }
  if (viewport_.x > 0 || viewport_.y > 0) {
    // The black bars around the picture.
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
  }
  const SDL_Rect from{0, 0, kContentWidth, kContentHeight};
  const SDL_Rect to{viewport_.x, viewport_.y, viewport_.w, viewport_.h};
  SDL_RenderCopy(renderer_.get(), texture_.get(), &from, &to);
  SDL_RenderPresent(renderer_.get());
}

bool SdlWindow::ShownPicture(Surface& out) {
  Surface whole;
  if (software_) {
    if (!surface_) return false;
    if (frame_current_) {
      image_.CopyShown(FrameView(), whole);
    } else {
      if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
      image_.CopyShown(SurfaceView(), whole);
      if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    }
  } else {
    image_.CopyShown(FrameView(), whole);
  }
  out.Resize(kContentWidth, kContentHeight);
  for (int32_t y = 0; y < kContentHeight; ++y) std::copy_n(whole.Row(y), kContentWidth, out.Row(y));
  return true;
}

}  // namespace zanthor
