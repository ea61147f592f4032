// call_times: a library to preload into the game (LD_PRELOAD) that times its calls into
// SDL, SDL_ttf and fontconfig, and SDL's into Xlib, on CLOCK_MONOTONIC, without touching
// the game. Each wrapped function looks up the real one (dlsym RTLD_NEXT), and the first
// few calls of each are kept with their start and end; when the process ends they are
// written, one line each,
//   NAME START_NS END_NS
// and for the Xlib calls SDL makes many of (an atom, a sync: each one a round trip to the
// X server), how many there were and their time, until the first title frame showed
// (the first SDL_UpdateWindowSurfaceRects) and in all,
//   tally NAME CALLS_BEFORE NS_BEFORE CALLS NS
// to the file named by CALL_TIMES_LOG, together with "loaded" (this library's constructor:
// the dynamic linker is done) and "exit" (its destructor late in exit(), or the game's
// _Exit, which leaves at once).
//   CALL_TIMES_LOG=times.txt LD_PRELOAD=build/libcall_times.so build/zanthor
// bench/start_profile.sh lays these beside the probe's figures on one time line.
#include <SDL.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Entry {
  const char* name;
  int64_t start, end;
  char file[40];  // for an opened file: its name
};
// Fixed room, no allocation: the wrapped calls happen on the game's own paths.
std::array<Entry, 512> entries;
int used = 0;

// The first calls of a function are kept; the rest (a frame's present, say) are not.
constexpr int kCallsKept = 8;

class Span {
 public:
  Span(const char* name, int& count) : name_(name), keep_(count++ < kCallsKept), start_(Now()) {}
  ~Span() {
    if (keep_ && used < static_cast<int>(entries.size()))
      entries[used++] = {name_, start_, Now(), {}};
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  const char* name_;
  bool keep_;
  int64_t start_;
};

// Calls counted and timed, but not kept one by one.
struct Tally {
  const char* name;
  int64_t calls, ns, calls_before, ns_before;
};
std::array<Tally, 32> tallies;
int tallied = 0;
bool title_shown = false;  // the first SDL_UpdateWindowSurfaceRects has come

class Counted {
 public:
  Counted(const char* name, int& slot) : start_(Now()) {
    if (slot < 0 && tallied < static_cast<int>(tallies.size())) {
      slot = tallied++;
      tallies[slot] = {name, 0, 0, 0, 0};
    }
    tally_ = slot >= 0 ? &tallies[slot] : nullptr;
  }
  ~Counted() {
    if (!tally_) return;
    const int64_t took = Now() - start_;
    ++tally_->calls;
    tally_->ns += took;
    if (!title_shown) {
      ++tally_->calls_before;
      tally_->ns_before += took;
    }
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  int64_t start_;
  Tally* tally_ = nullptr;
};

int64_t loaded_at = 0;

__attribute__((constructor)) void Loaded() {
  loaded_at = Now();
}

__attribute__((destructor)) void Unloaded() {
  const int64_t end = Now();
  const char* path = std::getenv("CALL_TIMES_LOG");
  if (!path || !*path) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[160];
  auto put = [fd, &line](const char* name, int64_t a, int64_t b) {
    const int n = std::snprintf(line, sizeof line, "%s %lld %lld\n", name,
                                static_cast<long long>(a), static_cast<long long>(b));
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) return;
  };
  put("loaded", loaded_at, loaded_at);
  char label[64];
  for (int i = 0; i < used; ++i) {
    const char* name = entries[i].name;
    if (entries[i].file[0]) {
      std::snprintf(label, sizeof label, "%s:%s", name, entries[i].file);
      name = label;
    }
    put(name, entries[i].start, entries[i].end);
  }
  for (int i = 0; i < tallied; ++i) {
    const Tally& t = tallies[i];
    const int n =
        std::snprintf(line, sizeof line, "tally %s %lld %lld %lld %lld\n", t.name,
                      static_cast<long long>(t.calls_before), static_cast<long long>(t.ns_before),
                      static_cast<long long>(t.calls), static_cast<long long>(t.ns));
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) break;
  }
  put("exit", end, end);
  close(fd);
}

}  // namespace

// The game leaves through _Exit once its record is saved: no destructor runs then.
extern "C" [[noreturn]] void _Exit(int status) {
  Unloaded();
  static const auto real = reinterpret_cast<void (*)(int)>(dlsym(RTLD_NEXT, "_Exit"));
  real(status);
  __builtin_unreachable();
}

namespace {

// The game's own files and the font files, by the ends of their names: their opening
// marks where the game is on the time line.
bool Marked(const char* path) {
  static const char* const kEnds[] = {".bmp", ".wav", ".mid", ".dat", ".otf",
                                      ".ttf", ".ttc", ".t1",  ".pfb"};
  const size_t n = std::strlen(path);
  for (const char* end : kEnds) {
    const size_t e = std::strlen(end);
    if (n >= e && std::strcmp(path + n - e, end) == 0) return true;
  }
  return false;
}

void MarkOpen(const char* path) {
  if (!path || !Marked(path) || used >= static_cast<int>(entries.size())) return;
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  const int64_t t = Now();
  Entry& e = entries[used++];
  e = {"open", t, t, {}};
  std::snprintf(e.file, sizeof e.file, "%s", base);
}

}  // namespace

// Opening files: open and fopen, as the game and its libraries call them.
extern "C" int open(const char* path, int flags, ...) {
  static const auto real =
      reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
  va_list list;
  va_start(list, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(list, int)) : 0;
  va_end(list);
  MarkOpen(path);
  return real(path, flags, mode);
}
extern "C" int open64(const char* path, int flags, ...) {
  static const auto real =
      reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open64"));
  va_list list;
  va_start(list, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(list, int)) : 0;
  va_end(list);
  MarkOpen(path);
  return real(path, flags, mode);
}
extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto real = reinterpret_cast<decltype(&fopen)>(dlsym(RTLD_NEXT, "fopen"));
  MarkOpen(path);
  return real(path, mode);
}
extern "C" FILE* fopen64(const char* path, const char* mode) {
  static const auto real = reinterpret_cast<decltype(&fopen64)>(dlsym(RTLD_NEXT, "fopen64"));
  MarkOpen(path);
  return real(path, mode);
}

// WRAP(RETURN, NAME, (PARAMETERS), (ARGUMENTS)): NAME timed around the real one.
#define WRAP(ret, name, params, args)                                                    \
  extern "C" ret name params {                                                           \
    static const auto real = reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)); \
    static int calls_ = 0;                                                               \
    const Span span(#name, calls_);                                                      \
    return real args;                                                                    \
  }

// SDL: the library, the window, the first presents, the sound device.
WRAP(int, SDL_Init, (Uint32 flags), (flags))
WRAP(int, SDL_InitSubSystem, (Uint32 flags), (flags))
WRAP(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
WRAP(void, SDL_Quit, (void), ())
WRAP(int, SDL_GetDisplayUsableBounds, (int index, SDL_Rect* rect), (index, rect))
WRAP(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
     (title, x, y, w, h, flags))
WRAP(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
     (window, index, flags))
WRAP(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
WRAP(void, SDL_ShowWindow, (SDL_Window * window), (window))
WRAP(void, SDL_DestroyWindow, (SDL_Window * window), (window))
WRAP(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
WRAP(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int n) {
  static const auto real = reinterpret_cast<decltype(&SDL_UpdateWindowSurfaceRects)>(
      dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  static int calls_ = 0;
  int result = 0;
  {
    const Span span("SDL_UpdateWindowSurfaceRects", calls_);
    result = real(window, rects, n);
  }
  title_shown = true;
  return result;
}
WRAP(SDL_AudioDeviceID, SDL_OpenAudioDevice,
     (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
      int allowed_changes),
     (device, iscapture, desired, obtained, allowed_changes))
WRAP(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause_on), (device, pause_on))
WRAP(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))

// SDL_ttf: the faces.
WRAP(int, TTF_Init, (void), ())
WRAP(void, TTF_Quit, (void), ())
WRAP(TTF_Font*, TTF_OpenFontIndex, (const char* file, int size, long index), (file, size, index))
WRAP(TTF_Font*, TTF_OpenFontIndexRW, (SDL_RWops * src, int freesrc, int size, long index),
     (src, freesrc, size, index))
WRAP(void, TTF_CloseFont, (TTF_Font * font), (font))

// Xlib and its extensions, as SDL calls them (their types need no header here: every one
// is passed through as it is).
using XDisplay = void;
WRAP(XDisplay*, XOpenDisplay, (const char* name), (name))
WRAP(int, XCloseDisplay, (XDisplay * display), (display))
WRAP(void*, XOpenIM, (XDisplay * display, void* db, char* name, char* klass),
     (display, db, name, klass))
WRAP(char*, XSetLocaleModifiers, (const char* modifiers), (modifiers))
WRAP(void*, XkbGetMap, (XDisplay * display, unsigned which, unsigned device),
     (display, which, device))
WRAP(void*, XRRGetScreenResourcesCurrent, (XDisplay * display, unsigned long window),
     (display, window))
WRAP(void*, XRRGetScreenResources, (XDisplay * display, unsigned long window), (display, window))
WRAP(int, XIQueryVersion, (XDisplay * display, int* major, int* minor), (display, major, minor))
WRAP(void*, XIQueryDevice, (XDisplay * display, int device, int* count), (display, device, count))
WRAP(int, XInitThreads, (void), ())

// COUNT(RETURN, NAME, (PARAMETERS), (ARGUMENTS)): NAME counted and timed around the real one.
#define COUNT(ret, name, params, args)                                                   \
  extern "C" ret name params {                                                           \
    static const auto real = reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)); \
    static int slot_ = -1;                                                               \
    const Counted counted(#name, slot_);                                                 \
    return real args;                                                                    \
  }
COUNT(unsigned long, XInternAtom, (XDisplay * display, const char* name, int only_if_exists),
      (display, name, only_if_exists))
COUNT(int, XSync, (XDisplay * display, int discard), (display, discard))
COUNT(int, XQueryExtension,
      (XDisplay * display, const char* name, int* opcode, int* event, int* error),
      (display, name, opcode, event, error))
COUNT(int, XGetWindowProperty,
      (XDisplay * display, unsigned long window, unsigned long property, long offset, long length,
       int remove, unsigned long type, unsigned long* actual_type, int* format,
       unsigned long* items, unsigned long* after, unsigned char** data),
      (display, window, property, offset, length, remove, type, actual_type, format, items, after,
       data))
COUNT(void*, XRRGetOutputInfo, (XDisplay * display, void* resources, unsigned long output),
      (display, resources, output))
COUNT(void*, XRRGetCrtcInfo, (XDisplay * display, void* resources, unsigned long crtc),
      (display, resources, crtc))
COUNT(int, XRRGetOutputProperty,
      (XDisplay * display, unsigned long output, unsigned long property, long offset, long length,
       int remove, int pending, unsigned long type, unsigned long* actual_type, int* format,
       unsigned long* items, unsigned long* after, unsigned char** data),
      (display, output, property, offset, length, remove, pending, type, actual_type, format, items,
       after, data))
COUNT(unsigned long, XkbKeycodeToKeysym,
      (XDisplay * display, unsigned char keycode, int group, int level),
      (display, keycode, group, level))
COUNT(int, XLookupString,
      (void* event, char* buffer, int length, unsigned long* keysym, void* status),
      (event, buffer, length, keysym, status))

// fontconfig: its start, the game's configuration, the look-ups, its end.
WRAP(FcBool, FcInit, (void), ())
WRAP(void, FcFini, (void), ())
WRAP(FcBool, FcConfigParseAndLoadFromMemory,
     (FcConfig * config, const FcChar8* buffer, FcBool complain), (config, buffer, complain))
WRAP(FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result),
     (config, p, result))
