#include "platform/sdl/text/sdl_text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/text/mapped_file.h"

namespace zanthor {
namespace {

constexpr char kMincho[] = "ＭＳ Ｐ明朝";
constexpr char kUiGothic[] = "ＭＳ Ｐゴシック";
constexpr char kBookman[] = "Bookman Old Style";

// Decodes one character of UTF-8; a broken sequence gives U+FFFD and skips one byte.
uint32_t NextCodepoint(std::string_view s, size_t& at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  auto cont = [&](size_t k) -> int {
    if (at + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[at + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  int len = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  }
  for (int k = 1; k < len; ++k) {
    const int c = cont(static_cast<size_t>(k));
    if (c < 0) {
      len = 0;
      break;
    }
    cp = (cp << 6) | static_cast<uint32_t>(c);
  }
  if (len == 0) {
    ++at;
    return 0xFFFD;
  }
  at += static_cast<size_t>(len);
  return cp;
}

struct TtfFontCloser {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
struct SurfaceFreer {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// SDL2_ttf's own start and end; it counts its users.
class TtfLibrary {
 public:
  TtfLibrary() : ok_(TTF_Init() == 0) {}
  ~TtfLibrary() {
    if (ok_) TTF_Quit();
  }
  TtfLibrary(const TtfLibrary&) = delete;
  TtfLibrary& operator=(const TtfLibrary&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace

const char* FontFamilyName(FontId font) {
  switch (font) {
    case FontId::WindowDefault:
      return kUiGothic;
    case FontId::Bookman10Semi:
    case FontId::Bookman10Light:
    case FontId::Bookman27Semi:
      return kBookman;
    case FontId::Mincho11Bold:
      return kMincho;
    case FontId::kCount:
      break;
  }
  return kUiGothic;
}

int FontWeight(FontId font) {
  switch (font) {
    case FontId::Bookman10Semi:
    case FontId::Bookman27Semi:
      return 600;
    case FontId::Bookman10Light:
      return 300;
    case FontId::Mincho11Bold:
      return 700;
    case FontId::WindowDefault:
    case FontId::kCount:
      break;
  }
  return 400;
}

// One glyph in its font's atlas.
struct Glyph {
  int32_t atlas_x = 0, atlas_y = 0, w = 0, h = 0;
  int32_t origin_x = 0;  // atlas columns left of the pen position
  int32_t origin_y = 0;  // atlas rows above the line's top
  int32_t advance = 0;
};

// A font opened at its size, with the glyphs rasterised so far: 8-bit coverage in a
// shelf-packed atlas.
struct OpenFont {
  static constexpr int32_t kAtlasWidth = 512;

  std::unique_ptr<TTF_Font, TtfFontCloser> font;
  bool crisp = false;
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t raise = 0;  // rows a line is set higher than the face's own ascent puts it
  std::vector<uint8_t> atlas;
  int32_t atlas_height = 0;
  int32_t shelf_x = 0, shelf_y = 0, shelf_h = 0;
  std::array<Glyph, 128> ascii{};
  std::array<bool, 128> ascii_ready{};
  std::vector<std::pair<uint32_t, Glyph>> others;

  const Glyph& Get(uint32_t cp) {
    if (cp < 128) {
      if (!ascii_ready[cp]) {
        ascii[cp] = Rasterise(cp);
        ascii_ready[cp] = true;
      }
      return ascii[cp];
    }
    for (const auto& [c, g] : others) {
      if (c == cp) return g;
    }
    others.emplace_back(cp, Rasterise(cp));
    return others.back().second;
  }

  Glyph Rasterise(uint32_t cp) {
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font.get(), cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
    g.advance = advance;
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Color black{0, 0, 0, 255};
    std::unique_ptr<SDL_Surface, SurfaceFreer> s(
        crisp ? TTF_RenderGlyph32_Solid(font.get(), cp, white)
              : TTF_RenderGlyph32_Shaded(font.get(), cp, white, black));
    if (!s || s->format->BytesPerPixel != 1 || !s->format->palette) return g;
    g.w = std::min(s->w, kAtlasWidth);
    g.h = s->h;
    // The glyph's surface starts where its ink starts when that lies left of the pen, and
    // at the line's top unless the glyph rises above the font's ascent.
    g.origin_x = std::max(0, -minx);
    g.origin_y = std::max(0, maxy - ascent);
    if (shelf_x + g.w > kAtlasWidth) {
      shelf_x = 0;
      shelf_y += shelf_h;
      shelf_h = 0;
    }
    g.atlas_x = shelf_x;
    g.atlas_y = shelf_y;
    shelf_x += g.w;
    shelf_h = std::max(shelf_h, g.h);
    if (shelf_y + shelf_h > atlas_height) {
      atlas_height = shelf_y + shelf_h;
      atlas.resize(static_cast<size_t>(atlas_height) * kAtlasWidth);
    }
    const SDL_Color* palette = s->format->palette->colors;
    const int ncolors = s->format->palette->ncolors;
    SDL_LockSurface(s.get());
    for (int32_t y = 0; y < g.h; ++y) {
      const auto* src =
          static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
      uint8_t* dst = atlas.data() + static_cast<size_t>(g.atlas_y + y) * kAtlasWidth + g.atlas_x;
      for (int32_t x = 0; x < g.w; ++x) dst[x] = src[x] < ncolors ? palette[src[x]].r : 0;
    }
    SDL_UnlockSurface(s.get());
    return g;
  }

  int32_t Width(std::string_view text) {
    int32_t width = 0;
    for (size_t at = 0; at < text.size();) width += Get(NextCodepoint(text, at)).advance;
    return width;
  }
};

// Whether the labels in this font fit the parts of their places that show.
bool FitsItsPlaces(FontId id, OpenFont& f) {
  for (const ControlDesign& d : kLayout) {
    if (d.font != id || !d.is_label) continue;
    // A label shows left of the playfield, which covers the rest of its place, and its last
    // letter keeps a pixel clear of the playfield's edge.
    const int32_t visible = std::min<int32_t>(d.x + d.w, kDisplayLeft) - d.x - 2;
    int32_t width = 0;
    const std::string_view text = d.initial_text;
    for (size_t at = 0; at < text.size();) {
      int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
      if (TTF_GlyphMetrics32(f.font.get(), NextCodepoint(text, at), &minx, &maxx, &miny, &maxy,
                             &advance) == 0) {
        width += at < text.size() ? advance : std::max(advance, maxx);
      }
    }
    if (width > visible) return false;
  }
  return true;
}

struct FontPainter::Fonts {
  TtfLibrary library;
  std::vector<std::unique_ptr<MappedFile>> files;  // outlive the fonts made from them
  std::array<OpenFont, kFontCount> open;

  TTF_Font* Open(const FontFace& face) {
    auto same = [&](const std::unique_ptr<MappedFile>& f) { return f->path() == face.file; };
    auto it = std::find_if(files.begin(), files.end(), same);
    if (it == files.end()) {
      files.push_back(std::make_unique<MappedFile>(face.file));
      it = files.end() - 1;
    }
    // Its pages where it could be mapped, else the file read as a stream.
    if ((*it)->data()) {
      SDL_RWops* stream = SDL_RWFromConstMem((*it)->data(), static_cast<int>((*it)->size()));
      if (stream) return TTF_OpenFontIndexRW(stream, 1, face.pixel_size, face.index);
    }
    return TTF_OpenFontIndex(face.file.c_str(), face.pixel_size, face.index);
  }
};

FontPainter::FontPainter() = default;
FontPainter::~FontPainter() {
  // The fonts close before the library ends.
  if (fonts_) {
    for (OpenFont& f : fonts_->open) f.font.reset();
  }
}

std::unique_ptr<FontPainter> FontPainter::Create(std::string& error) {
  return Open(FindFontFace, error);
}

std::unique_ptr<FontPainter> FontPainter::CreateFromFolder(const std::string& folder,
                                                           std::string& error) {
  return Open([&folder](FontId id, FontFace& face,
                        std::string& why) { return FindFontFaceIn(folder, id, face, why); },
              error);
}

std::unique_ptr<FontPainter> FontPainter::Open(const FaceFinder& find, std::string& error) {
  std::unique_ptr<FontPainter> painter(new FontPainter());
  painter->fonts_ = std::make_unique<Fonts>();
  if (!painter->fonts_->library.ok()) {
    error = std::string("SDL2_ttf: ") + TTF_GetError();
    return nullptr;
  }
  for (int i = 0; i < kFontCount; ++i) {
    const auto id = static_cast<FontId>(i);
    FontFace& face = painter->faces_[static_cast<size_t>(i)];
    if (!find(id, face, error)) return nullptr;
    OpenFont& f = painter->fonts_->open[static_cast<size_t>(i)];
    f.font.reset(painter->fonts_->Open(face));
    if (!f.font) {
      error = face.file + ": " + TTF_GetError();
      return nullptr;
    }
    // Letters stand as the window toolkit sets them: side by side, no kerning.
    TTF_SetFontKerning(f.font.get(), 0);
    if (face.synthetic_bold) TTF_SetFontStyle(f.font.get(), TTF_STYLE_BOLD);
    f.crisp = face.crisp;
    if (face.crisp) TTF_SetFontHinting(f.font.get(), TTF_HINTING_MONO);
    // The face that stands in for Bookman Old Style is wider: it is made as small as the
    // panel's words need to fit their places as they did, never larger than asked. (The
    // speed label's text was always cut by the playfield.)
    while (std::string_view(FontFamilyName(id)) == kBookman &&
           face.pixel_size > FontPixelSize(id) * 3 / 4 && !FitsItsPlaces(id, f)) {
      TTF_SetFontSize(f.font.get(), --face.pixel_size);
    }
    f.height = TTF_FontHeight(f.font.get());
    f.ascent = TTF_FontAscent(f.font.get());
    if (id == FontId::WindowDefault) {
      // The window's own face sets its letters on the baseline of the system's
      // user-interface face: 86 % of the size below the line's top (10 of 12 pixels), where
      // the Gothic that stands in for it has its own a pixel lower. The layout is made for
      // the system's: the message box over the speed label covers its last letters whole,
      // not all but their feet.
      f.raise = std::max(0, f.ascent - (face.pixel_size * 86 + 50) / 100);
    }
    f.atlas.reserve(static_cast<size_t>(OpenFont::kAtlasWidth) * 256);
    // Everything the panel and the messages can show, ready before the first frame.
    for (uint32_t cp = 32; cp < 127; ++cp) f.Get(cp);
    f.Width(Design(ControlId::Spd).initial_text);
  }
  return painter;
}

int32_t FontPainter::LineHeight(FontId font) const {
  return fonts_->open[static_cast<size_t>(font)].height;
}

namespace {

// Room between a box's right edge and a text aligned to it. Left-aligned texts (the
// labels) start right at their edge.
constexpr int32_t kMargin = 1;

int32_t PenStart(int32_t x, int32_t w, Align align, int32_t width) {
  switch (align) {
    case Align::Left:
      return x;
    case Align::Right:
      return x + w - kMargin - width;
    case Align::Center:
      return x + (w - width) / 2;
  }
  return x;
}

uint32_t Blend(uint32_t color, uint32_t under, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t c = (color >> shift) & 0xFF;
    const uint32_t u = (under >> shift) & 0xFF;
    const uint32_t v = (c * a + u * (255 - a) + 127) / 255;
    out |= v << shift;
  }
  return out;
}

}  // namespace

void FontPainter::DrawText(Surface& target, int32_t x, int32_t y, int32_t w, int32_t h, FontId font,
                           uint32_t color, Align align, std::string_view utf8) {
  OpenFont& f = fonts_->open[static_cast<size_t>(font)];
  const int32_t clip_x0 = std::max(0, x);
  const int32_t clip_y0 = std::max(0, y);
  const int32_t clip_x1 = std::min(target.width, x + w);
  const int32_t clip_y1 = std::min(target.height, y + h);
  if (clip_x0 >= clip_x1 || clip_y0 >= clip_y1) return;
  int32_t pen = PenStart(x, w, align, f.Width(utf8));
  const int32_t top = y + (h - f.height) / 2 - f.raise;
  for (size_t at = 0; at < utf8.size();) {
    const Glyph& g = f.Get(NextCodepoint(utf8, at));
    const int32_t gx = pen - g.origin_x;
    const int32_t gy = top - g.origin_y;
    pen += g.advance;
    const int32_t x0 = std::max(clip_x0, gx);
    const int32_t x1 = std::min(clip_x1, gx + g.w);
    const int32_t y0 = std::max(clip_y0, gy);
    const int32_t y1 = std::min(clip_y1, gy + g.h);
    for (int32_t ty = y0; ty < y1; ++ty) {
      const uint8_t* cover = f.atlas.data() +
                             static_cast<size_t>(g.atlas_y + ty - gy) * OpenFont::kAtlasWidth +
                             static_cast<size_t>(g.atlas_x);
      uint32_t* row = target.Row(ty);
      for (int32_t tx = x0; tx < x1; ++tx) {
        const uint32_t a = cover[tx - gx];
        if (a == 255) {
          row[tx] = color & 0xFFFFFF;
        } else if (a != 0) {
          row[tx] = Blend(color, row[tx], a);
        }
      }
    }
  }
}

int32_t FontPainter::CaretX(int32_t x, int32_t w, FontId font, Align align, std::string_view utf8,
                            size_t position) {
  OpenFont& f = fonts_->open[static_cast<size_t>(font)];
  int32_t pen = PenStart(x, w, align, f.Width(utf8));
  for (size_t at = 0; at < utf8.size() && at < position;) {
    pen += f.Get(NextCodepoint(utf8, at)).advance;
  }
  return pen;
}

std::unique_ptr<TextPainter> CreateTextPainter(std::string& error) {
  return FontPainter::Create(error);
}

}  // namespace zanthor
