#include "platform/headless/headless_platform.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "game/vorx.h"
#include "platform/mci_command.h"
#include "platform/png.h"

namespace zanthor {
namespace {

void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, result.ptr);
}

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

const char* KindName(StepKind kind) {
  switch (kind) {
    case StepKind::Tick: return "tick";
    case StepKind::Frame: return "frame";
    case StepKind::Quit: return "quit";
  }
  return "?";
}

const char* MasterName(MasterPicture p) {
  switch (p) {
    case MasterPicture::None: return "none";
    case MasterPicture::Back: return "back";
    case MasterPicture::Black: return "black";
  }
  return "none";
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(const KeyScript* script, std::FILE* trace,
                                   std::vector<Screenshot> screenshots)
    : cursor_(script), trace_(trace), screenshots_(std::move(screenshots)) {
  drawn_.reserve(3 * 3 * 256);
  sounds_.reserve(256);
  mci_text_.reserve(1 << 14);
  mci_ends_.reserve(64);
  sleeps_.reserve(16);
  line_.reserve(1 << 16);
}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::Attach(Vorx& game) {
  Platform::Attach(game);
  window_ = std::make_unique<WindowImage>(game);
  window_->SetPainter(painter_);
}

void HeadlessPlatform::SetTextPainter(TextPainter* painter) {
  painter_ = painter;
  if (window_) window_->SetPainter(painter);
}

bool HeadlessPlatform::KeyDown(int16_t virtual_key) {
  return (cursor_.Keys() & KeyBitOf(virtual_key)) != 0;
}

void HeadlessPlatform::Sleep(uint32_t milliseconds) { sleeps_.push_back(milliseconds); }

void HeadlessPlatform::ScreenSize(int32_t& width, int32_t& height) {
  width = 1920;
  height = 1080;
}

bool HeadlessPlatform::ScreenshotPending() const {
  return std::any_of(screenshots_.begin(), screenshots_.end(),
                     [this](const Screenshot& s) { return s.step >= step_; });
}

void HeadlessPlatform::PresentDisplay(const Surface& display, const PlayfieldChanges& /*changed*/) {
  if (window_ && ScreenshotPending()) window_->SetDisplay(display);
}

void HeadlessPlatform::RedrawControl(ControlId id) {
  if (window_) window_->Snapshot(id);
}

void HeadlessPlatform::RedrawWindow() {
  if (window_) window_->SnapshotAll();
}

void HeadlessPlatform::ControlHidden(ControlId id) {
  if (window_) window_->Hide(id);
}

void HeadlessPlatform::ChannelCommand(Channel channel, SoundCommand command) {
  sounds_.push_back(static_cast<uint8_t>((static_cast<uint8_t>(channel) << 4) |
                                         static_cast<uint8_t>(command)));
}

uint32_t HeadlessPlatform::SendMusicCommand(const char* command, char* reply,
                                            uint32_t reply_length) {
  // Kept in one flat buffer: a status query goes out every frame.
  mci_text_.append(command);
  mci_ends_.push_back(static_cast<uint32_t>(mci_text_.size()));
  // A working device that never reaches the end of its tune.
  MciCommand c;
  if (!ParseMciCommand(command, c)) return kMciErrorUnrecognizedCommand;
  if (c.verb == MciVerb::Open) {
    if (music_open_) return kMciErrorDuplicateAlias;
    // The native path, built in place: in the game-over tail of round 1 this runs every
    // frame.
    char path[4200];
    if (c.path.size() >= sizeof path) return kMciErrorFileNotFound;
    for (size_t i = 0; i < c.path.size(); ++i) path[i] = c.path[i] == '\\' ? '/' : c.path[i];
    path[c.path.size()] = '\0';
    struct stat st{};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return kMciErrorFileNotFound;
    music_open_ = true;
    return kMciOk;
  }
  if (!music_open_ || c.name != "midifile") return kMciErrorNotOpen;
  switch (c.verb) {
    case MciVerb::Close:
      music_open_ = false;
      break;
    case MciVerb::StatusMode:
      if (reply && reply_length > 0) {
        const char* mode = "playing";
        const size_t n = std::min<size_t>(std::strlen(mode), reply_length - 1);
        std::memcpy(reply, mode, n);
        reply[n] = '\0';
      }
      break;
    default:
      break;
  }
  return kMciOk;
}

void HeadlessPlatform::NoteDrawn(uint8_t sprite, int16_t x, int16_t y) {
  drawn_.push_back(sprite);
  drawn_.push_back(x);
  drawn_.push_back(y);
}

void HeadlessPlatform::EndStep(StepKind kind) {
  if (kind == StepKind::Quit) drawn_.clear();  // the quit comes before any drawing
  if (trace_) WriteTraceLine(kind);

  if (window_ && ScreenshotPending()) {
    // A tick that returns lets the window repaint itself before the next one.
    if (kind == StepKind::Tick && game_->GameStarted != 1) window_->SnapshotAll();
    for (const Screenshot& s : screenshots_) {
      if (s.step != step_) continue;
      std::string error;
      if (!WritePngFile(s.file, window_->Compose(), error)) {
        std::fprintf(stderr, "zanthor: cannot write screenshot %s: %s\n", s.file.c_str(),
                     error.c_str());
        screenshot_failed_ = true;
      }
    }
  }

  drawn_.clear();
  sounds_.clear();
  mci_text_.clear();
  mci_ends_.clear();
  sleeps_.clear();
  ++step_;
  cursor_.Advance();
}

void HeadlessPlatform::WriteTraceLine(StepKind kind) {
  const Vorx& g = *game_;
  std::string& o = line_;
  o.clear();
  auto field = [&o](const char* name, int64_t v) {
    o += ",\"";
    o += name;
    o += "\":";
    AppendInt(o, v);
  };
  o += "{\"step\":";
  AppendInt(o, static_cast<int64_t>(step_));
  o += ",\"kind\":\"";
  o += KindName(kind);
  o += '"';
  field("rnd", RandomState());
  field("TitlePending", g.TitlePending);
  field("GameStarted", g.GameStarted);
  field("RestartCount", g.RestartCount);
  field("PumpCount", g.PumpCount);
  field("ShipX", g.ShipX);
  field("ShipY", g.ShipY);
  field("ShipDir", g.ShipDir);
  field("FaceDX", g.FaceDX);
  field("FaceDY", g.FaceDY);
  field("ShipHit", g.ShipHit);
  field("KeyLeft", g.KeyLeft);
  field("KeyUp", g.KeyUp);
  field("KeyRight", g.KeyRight);
  field("KeyDown", g.KeyDown);
  field("KeyFire", g.KeyFire);
  field("ShotState", g.ShotState);
  field("ShotX", g.ShotX);
  field("ShotY", g.ShotY);
  field("ShotDX", g.ShotDX);
  field("ShotDY", g.ShotDY);
  field("TargetX", g.TargetX);
  field("TargetY", g.TargetY);
  field("FireLatch", g.FireLatch);
  field("EnemiesLeft", g.EnemiesLeft);
  field("EndTimer", g.EndTimer);
  field("ChainValue", g.ChainValue);
  field("ChainTotal", g.ChainTotal);
  field("ExtendCount", g.ExtendCount);

  o += ",\"Text\":{";
  const ControlId texts[] = {ControlId::Score,     ControlId::HighSc,   ControlId::Mshp,
                             ControlId::ROUND,     ControlId::wait,     ControlId::POINTdisp,
                             ControlId::GETREADY, ControlId::COMMENT};
  bool first = true;
  for (ControlId id : texts) {
    if (!first) o += ',';
    first = false;
    AppendJsonString(o, Design(id).name);
    o += ':';
    AppendJsonString(o, g.TextOf(id).view());
  }
  o += "},\"Visible\":{";
  const ControlId visibles[] = {ControlId::ZANTHOR,   ControlId::GETREADY, ControlId::COMMENT,
                                ControlId::POINTdisp, ControlId::Spd,      ControlId::wait};
  first = true;
  for (ControlId id : visibles) {
    if (!first) o += ',';
    first = false;
    AppendJsonString(o, Design(id).name);
    o += ':';
    o += g.Control(id).visible ? '1' : '0';
  }
  o += "},\"Master\":\"";
  o += MasterName(g.MasterShows);
  o += "\",\"Objects\":{";
  const int slots[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                       12, 13, 14, 15, 16, 17, 18, 19, 20, 50, 51};
  first = true;
  for (int slot : slots) {
    const ObjectRecord& r = g.Objects[slot];
    if (!first) o += ',';
    first = false;
    o += '"';
    AppendInt(o, slot);
    o += "\":[";
    const int64_t values[] = {r.State, r.Tick, r.Present, r.Kind, r.FireOdds, r.Slowness,
                              r.X,     r.Y,    r.SubX,    r.SubY, r.VX,       r.VY};
    for (size_t i = 0; i < std::size(values); ++i) {
      if (i) o += ',';
      AppendInt(o, values[i]);
    }
    o += ']';
  }
  o += "},\"Bullets\":[";
  first = true;
  for (int slot = 1; slot <= 70; ++slot) {
    const BulletRecord& b = g.Bullets[slot];
    const int64_t values[] = {slot, b.Active, b.Slowness, b.X, b.Y, b.SubX, b.SubY, b.VX, b.VY};
    if (std::all_of(values + 1, values + std::size(values), [](int64_t v) { return v == 0; })) {
      continue;
    }
    if (!first) o += ',';
    first = false;
    o += '[';
    for (size_t i = 0; i < std::size(values); ++i) {
      if (i) o += ',';
      AppendInt(o, values[i]);
    }
    o += ']';
  }
  o += "],\"Drawn\":[";
  for (size_t i = 0; i < drawn_.size(); i += 3) {
    if (i) o += ',';
    o += '[';
    AppendInt(o, drawn_[i]);
    o += ',';
    AppendInt(o, drawn_[i + 1]);
    o += ',';
    AppendInt(o, drawn_[i + 2]);
    o += ']';
  }
  o += "],\"Sounds\":[";
  for (size_t i = 0; i < sounds_.size(); ++i) {
    if (i) o += ',';
    o += '"';
    o += ChannelName(static_cast<Channel>(sounds_[i] >> 4));
    o += ' ';
    o += SoundCommandWord(static_cast<SoundCommand>(sounds_[i] & 15));
    o += '"';
  }
  o += "],\"Mci\":[";
  for (size_t i = 0, from = 0; i < mci_ends_.size(); from = mci_ends_[i], ++i) {
    if (i) o += ',';
    AppendJsonString(o, std::string_view(mci_text_).substr(from, mci_ends_[i] - from));
  }
  o += "],\"Sleeps\":[";
  for (size_t i = 0; i < sleeps_.size(); ++i) {
    if (i) o += ',';
    AppendInt(o, sleeps_[i]);
  }
  o += "]}\n";
  std::fwrite(o.data(), 1, o.size(), trace_);
}

void HeadlessPlatform::ReportFatal(const std::string& message) {
  std::fprintf(stderr, "zanthor: %s\n", message.c_str());
}

}  // namespace zanthor
