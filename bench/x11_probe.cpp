// x11_probe: times a program's window from outside the process, as a user sees it, on an
// X server (made for a virtual one with no window manager).
//
//   x11_probe [options] -- PROGRAM [ARGS...]
//
// It forks and execs PROGRAM itself, so the moment of exec is known exactly, and then
// watches the X server:
//   - created, mapped: the program's top-level window created and mapped (CreateNotify and
//             MapNotify on the root window, for a window whose _NET_WM_PID is the child's
//             or whose name holds --name);
//   - title:  ZANTHOR's title frame on the screen: after each batch of XDamage reports on
//             the window its title region is read back (XGetImage) until it shows the
//             lavender word and the pale yellow prompt; the figure is the first report of
//             the batch that completed it, title_seen the read-back that found it;
//   - picture (--picture): the first picture that is not black, by one rule for any
//             program: the whole window read back after each batch of reports until at
//             least 1 % of its pixels have a channel of 32 or more (picture, picture_seen);
//   - steps (--step, in order, once the window is up): "wait MS", "key KEYSYM [HOLD_MS]"
//             (pressed through XTest, held 60 ms unless said), "cpu NAME MS" (the share of
//             one core the program's threads take over MS ms, from the scheduler's
//             nanosecond accounts: cpu_NAME, cpu_NAME_main for the main thread alone,
//             threads_NAME), "mem NAME" (mem_NAME_hwm, its peak resident memory so far,
//             and now: _rss, _pss, _shared and _private, in MB), "latency N" (below, in a
//             round already started) and "latency-box N X Y W H" (below);
//   - quit:   Esc (XTest) or the close button (WM_DELETE_WINDOW), then the record file's
//             change (inotify), the window gone (UnmapNotify) and the process's end
//             (pidfd), each after the request;
//   - latency (--latency N): Ctrl starts a round; the ship's three pictures (facing up,
//             right, left) are learnt; then N times Left or Right goes down (XTest), the
//             ship's row is read back after each batch of damage reports on it until the
//             ship stands turned or moved, the key goes up and the probe waits 20 to 60 ms.
//             Presses it does not answer within 200 ms (the ship hit) are discarded.
//             "latency-box" does the same for a game whose ship stays in one box of its
//             window while the world scrolls under it (Kobo Deluxe): its pictures facing
//             up, right, down and left are learnt there, each press turns it a quarter
//             (Up, Right, Down, Left in turn: it flies a small square and stays where it
//             was), and the press is answered by the first picture in which the box no
//             longer shows the former facing (fire is pressed while it shows no ship: a
//             ship lost, a count-down to skip).
// Every time is CLOCK_MONOTONIC. Output: one line "NAME MS" per figure (ms after exec, or
// after the quit request for quit_*), and with --verbose every event and every sample.
//
// The probe's own share of a figure: an X event is stamped when the probe reads it (it
// sleeps in poll() on the connection, so within microseconds of its arrival unless the
// probe is busy in a read-back); a read-back (XGetImage) is one round trip, whose median is
// printed as readback_ms. Nothing is polled on a timer except the latency mode's waits.
// What it cannot see: a real screen's scan-out after the X server has the picture.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// --- time ---------------------------------------------------------------------------------

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
double Ms(int64_t nanoseconds) {
  return static_cast<double>(nanoseconds) / 1e6;
}

bool verbose = false;
int64_t exec_at = 0;  // the child's clock just before execve

void Log(const char* what, int64_t at) {
  if (verbose) std::printf("# %9.3f ms  %s\n", Ms(at - exec_at), what);
}

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "x11_probe: %s\n", why);
  std::exit(1);
}

// --- options ------------------------------------------------------------------------------

enum class Quit { kEsc, kClose, kNone };

struct Options {
  std::string name;                  // the window's name, besides its _NET_WM_PID
  bool title = false;                // wait for ZANTHOR's title frame
  bool picture = false;              // wait for the first picture that is not black
  std::vector<std::string> steps;    // done in order once the window (and title) is up
  Quit quit = Quit::kNone;           // how to ask the program to end
  int settle_ms = 0;                 // wait after the map (or title) before the quit
  std::string watch;                 // a file whose change after the quit is timed
  int presses = 0;                   // latency mode: this many presses
  unsigned seed = 1;                 // for the waits between presses
  int timeout_s = 30;                // the whole run
  std::string output = "/dev/null";  // the program's standard output and error
  std::vector<std::string> env;      // NAME=VALUE set for the program alone
  char** program = nullptr;
};

void Usage() {
  std::fputs(
      "usage: x11_probe [--name NAME] [--title] [--picture] [--quit esc|close|none]\n"
      "                 [--settle MS] [--watch FILE] [--latency N] [--step STEP]...\n"
      "                 [--seed S] [--timeout S]\n"
      "                 [--output FILE] [--env NAME=VALUE]... [--verbose] -- PROGRAM [ARGS...]\n",
      stderr);
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&](const char* option) -> const char* {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "x11_probe: %s needs a value\n", option);
      Usage();
    }
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--name") {
      o.name = value("--name");
    } else if (a == "--title") {
      o.title = true;
    } else if (a == "--picture") {
      o.picture = true;
    } else if (a == "--step") {
      o.steps.push_back(value("--step"));
    } else if (a == "--quit") {
      const std::string q = value("--quit");
      if (q == "esc") {
        o.quit = Quit::kEsc;
      } else if (q == "close") {
        o.quit = Quit::kClose;
      } else if (q == "none") {
        o.quit = Quit::kNone;
      } else {
        Usage();
      }
    } else if (a == "--settle") {
      o.settle_ms = std::atoi(value("--settle"));
    } else if (a == "--watch") {
      o.watch = value("--watch");
    } else if (a == "--latency") {
      o.presses = std::atoi(value("--latency"));
    } else if (a == "--seed") {
      o.seed = static_cast<unsigned>(std::strtoul(value("--seed"), nullptr, 10));
    } else if (a == "--timeout") {
      o.timeout_s = std::atoi(value("--timeout"));
    } else if (a == "--output") {
      o.output = value("--output");
    } else if (a == "--env") {
      o.env.push_back(value("--env"));
    } else if (a == "--verbose") {
      verbose = true;
    } else {
      Usage();
    }
  }
  if (i >= argc) Usage();
  o.program = argv + i;
  if (o.presses > 0) o.title = true;  // the round starts from the title
  return o;
}

// --- the child ----------------------------------------------------------------------------

// Forks and execs the program. The child writes its clock to a close-on-exec pipe just
// before execve: the pipe's end of file says the exec succeeded, and when.
pid_t Spawn(const Options& o) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Fail("no pipe");
  const pid_t pid = fork();
  if (pid < 0) Fail("cannot fork");
  if (pid == 0) {
    const int out = open(o.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    for (const std::string& e : o.env) putenv(const_cast<char*>(e.c_str()));
    const int64_t t = Now();
    if (write(fds[1], &t, sizeof t) != sizeof t) _exit(127);
    execvp(o.program[0], o.program);
    const int64_t failed = -errno;
    if (write(fds[1], &failed, sizeof failed) != sizeof failed) _exit(127);
    _exit(127);
  }
  close(fds[1]);
  int64_t t = 0;
  if (read(fds[0], &t, sizeof t) != sizeof t) Fail("the child did not start");
  exec_at = t;
  int64_t failed = 0;
  if (read(fds[0], &failed, sizeof failed) == sizeof failed) {
    std::fprintf(stderr, "x11_probe: cannot run %s: %s\n", o.program[0],
                 std::strerror(static_cast<int>(-failed)));
    std::exit(1);
  }
  close(fds[0]);
  return pid;
}

// --- pixels -------------------------------------------------------------------------------

// A rectangle of the window read back from the X server, 0xRRGGBB per pixel.
struct Picture {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int wx, int wy) const {
    return pixels[static_cast<size_t>((wy - y) * width + (wx - x))];
  }
};

std::vector<int64_t> readback_times;

bool ReadBack(Display* display, Window window, int x, int y, int width, int height, Picture& out) {
  const int64_t t0 = Now();
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  readback_times.push_back(Now() - t0);
  if (!image) return false;
  out.x = x;
  out.y = y;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width * height));
  // A whole window pixel by pixel through XGetPixel takes milliseconds: the usual 32-bit
  // image in the machine's own byte order is read straight from its rows.
  const bool direct =
      image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
      image->blue_mask == 0xFF &&
      image->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
  for (int row = 0; row < height; ++row) {
    uint32_t* to = out.pixels.data() + static_cast<size_t>(row * width);
    if (direct) {
      const char* from = image->data + static_cast<ptrdiff_t>(row) * image->bytes_per_line;
      std::memcpy(to, from, static_cast<size_t>(width) * 4);
      for (int col = 0; col < width; ++col) to[col] &= 0xFFFFFF;
    } else {
      for (int col = 0; col < width; ++col)
        to[col] = static_cast<uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return true;
}

// ZANTHOR's title: the word in lavender over x 88..497, y 64..121, and the prompt line in
// pale yellow below it, on the black playfield. Each colour must be there in quantity
// (the drawn title has about 2000 and 1100 of them), so a half-drawn window does not count.
constexpr uint32_t kLavender = 0xC0C0FF;
constexpr uint32_t kPaleYellow = 0xFFFFC0;
constexpr int kTitleX = 88, kTitleY = 64, kTitleW = 410, kTitleH = 110;

bool ShowsTitle(Display* display, Window window) {
  Picture p;
  if (!ReadBack(display, window, kTitleX, kTitleY, kTitleW, kTitleH, p)) return false;
  int lavender = 0, yellow = 0;
  for (int y = 0; y < kTitleH; ++y) {
    for (int x = 0; x < kTitleW; ++x) {
      const uint32_t c = p.pixels[static_cast<size_t>(y * kTitleW + x)];
      if (y < 58 && c == kLavender) ++lavender;
      if (y >= 54 && c == kPaleYellow) ++yellow;
    }
  }
  if (verbose)
    std::printf("#   title region: %d lavender, %d pale yellow pixels\n", lavender, yellow);
  return lavender >= 1500 && yellow >= 800;
}

// Whether the window shows a picture that is not black: at least 1 % of its pixels have a
// channel of 32 or more (the same rule for any program; a loading screen counts).
bool MaxChannelAtLeast(uint32_t c, uint32_t level) {
  return (c >> 16 & 0xFF) >= level || (c >> 8 & 0xFF) >= level || (c & 0xFF) >= level;
}

bool ShowsPicture(Display* display, Window window, int width, int height) {
  Picture p;
  if (width <= 0 || height <= 0 || !ReadBack(display, window, 0, 0, width, height, p)) return false;
  size_t lit = 0;
  for (const uint32_t c : p.pixels) lit += MaxChannelAtLeast(c, 32);
  if (verbose) std::printf("#   window: %zu of %zu pixels lit\n", lit, p.pixels.size());
  return lit * 100 >= p.pixels.size();
}

// The ship: a 32 x 32 sprite on the row y 400..431 of the window, moving left and right
// 3 pixels a frame and facing the way it last moved (up at the start). Its pictures, one
// for each facing, are learnt at the start of the round: the pixels of its row that differ
// from the row's background, which is seen where the ship has left.
constexpr int kShipY = 400, kShipSize = 32;
constexpr int kShipStartX = 50 + 280;
constexpr int kFieldLeft = 50, kFieldRight = 50 + 576;

struct ShipPixel {
  int dx, dy;
  uint32_t colour;
};
enum Facing { kFacingUp, kFacingRight, kFacingLeft, kFacings };
const char* const kFacingNames[kFacings] = {"up", "right", "left"};
// A facing's picture, placed by its leftmost column.
using ShipPicture = std::vector<ShipPixel>;

struct Found {
  int facing = -1;
  int x = -1;        // the picture's leftmost column in the window
  double score = 0;  // the share of the picture's pixels that match there
};

Found Locate(const Picture& band, const std::array<ShipPicture, kFacings>& faces) {
  Found best;
  for (int f = 0; f < kFacings; ++f) {
    int width = 0;
    for (const ShipPixel& s : faces[f]) width = std::max(width, s.dx + 1);
    for (int x = band.x; x + width <= band.x + band.width; ++x) {
      int match = 0;
      for (const ShipPixel& s : faces[f]) match += band.At(x + s.dx, kShipY + s.dy) == s.colour;
      const double score = static_cast<double>(match) / static_cast<double>(faces[f].size());
      if (score > best.score) best = {f, x, score};
    }
  }
  return best;
}

// The pixels of `band` that differ from `background` over columns from..to, as a picture
// placed by its leftmost column; empty when they are wider than the ship.
ShipPicture Cut(const Picture& band, const Picture& background, int from, int to) {
  ShipPicture cut;
  int left = to, right = from;
  for (int y = kShipY; y < kShipY + kShipSize; ++y) {
    for (int x = from; x < to; ++x) {
      const uint32_t c = band.At(x, y);
      if (c == background.At(x, y)) continue;
      cut.push_back({x, y - kShipY, c});
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (right - left >= kShipSize) return {};
  for (ShipPixel& p : cut) p.dx -= left;
  return cut;
}

// --- the run ------------------------------------------------------------------------------

struct Figures {
  // The title: the first damage report of the drawing that completed it, and the
  // read-back that found it.
  int64_t created = 0, mapped = 0, title = 0, title_seen = 0, picture = 0, picture_seen = 0;
  int64_t quit = 0, record_modified = 0, record_closed = 0, gone = 0, exited = 0;
  int status = -1;
};

class Probe {
 public:
  explicit Probe(const Options& o) : o_(o), random_(o.seed ? o.seed : 1) {}
  int Run();

 private:
  // Waits for an event or the deadline (0: none); false on the deadline.
  bool WaitFor(int64_t deadline);
  void HandleX(XEvent& e);
  void HandleRecord();
  void HandleExit();
  void CheckStart();
  bool Started() const { return window_ && (!o_.title || f_.title) && (!o_.picture || f_.picture); }
  bool Matches(Window w);
  void Key(KeySym key, bool down);
  void Tap(KeySym key, int hold_ms) {
    Key(key, true);
    Pause(hold_ms);
    Key(key, false);
  }
  void RequestQuit();
  void StartRoundForLatency();
  void Latency(int presses);
  void LatencyBox(int presses, int x, int y, int width, int height);
  void Steps();
  void Cpu(const std::string& name, int ms);
  void Memory(const std::string& name);
  bool ReadBand(int from, int to, Picture& band);
  bool Learn();
  unsigned Random() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
  }
  // Sleeps while answering the X server, the record and the child.
  void Pause(int ms) {
    const int64_t until = Now() + static_cast<int64_t>(ms) * 1000000;
    while (WaitFor(until)) {
    }
  }

  const Options& o_;
  unsigned random_;
  Display* display_ = nullptr;
  Window root_ = 0;
  Window window_ = 0;
  int width_ = 0, height_ = 0;  // the window's, when it was mapped
  int damage_event_ = 0;
  // The window and the windows inside it (SDL 1.2 draws into one of its own inside the
  // one it maps) whose drawing is reported, with each one's place in the window.
  struct Watched {
    Window window;
    int x, y;
  };
  std::vector<Watched> watched_;
  void WatchDrawing(Window w, int x, int y);
  int inotify_ = -1;
  std::string watched_name_;
  pid_t child_ = 0;
  int pidfd_ = -1;
  bool exited_ = false;
  std::vector<std::pair<Window, int64_t>> created_;
  Figures f_;
  int64_t start_damage_at_ = 0;  // the first damage report since the last look at the start
  // Whether a damage report touched the ship's place (its row, or the box of latency-box)
  // since the flag was last cleared, and when the first of them came.
  int ship_top_ = kShipY, ship_bottom_ = kShipY + kShipSize;
  int ship_left_ = 0, ship_right_ = 1 << 30;
  bool damage_on_ship_ = false;
  int64_t ship_damage_at_ = 0;
  std::vector<KeySym> held_;
  std::array<ShipPicture, kFacings> faces_;
};

void Probe::Key(KeySym key, bool down) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down ? True : False, 0);
  XFlush(display_);
  if (down) {
    held_.push_back(key);
  } else {
    held_.erase(std::remove(held_.begin(), held_.end(), key), held_.end());
  }
}

bool Probe::Matches(Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool yes = false;
  const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
  if (XGetWindowProperty(display_, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1 && format == 32) {
    yes = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == child_;
  }
  if (data) XFree(data);
  if (!yes && !o_.name.empty()) {
    char* name = nullptr;
    if (XFetchName(display_, w, &name) && name) {
      yes = std::strstr(name, o_.name.c_str()) != nullptr;
      XFree(name);
    }
  }
  return yes;
}

void Probe::WatchDrawing(Window w, int x, int y) {
  XDamageCreate(display_, w, XDamageReportRawRectangles);
  watched_.push_back({w, x, y});
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
      WatchDrawing(children[i], x + a.x, y + a.y);
  }
  if (children) XFree(children);
}

void Probe::HandleX(XEvent& e) {
  const int64_t t = Now();
  if (e.type == CreateNotify && e.xcreatewindow.parent == root_) {
    created_.push_back({e.xcreatewindow.window, t});
  } else if (e.type == MapNotify && !window_ && Matches(e.xmap.window)) {
    window_ = e.xmap.window;
    f_.mapped = t;
    Log("window mapped", t);
    for (const auto& [w, at] : created_) {
      if (w == window_) f_.created = at;
    }
    // What a window manager would do: the new window gets the keyboard.
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window_, &attributes)) {
      width_ = attributes.width;
      height_ = attributes.height;
    }
    // From here on every drawing is reported; what was drawn before is in the first
    // read-back.
    WatchDrawing(window_, 0, 0);
    if (o_.title || o_.picture) {
      if (o_.title && ShowsTitle(display_, window_)) f_.title = f_.title_seen = Now();
      if (o_.picture && ShowsPicture(display_, window_, width_, height_))
        f_.picture = f_.picture_seen = Now();
    }
  } else if (e.type == UnmapNotify && window_ && e.xunmap.window == window_ && !f_.gone) {
    f_.gone = t;
    Log("window gone", t);
  } else if (e.type == DestroyNotify && window_ && e.xdestroywindow.window == window_ && !f_.gone) {
    f_.gone = t;
    Log("window gone", t);
  } else if (e.type == damage_event_ + XDamageNotify) {
    auto d = reinterpret_cast<const XDamageNotifyEvent&>(e);
    for (const Watched& w : watched_) {
      if (w.window == d.drawable) {
        d.area.x = static_cast<short>(d.area.x + w.x);
        d.area.y = static_cast<short>(d.area.y + w.y);
      }
    }
    if (d.area.y < ship_bottom_ && d.area.y + d.area.height > ship_top_ && d.area.x < ship_right_ &&
        d.area.x + d.area.width > ship_left_) {
      if (!damage_on_ship_) ship_damage_at_ = t;
      damage_on_ship_ = true;
    }
    if ((o_.title && !f_.title) || (o_.picture && !f_.picture)) {
      if (verbose) {
        std::printf("# %9.3f ms  damage %dx%d at %d,%d\n", Ms(t - exec_at), d.area.width,
                    d.area.height, d.area.x, d.area.y);
      }
      if (!start_damage_at_) start_damage_at_ = t;
    }
  }
}

// After a batch of drawing: is the first picture there now, and the title?
void Probe::CheckStart() {
  if (o_.picture && !f_.picture) {
    if (ShowsPicture(display_, window_, width_, height_)) {
      f_.picture = start_damage_at_;
      f_.picture_seen = Now();
    } else {
      Log("black still", Now());
    }
  }
  if (o_.title && !f_.title) {
    if (ShowsTitle(display_, window_)) {
      f_.title = start_damage_at_;
      f_.title_seen = Now();
    } else {
      Log("not the title yet", Now());
    }
  }
  start_damage_at_ = 0;
}

void Probe::HandleRecord() {
  alignas(inotify_event) char buf[4096];
  const int64_t t = Now();
  for (;;) {
    const ssize_t n = read(inotify_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->len == 0 || watched_name_ != ev->name) continue;
      // Changes before the quit request (the program's own start-up) do not count.
      if (!f_.quit) {
        Log("record changed before the quit", t);
        continue;
      }
      if ((ev->mask & (IN_MODIFY | IN_MOVED_TO | IN_CREATE)) && !f_.record_modified) {
        f_.record_modified = t;
        Log("record modified", t);
      }
      if ((ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && !f_.record_closed) {
        f_.record_closed = t;
        Log("record closed after writing", t);
      }
    }
  }
}

void Probe::HandleExit() {
  const int64_t t = Now();
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return;
  exited_ = true;
  f_.exited = t;
  f_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  Log("process ended", t);
  close(pidfd_);
  pidfd_ = -1;
}

bool Probe::WaitFor(int64_t deadline) {
  for (;;) {
    // Events that Xlib has read already (during a read-back, say) first.
    if (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      HandleX(e);
      return true;
    }
    pollfd fds[3] = {
        {ConnectionNumber(display_), POLLIN, 0}, {inotify_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    int timeout = -1;
    if (deadline) {
      const int64_t left = deadline - Now();
      if (left <= 0) return false;
      timeout = static_cast<int>((left + 999999) / 1000000);
    }
    const int n = poll(fds, 3, timeout);
    if (n < 0 && errno != EINTR) Fail("poll failed");
    if (fds[1].revents) {
      HandleRecord();
      return true;
    }
    if (fds[2].revents) {
      HandleExit();
      return true;
    }
    if (n == 0 && deadline && Now() >= deadline) return false;
  }
}

void Probe::RequestQuit() {
  f_.quit = Now();
  Log(o_.quit == Quit::kEsc ? "Esc down" : "close requested", f_.quit);
  if (o_.quit == Quit::kEsc) {
    Key(XK_Escape, true);
  } else {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &e);
    XFlush(display_);
  }
}

// Reads the ship's row from x `from` to `to` (clipped to the playfield).
bool Probe::ReadBand(int from, int to, Picture& band) {
  from = std::max(from, kFieldLeft);
  to = std::min(to, kFieldRight);
  return to - from >= kShipSize &&
         ReadBack(display_, window_, from, kShipY, to - from, kShipSize, band);
}

// Learns the ship's three pictures. At the start it faces up at its known place; holding
// Right for a quarter of a second (about 15 frames, 45 pixels) shows the background there
// and the ship facing right; holding Left as long brings it back facing left.
bool Probe::Learn() {
  Picture up, right, left;
  auto hold = [this](KeySym key) {
    Key(key, true);
    Pause(250);
    Key(key, false);
    Pause(100);
  };
  if (!ReadBand(kFieldLeft, kFieldRight, up)) return false;
  hold(XK_Right);
  if (!ReadBand(kFieldLeft, kFieldRight, right)) return false;
  hold(XK_Left);
  if (!ReadBand(kFieldLeft, kFieldRight, left)) return false;
  // The row without the ship: as it was at the start, but where the ship stood then.
  Picture background = up;
  for (int y = kShipY; y < kShipY + kShipSize; ++y) {
    for (int x = kShipStartX; x < kShipStartX + kShipSize; ++x) {
      background.pixels[static_cast<size_t>((y - kShipY) * background.width + x - background.x)] =
          right.At(x, y);
    }
  }
  faces_[kFacingUp] = Cut(up, background, kShipStartX, kShipStartX + kShipSize);
  faces_[kFacingRight] = Cut(right, background, kShipStartX + kShipSize, kShipStartX + 110);
  faces_[kFacingLeft] = Cut(left, background, kShipStartX - 40, kShipStartX + 70);
  bool ok = true;
  for (int f = 0; f < kFacings; ++f) {
    if (verbose)
      std::printf("# the ship facing %s: %zu pixels\n", kFacingNames[f], faces_[f].size());
    ok = ok && faces_[f].size() >= 100;
  }
  // Each picture must be found again where it was learnt.
  ok = ok && Locate(left, faces_).score >= 0.99;
  return ok;
}

// The nearest-rank percentile `p` (0..1) in ms; 0 for no samples.
double Percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(p * static_cast<double>(v.size()) + 0.999999);
  rank = std::clamp<size_t>(rank, 1, v.size());
  return Ms(v[rank - 1]);
}

// The samples' figures: the first damage report of the frame that answered, and the
// read-back that saw it, both after the key went down.
void PrintLatency(const std::vector<int64_t>& first_damage, const std::vector<int64_t>& seen,
                  int lost, int wrong_way) {
  std::printf("presses %zu\ndiscarded %d\nwrong_way %d\n", seen.size(), lost, wrong_way);
  for (const auto& [name, v] : {std::pair{"damage", &first_damage}, std::pair{"seen", &seen}}) {
    std::printf(
        "latency_%s_median %.3f\nlatency_%s_p90 %.3f\nlatency_%s_p99 %.3f\n"
        "latency_%s_max %.3f\n",
        name, Percentile(*v, 0.5), name, Percentile(*v, 0.9), name, Percentile(*v, 0.99), name,
        Percentile(*v, 1.0));
  }
}

void Probe::StartRoundForLatency() {
  Tap(XK_Control_L, 50);
  Pause(500);  // the round is drawn
}

void Probe::Latency(int presses) {
  const int64_t end = exec_at + static_cast<int64_t>(o_.timeout_s) * 1000000000;
  ship_top_ = kShipY;
  ship_bottom_ = kShipY + kShipSize;
  ship_left_ = 0;
  ship_right_ = 1 << 30;
  bool learnt = false;
  for (int attempt = 0; attempt < 3 && !learnt; ++attempt) learnt = Learn();
  if (!learnt) Fail("cannot find the ship");

  std::vector<int64_t> first_damage, seen;
  int lost = 0, wrong_way = 0, press = 0;
  Picture band;
  while (static_cast<int>(seen.size()) < presses && !exited_ && Now() < end) {
    // Where is the ship now? Anywhere on its row: after a loss it starts again.
    if (!ReadBand(kFieldLeft, kFieldRight, band)) Fail("cannot read the window");
    const Found rest = Locate(band, faces_);
    if (rest.score < 0.95) {
      // Hit, exploding, or the next ship not there yet; after a game over the title
      // shows, and Ctrl starts another game.
      if (verbose) std::printf("# no ship on its row (best %.2f)\n", rest.score);
      if (ShowsTitle(display_, window_)) Tap(XK_Control_L, 50);
      Pause(100);
      continue;
    }
    // Alternately left and right, and always back towards the middle near an edge.
    const bool right = rest.x < kFieldLeft + 64                ? true
                       : rest.x > kFieldRight - kShipSize - 64 ? false
                                                               : (press % 2 == 0);
    ++press;
    damage_on_ship_ = false;
    const int64_t down_at = Now();
    Key(right ? XK_Right : XK_Left, true);
    const int64_t give_up = down_at + 200000000;
    bool moved = false;
    int64_t first = 0;  // the first report on the ship's row since the ship was last seen
    while (!moved && WaitFor(give_up)) {
      if (!damage_on_ship_) continue;
      // Every report of this batch read, then one look at the ship's surroundings.
      while (XPending(display_)) WaitFor(0);
      if (!first) first = ship_damage_at_;
      damage_on_ship_ = false;
      if (!ReadBand(rest.x - 2 * kShipSize, rest.x + 3 * kShipSize, band)) break;
      const Found now = Locate(band, faces_);
      if (now.score < 0.9) continue;  // half drawn, or something over it: look again
      if (now.facing == rest.facing && now.x == rest.x) {
        first = 0;  // something else on the row changed
        continue;
      }
      moved = true;
      seen.push_back(Now() - down_at);
      first_damage.push_back(first - down_at);
      const int expected = right ? kFacingRight : kFacingLeft;
      if (now.facing != expected) ++wrong_way;
      if (verbose) {
        std::printf("sample %zu %s: %s %d -> %s %d; first damage %.3f, seen %.3f ms\n", seen.size(),
                    right ? "right" : "left", kFacingNames[rest.facing], rest.x,
                    kFacingNames[now.facing], now.x, Ms(first - down_at), Ms(seen.back()));
      }
    }
    Key(right ? XK_Right : XK_Left, false);
    if (!moved) {
      ++lost;
      if (verbose) std::printf("# press %d discarded: the ship did not answer (hit?)\n", press);
    }
    Pause(20 + static_cast<int>(Random() % 41));
  }
  PrintLatency(first_damage, seen, lost, wrong_way);
}

// A picture of a ship in a box: its lit pixels (a channel of 32 or more) that stayed the
// same over a few frames while it flew, so that the stars passing behind it are left out.
struct BoxFace {
  std::vector<std::pair<size_t, uint32_t>> pixels;  // index in the box, colour
  double Score(const Picture& box) const {
    if (pixels.empty()) return 0;
    size_t match = 0;
    for (const auto& [i, c] : pixels) match += box.pixels[i] == c;
    return static_cast<double>(match) / static_cast<double>(pixels.size());
  }
};

void Probe::LatencyBox(int presses, int x, int y, int width, int height) {
  const int64_t end = exec_at + static_cast<int64_t>(o_.timeout_s) * 1000000000;
  ship_top_ = y;
  ship_bottom_ = y + height;
  ship_left_ = x;
  ship_right_ = x + width;
  static constexpr KeySym kTurns[] = {XK_Up, XK_Right, XK_Down, XK_Left};
  static const char* const kTurnNames[] = {"up", "right", "down", "left"};
  constexpr int kTurnCount = 4;
  auto read = [&](Picture& p) {
    if (!ReadBack(display_, window_, x, y, width, height, p)) Fail("cannot read the window");
  };
  std::array<BoxFace, kTurnCount> faces;
  auto learn = [&]() {
    for (int f = 0; f < kTurnCount; ++f) {
      Picture a, b, c;
      Key(kTurns[f], true);
      Pause(300);
      read(a);
      Pause(40);
      read(b);
      Pause(40);
      read(c);
      Key(kTurns[f], false);
      Pause(150);
      faces[f].pixels.clear();
      for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i] && a.pixels[i] == c.pixels[i] &&
            MaxChannelAtLeast(a.pixels[i], 32))
          faces[f].pixels.push_back({i, a.pixels[i]});
      }
      if (verbose)
        std::printf("# the ship facing %s: %zu pixels\n", kTurnNames[f], faces[f].pixels.size());
    }
    bool ok = true;
    for (const BoxFace& face : faces) ok = ok && face.pixels.size() >= 100;
    // The ship faces left now: that picture must be found again, and those a quarter turn
    // away (up, down) must not (the one facing right may look alike: many ships do).
    Picture now;
    read(now);
    return ok && faces[3].Score(now) >= 0.9 && faces[0].Score(now) < 0.6 &&
           faces[2].Score(now) < 0.6;
  };
  bool learnt = false;
  for (int attempt = 0; attempt < 3 && !learnt && !exited_; ++attempt) {
    learnt = learn();
    if (!learnt) Tap(XK_Control_L, 50);  // perhaps a count-down still
  }
  if (!learnt) Fail("cannot learn the ship's pictures in the box");

  std::vector<int64_t> first_damage, seen;
  int lost = 0, wrong_way = 0, press = 0;
  Picture box;
  while (static_cast<int>(seen.size()) < presses && !exited_ && Now() < end) {
    read(box);
    int facing = -1;
    double best = 0;
    for (int f = 0; f < kTurnCount; ++f) {
      const double score = faces[f].Score(box);
      if (score > best) {
        best = score;
        facing = f;
      }
    }
    if (best < 0.9) {
      // No ship: lost, or a count-down that fire skips.
      if (verbose) std::printf("# no ship in the box (best %.2f)\n", best);
      Tap(XK_Control_L, 50);
      Pause(300);
      continue;
    }
    const int turn = (facing + 1) % kTurnCount;
    ++press;
    damage_on_ship_ = false;
    const int64_t down_at = Now();
    Key(kTurns[turn], true);
    const int64_t give_up = down_at + 200000000;
    bool moved = false;
    int64_t first = 0;
    while (!moved && WaitFor(give_up)) {
      if (!damage_on_ship_) continue;
      while (XPending(display_)) WaitFor(0);
      if (!first) first = ship_damage_at_;
      damage_on_ship_ = false;
      read(box);
      if (faces[facing].Score(box) >= 0.6) {
        first = 0;  // the stars behind it, or a frame before the turn
        continue;
      }
      moved = true;
      seen.push_back(Now() - down_at);
      first_damage.push_back(first - down_at);
      int now_facing = -1;
      for (int f = 0; f < kTurnCount; ++f) {
        if (faces[f].Score(box) >= 0.9) now_facing = f;
      }
      if (now_facing >= 0 && now_facing != turn) ++wrong_way;
      if (verbose) {
        std::printf("sample %zu %s: %s -> %s; first damage %.3f, seen %.3f ms\n", seen.size(),
                    kTurnNames[turn], kTurnNames[facing],
                    now_facing >= 0 ? kTurnNames[now_facing] : "(between)", Ms(first - down_at),
                    Ms(seen.back()));
      }
    }
    Key(kTurns[turn], false);
    if (!moved) {
      ++lost;
      if (verbose) std::printf("# press %d discarded: the ship did not answer\n", press);
    }
    Pause(20 + static_cast<int>(Random() % 41));
  }
  PrintLatency(first_damage, seen, lost, wrong_way);
}

// Nanoseconds on a CPU of a process's threads, all and the main one, and how many.
struct CpuSample {
  int64_t all = 0, main = 0;
  int threads = 0;
};

CpuSample SampleCpu(pid_t pid) {
  CpuSample s;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return s;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    FILE* f = std::fopen((folder + "/" + e->d_name + "/schedstat").c_str(), "r");
    if (!f) continue;
    long long ns = 0;
    if (std::fscanf(f, "%lld", &ns) == 1) {
      s.all += ns;
      ++s.threads;
      if (std::atoi(e->d_name) == pid) s.main = ns;
    }
    std::fclose(f);
  }
  closedir(dir);
  return s;
}

// The kB figures of /proc/PID/FILE's lines "NAME: N kB", by name.
long long ProcKb(pid_t pid, const char* file, const char* name) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/" + file).c_str(), "r");
  if (!f) return -1;
  char line[256];
  long long value = -1;
  const size_t n = std::strlen(name);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
      value = std::atoll(line + n + 1);
      break;
    }
  }
  std::fclose(f);
  return value;
}

void Probe::Cpu(const std::string& name, int ms) {
  const CpuSample a = SampleCpu(child_);
  const int64_t t0 = Now();
  Pause(ms);
  const CpuSample b = SampleCpu(child_);
  const double wall = static_cast<double>(Now() - t0);
  if (exited_) Fail("the program ended while its processor time was measured");
  std::printf("cpu_%s %.3f\ncpu_%s_main %.3f\nthreads_%s %d\n", name.c_str(),
              100.0 * static_cast<double>(b.all - a.all) / wall, name.c_str(),
              100.0 * static_cast<double>(b.main - a.main) / wall, name.c_str(), b.threads);
}

void Probe::Memory(const std::string& name) {
  const long long hwm = ProcKb(child_, "status", "VmHWM");
  const long long rss = ProcKb(child_, "status", "VmRSS");
  const long long pss = ProcKb(child_, "smaps_rollup", "Pss");
  const long long shared = ProcKb(child_, "smaps_rollup", "Shared_Clean") +
                           ProcKb(child_, "smaps_rollup", "Shared_Dirty");
  const long long priv = ProcKb(child_, "smaps_rollup", "Private_Clean") +
                         ProcKb(child_, "smaps_rollup", "Private_Dirty");
  if (hwm < 0) Fail("cannot read the program's memory");
  const char* n = name.c_str();
  std::printf(
      "mem_%s_hwm %.3f\nmem_%s_rss %.3f\nmem_%s_pss %.3f\nmem_%s_shared %.3f\n"
      "mem_%s_private %.3f\n",
      n, static_cast<double>(hwm) / 1024, n, static_cast<double>(rss) / 1024, n,
      static_cast<double>(pss) / 1024, n, static_cast<double>(shared) / 1024, n,
      static_cast<double>(priv) / 1024);
}

void Probe::Steps() {
  for (const std::string& step : o_.steps) {
    if (exited_) Fail("the program ended before its steps were done");
    std::istringstream in(step);
    std::string verb, name;
    in >> verb;
    Log(step.c_str(), Now());
    if (verb == "wait") {
      int ms = 0;
      if (!(in >> ms)) Fail("wait needs its milliseconds");
      Pause(ms);
    } else if (verb == "key") {
      int hold = 60;
      if (!(in >> name)) Fail("key needs a key's name (an X keysym)");
      in >> hold;
      const KeySym key = XStringToKeysym(name.c_str());
      if (key == NoSymbol) Fail("no such key");
      Tap(key, hold);
    } else if (verb == "cpu") {
      int ms = 0;
      if (!(in >> name >> ms)) Fail("cpu needs a name and its milliseconds");
      Cpu(name, ms);
    } else if (verb == "mem") {
      if (!(in >> name)) Fail("mem needs a name");
      Memory(name);
    } else if (verb == "latency") {
      int presses = 0;
      if (!(in >> presses)) Fail("latency needs its number of presses");
      Latency(presses);
    } else if (verb == "latency-box") {
      int presses = 0, x = 0, y = 0, w = 0, h = 0;
      if (!(in >> presses >> x >> y >> w >> h)) Fail("latency-box needs N X Y W H");
      LatencyBox(presses, x, y, w, h);
    } else {
      Fail("unknown step");
    }
  }
}

int Probe::Run() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) Fail("cannot open the display");
  fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
  root_ = DefaultRootWindow(display_);
  int error_base = 0, major = 0, minor = 0, opcode = 0;
  if (!XDamageQueryExtension(display_, &damage_event_, &error_base)) {
    Fail("the X server has no DAMAGE extension");
  }
  if (!XTestQueryExtension(display_, &opcode, &error_base, &major, &minor)) {
    Fail("the X server has no XTEST extension");
  }
  XSelectInput(display_, root_, SubstructureNotifyMask);
  XSync(display_, False);

  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (!o_.watch.empty()) {
    const size_t slash = o_.watch.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : o_.watch.substr(0, slash + 1);
    watched_name_ = slash == std::string::npos ? o_.watch : o_.watch.substr(slash + 1);
    if (inotify_add_watch(inotify_, folder.c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
      Fail("cannot watch the record's folder");
    }
  }

  child_ = Spawn(o_);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
  if (pidfd_ < 0) Fail("no pidfd_open");
  const int64_t end = exec_at + static_cast<int64_t>(o_.timeout_s) * 1000000000;

  while (!exited_ && !Started()) {
    if (!WaitFor(end)) break;
    // One read-back once the reports that have come are all read.
    if (start_damage_at_ && !XPending(display_)) CheckStart();
  }
  if (f_.picture) Log("first picture shown", f_.picture);
  if (f_.title) Log("title shown", f_.title);
  if (Started() && !exited_) {
    if (o_.presses > 0) {
      StartRoundForLatency();
      Latency(o_.presses);
    }
    Steps();
    if (o_.settle_ms > 0) Pause(o_.settle_ms);
    if (o_.quit != Quit::kNone && !exited_) {
      RequestQuit();
      // Done once the process has ended and the window has gone; the record may stay
      // as it was (a program that keeps none).
      while (!(exited_ && f_.gone) && WaitFor(end)) {
      }
      // Until the record's notice has been read too, if it comes at all.
      const int64_t grace = Now() + 20000000;
      while (!o_.watch.empty() && !f_.record_closed && WaitFor(grace)) {
      }
    }
  }
  for (const KeySym k : std::vector<KeySym>(held_)) Key(k, false);
  XSync(display_, False);

  auto print = [](const char* name, int64_t at, int64_t from) {
    if (at) std::printf("%s %.3f\n", name, Ms(at - from));
  };
  std::printf("exec_clock_ns %lld\n", static_cast<long long>(exec_at));
  print("created", f_.created, exec_at);
  print("mapped", f_.mapped, exec_at);
  print("title", f_.title, exec_at);
  print("title_seen", f_.title_seen, exec_at);
  print("picture", f_.picture, exec_at);
  print("picture_seen", f_.picture_seen, exec_at);
  print("quit", f_.quit, exec_at);
  print("quit_record", f_.record_modified, f_.quit);
  print("quit_record_closed", f_.record_closed, f_.quit);
  print("quit_gone", f_.gone, f_.quit);
  print("quit_exit", f_.exited, f_.quit);
  if (!readback_times.empty()) {
    std::printf("readback_ms %.3f\n", Percentile(readback_times, 0.5));
  }
  const bool complete = Started() && (o_.quit == Quit::kNone || exited_);
  if (!exited_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (f_.status >= 0) std::printf("status %d\n", f_.status);
  XCloseDisplay(display_);
  if (!complete) {
    std::fprintf(stderr, "x11_probe: %s\n",
                 !window_                      ? "no window appeared"
                 : (o_.title && !f_.title)     ? "the title never showed"
                 : (o_.picture && !f_.picture) ? "the window stayed black"
                                               : "the program did not end");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  Probe probe(o);
  return probe.Run();
}
