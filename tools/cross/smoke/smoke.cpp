// The cross builds' smoke program: SDL2, SDL2_ttf, FreeType and zlib at work on the target,
// printing checksums that must come out the same on Linux, on Windows and in the browser.
//
//   cross_smoke [--video-driver NAME] [--hold MS] FONT_FOLDER...
//
// It opens a 640 x 480 window, rasterises glyphs of the game's faces (looked up by file name in
// the folders given) the way the game's text painter does (SDL2_ttf's shaded glyphs, white on
// black, no kerning, synthetic bold for the Mincho), shows them in the window, and deflates a
// fixed picture-like buffer at the levels a PNG writer uses. Standard output gets the library
// versions and one checksum line per glyph and per deflate; what may differ between targets (the
// video driver, HarfBuzz) goes to standard error. Exit status 0 when all of it worked.
// --hold keeps the window up for MS milliseconds before the end, for a screenshot; in the
// browser, which shows nothing while the program runs, it leaves the canvas as it is instead.
#include <SDL.h>
#include <SDL_ttf.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// FNV-1a, 64 bits: the same on every target, and no library's own checksum.
class Fnv1a64 {
 public:
  void Add(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      hash_ = (hash_ ^ data[i]) * 0x100000001b3ULL;
    }
  }
  // Little-endian, whatever the target's byte order.
  void AddLittleEndian(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const uint8_t b = static_cast<uint8_t>(value >> (8 * i));
      Add(&b, 1);
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// One line of text in one face, at the size and style the game asks for it.
struct FaceCase {
  const char* file;
  int pixel_size;
  bool bold;
  const char* text;  // UTF-8
};

// The panel's Bookman (CFF outlines, FreeType's CFF hinter) and the messages' Mincho and the
// speed label's Gothic (TrueType outlines, the bytecode interpreter).
constexpr FaceCase kFaceCases[] = {
    {"URWBookman-Light.otf", 13, false, "HI SCORE 0123456789"},
    {"URWBookman-Demi.otf", 13, false, "Round Left"},
    {"URWBookman-Demi.otf", 36, false, "ZANTHOR"},
    {"ipamp.ttf", 15, true, "GET READY 速度"},
    {"ipagp.ttf", 12, false, "速度 WAIT"},
};

struct SurfaceFreer {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct FontCloser {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFreer>;

// Decodes one UTF-8 sequence at text[i] and moves i past it; 0xFFFD for a broken one.
uint32_t NextCodePoint(const char* text, size_t& i) {
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  const uint8_t lead = s[i++];
  if (lead < 0x80) return lead;
  int extra = 0;
  uint32_t cp = 0;
  if ((lead & 0xe0) == 0xc0) {
    extra = 1;
    cp = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    extra = 2;
    cp = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xfffd;
  }
  for (int k = 0; k < extra; ++k) {
    if ((s[i] & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (s[i++] & 0x3f);
  }
  return cp;
}

std::string FindFont(const char* file, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + file;
    if (SDL_RWops* probe = SDL_RWFromFile(path.c_str(), "rb")) {
      SDL_RWclose(probe);
      return path;
    }
  }
  return {};
}

// A 640-pixel RGB picture of 32 rows as a PNG writer hands it to zlib: a filter byte, then the
// row. Tiles of 16 pixels in a few colours, repeated with a little noise, give the matcher near
// and far repeats and some literals, as a game screen does.
std::vector<uint8_t> PictureRows() {
  constexpr int kWidth = 640, kRows = 32;
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(kRows) * (1 + 3 * kWidth));
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  uint8_t palette[8][3];
  for (auto& colour : palette) {
    for (uint8_t& c : colour) c = static_cast<uint8_t>(next());
  }
  for (int y = 0; y < kRows; ++y) {
    rows.push_back(0);
    for (int x = 0; x < kWidth; ++x) {
      const int tile = ((x / 16) * 7 + (y / 16) * 3) % 8;
      const uint8_t* colour = palette[(tile + ((x % 16) < (y % 16) ? 1 : 0)) % 8];
      const bool noise = next() % 61 == 0;
      for (int c = 0; c < 3; ++c) {
        rows.push_back(noise ? static_cast<uint8_t>(next()) : colour[c]);
      }
    }
  }
  return rows;
}

// Deflates the buffer into a zlib stream as a PNG writer does (window 32 KiB, memory level 8,
// default strategy), checks that it inflates back to the same bytes, and prints its checksum.
bool DeflateLine(const std::vector<uint8_t>& input, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) return false;

  std::vector<uint8_t> back(input.size());
  uLongf back_size = static_cast<uLongf>(back.size());
  if (uncompress(back.data(), &back_size, out.data(), static_cast<uLong>(out.size())) != Z_OK ||
      back_size != input.size() || back != input) {
    std::fprintf(stderr, "deflate level %d: the stream does not inflate to its input\n", level);
    return false;
  }
  Fnv1a64 sum;
  sum.Add(out.data(), out.size());
  std::printf("deflate level=%d in=%zu out=%zu fnv1a64=%016llx\n", level, input.size(), out.size(),
              static_cast<unsigned long long>(sum.value()));
  return true;
}

// Deflates buffers of other kinds (sizes, alphabets, run lengths) at every level with the
// default and the filtered strategy, the ones a PNG writer picks from, and prints one checksum
// over all the streams: the matcher's and the block splitter's choices must be the same.
bool DeflateSweep() {
  Fnv1a64 all;
  int streams = 0;
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int kind = 0; kind < 8; ++kind) {
    const size_t size = size_t{1000} << kind;  // 1000 bytes to 128 000
    const uint32_t alphabet = 2u + (7u << kind) % 251u;
    const uint32_t longest_run = 1u + static_cast<uint32_t>(kind) * 37u;
    std::vector<uint8_t> input;
    input.reserve(size);
    while (input.size() < size) {
      const uint32_t run = 1 + next() % longest_run;
      if (next() % 4 == 0 && input.size() > 300) {
        // A repeat from up to 300 bytes back.
        const size_t from = input.size() - 1 - next() % 300;
        for (uint32_t k = 0; k < run && input.size() < size; ++k) input.push_back(input[from + k]);
      } else {
        const uint8_t value = static_cast<uint8_t>(next() % alphabet);
        for (uint32_t k = 0; k < run && input.size() < size; ++k) input.push_back(value);
      }
    }
    for (int level = 1; level <= 9; ++level) {
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) return false;
        std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(input.size())));
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(input.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&z, Z_FINISH);
        const size_t length = z.total_out;
        deflateEnd(&z);
        if (result != Z_STREAM_END) return false;
        all.AddLittleEndian(length, 4);
        all.Add(out.data(), length);
        ++streams;
      }
    }
  }
  std::printf("deflate sweep streams=%d fnv1a64=%016llx\n", streams,
              static_cast<unsigned long long>(all.value()));
  return true;
}

// Rasterises each glyph of the case's text, prints its checksum, adds it to `all` and blits it
// into the window's surface at (x, y), moving x along.
bool GlyphLines(const FaceCase& face, const std::string& path, SDL_Surface* window, int y,
                Fnv1a64& all, int& glyph_count) {
  std::unique_ptr<TTF_Font, FontCloser> font(TTF_OpenFont(path.c_str(), face.pixel_size));
  if (!font) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), TTF_GetError());
    return false;
  }
  TTF_SetFontKerning(font.get(), 0);
  if (face.bold) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
  const SDL_Color white{255, 255, 255, 255};
  const SDL_Color black{0, 0, 0, 255};
  int x = 4;
  for (size_t i = 0; face.text[i] != '\0';) {
    const uint32_t cp = NextCodePoint(face.text, i);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font.get(), cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
      std::fprintf(stderr, "%s: no metrics for U+%04X: %s\n", face.file, cp, TTF_GetError());
      return false;
    }
    SurfacePtr glyph(TTF_RenderGlyph32_Shaded(font.get(), cp, white, black));
    if (!glyph || glyph->format->BytesPerPixel != 1) {
      std::fprintf(stderr, "%s: U+%04X did not render: %s\n", face.file, cp, TTF_GetError());
      return false;
    }
    // The glyph's metrics and its 8-bit coverage row by row, up to its last inked column. The
    // empty columns after it are left out: how many there are depends on how SDL2_ttf was
    // built. With HarfBuzz (Debian's), a synthetic-bold glyph's surface is as wide as the plain
    // glyph's advance, without it (ours) as wide as the bold one's; the ink is the same, and
    // the game's text painter draws nothing where the coverage is 0.
    const auto* pixels = static_cast<const uint8_t*>(glyph->pixels);
    int ink_w = 0;
    for (int row = 0; row < glyph->h; ++row) {
      const uint8_t* line = pixels + static_cast<ptrdiff_t>(row) * glyph->pitch;
      for (int col = glyph->w; col > ink_w; --col) {
        if (line[col - 1] != 0) {
          ink_w = col;
          break;
        }
      }
    }
    Fnv1a64 sum;
    for (int32_t v : {ink_w, glyph->h, minx, maxx, miny, maxy, advance}) {
      sum.AddLittleEndian(static_cast<uint32_t>(v), 4);
    }
    for (int row = 0; row < glyph->h; ++row) {
      sum.Add(pixels + static_cast<ptrdiff_t>(row) * glyph->pitch, static_cast<size_t>(ink_w));
    }
    std::printf("glyph %s %d%s U+%04X ink=%dx%d advance=%d fnv1a64=%016llx\n", face.file,
                face.pixel_size, face.bold ? "b" : "", cp, ink_w, glyph->h, advance,
                static_cast<unsigned long long>(sum.value()));
    all.AddLittleEndian(sum.value(), 8);
    ++glyph_count;
    SDL_Rect at{x, y, glyph->w, glyph->h};
    SDL_BlitSurface(glyph.get(), nullptr, window, &at);
    x += advance;
  }
  return true;
}

void PrintVersions() {
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  const SDL_version* ttf = TTF_Linked_Version();
  int ft_major = 0, ft_minor = 0, ft_patch = 0;
  TTF_GetFreeTypeVersion(&ft_major, &ft_minor, &ft_patch);
  int hb_major = 0, hb_minor = 0, hb_patch = 0;
  TTF_GetHarfBuzzVersion(&hb_major, &hb_minor, &hb_patch);
  std::printf("versions SDL2=%d.%d.%d SDL2_ttf=%d.%d.%d FreeType=%d.%d.%d zlib=%s\n", sdl.major,
              sdl.minor, sdl.patch, ttf->major, ttf->minor, ttf->patch, ft_major, ft_minor,
              ft_patch, zlibVersion());
  std::fprintf(stderr, "platform %s, HarfBuzz in SDL2_ttf %d.%d.%d\n", SDL_GetPlatform(), hb_major,
               hb_minor, hb_patch);
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> folders;
  int hold_ms = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--video-driver") == 0 && i + 1 < argc) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, argv[++i]);
    } else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
      hold_ms = std::atoi(argv[++i]);
    } else {
      folders.emplace_back(argv[i]);
    }
  }
  if (folders.empty()) {
    std::fprintf(stderr, "usage: cross_smoke [--video-driver NAME] [--hold MS] FONT_FOLDER...\n");
    return 2;
  }

  bool ok = true;
  const std::vector<uint8_t> rows = PictureRows();
  for (int level : {1, 6, 9}) ok = DeflateLine(rows, level) && ok;
  ok = DeflateSweep() && ok;

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("ZANTHOR cross smoke", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  std::fprintf(stderr, "window %dx%d, video driver %s\n", surface->w, surface->h,
               SDL_GetCurrentVideoDriver());

  if (TTF_Init() != 0) {
    std::fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
    ok = false;
  } else {
    // FreeType's version is known once SDL2_ttf has started it.
    PrintVersions();
    Fnv1a64 all;
    int glyph_count = 0;
    int y = 4;
    for (const FaceCase& face : kFaceCases) {
      const std::string path = FindFont(face.file, folders);
      if (path.empty()) {
        std::fprintf(stderr, "%s: not in any of the font folders given\n", face.file);
        ok = false;
        continue;
      }
      ok = GlyphLines(face, path, surface, y, all, glyph_count) && ok;
      y += face.pixel_size * 2;
    }
    std::printf("glyphs count=%d fnv1a64=%016llx\n", glyph_count,
                static_cast<unsigned long long>(all.value()));
    TTF_Quit();
  }

  if (SDL_UpdateWindowSurface(window) != 0) {
    std::fprintf(stderr, "present: %s\n", SDL_GetError());
    ok = false;
  }
  SDL_PumpEvents();
  std::fflush(stdout);
#ifdef __EMSCRIPTEN__
  if (hold_ms >= 0) return ok ? 0 : 1;  // SDL would shrink the canvas to nothing
#else
  for (uint32_t start = SDL_GetTicks();
       hold_ms > 0 && SDL_GetTicks() - start < static_cast<uint32_t>(hold_ms);) {
    SDL_Delay(20);
    SDL_PumpEvents();
  }
#endif
  SDL_DestroyWindow(window);
  SDL_Quit();
  return ok ? 0 : 1;
}
