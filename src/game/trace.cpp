/*
 * Records what each step of the game does and turns it into one line of JSON. The wrappers at the
 * end report a sleep, music command or channel command to the trace before passing it to the
 * platform, and the trace keeps these, with the sprites drawn, in buffers. When a step ends, the
 * buffers and the game's current state are written out together, the buffers are emptied for the
 * next step, and the line goes to the platform. With the trace off nothing is recorded and the
 * line is empty, but the platform is still called and the step still counted.
 */
#include "game/trace.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "game/vorx.h"

namespace zanthor {
namespace {

// The longest value, the lowest int64_t, takes 20 characters with its sign, so the conversion
// cannot run out of room. No terminating zero is written, hence the append up to the returned end.
void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, result.ptr);
}

// The length of the well-formed UTF-8 character at the start of `s`, or 0 when its first
// byte does not begin one (a stray continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF, or a sequence cut short).
size_t Utf8Length(std::string_view s) {
  // Goes through unsigned char because plain char may be signed, which would make bytes from 0x80
  // up negative and break the comparisons. The first byte is read unchecked, so `s` must not be
  // empty.
  const auto at = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The size is tested first, so the second byte is read only if it exists.
  if (s.size() < length || at(1) < low || at(1) > high) return 0;
  // Only the second byte has special bounds; later ones need just the continuation pattern, top
  // bits 10.
  for (size_t i = 2; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// A JSON string of the bytes. UTF-8 goes in as it is; a byte that is not part of a
// well-formed UTF-8 character (a folder's name can hold any bytes) is written as the escape
// of the lone surrogate U+DC80 to U+DCFF that stands for it, the byte plus 0xDC00: the
// convention of Python's "surrogateescape", which gives the very bytes back, and valid JSON
// where raw bytes would not be.
void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // The step is left out of the loop header because a whole UTF-8 character advances by its own
  // length, and everything else by one byte at the bottom.
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      // Six characters and the terminating zero, so 8 bytes are enough.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else if (u >= 0x80) {
      if (const size_t length = Utf8Length(s.substr(i)); length > 0) {
        out.append(s.substr(i, length));
        i += length;
        continue;
      }
      out += "\\udc";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
    ++i;
  }
  out += '"';
}

const char* KindName(StepKind kind) {
  switch (kind) {
    case StepKind::Tick:
      return "tick";
    case StepKind::Frame:
      return "frame";
    case StepKind::Quit:
      return "quit";
  }
  return "?";
}

const char* MasterName(MasterPicture p) {
  switch (p) {
    case MasterPicture::None:
      return "none";
    case MasterPicture::Back:
      return "back";
    case MasterPicture::Black:
      return "black";
  }
  return "none";
}

}  // namespace

StepTrace::StepTrace() {
  // Room for 768 sprites at three values each. Clearing a vector keeps its capacity, so ordinary
  // steps need no new allocation.
  drawn_.reserve(3 * 3 * 256);
  sounds_.reserve(256);
  mci_text_.reserve(1 << 14);
  mci_ends_.reserve(64);
  sleeps_.reserve(16);
  line_.reserve(1 << 16);
}

// Each sprite takes three entries in a row, and Write reads them back in threes, so the order and
// number must match there.
void StepTrace::Drawn(uint8_t sprite, int16_t x, int16_t y) {
  if (!on_) return;
  drawn_.push_back(sprite);
  drawn_.push_back(x);
  drawn_.push_back(y);
}

void StepTrace::Sound(Channel channel, SoundCommand command) {
  if (!on_) return;
  // Channel in the high four bits, command in the low four, so both must stay below 16 for Write
  // to separate them again.
  sounds_.push_back(
      static_cast<uint8_t>((static_cast<uint8_t>(channel) << 4) | static_cast<uint8_t>(command)));
}

void StepTrace::Mci(const char* command) {
  if (!on_) return;
  // Kept in one flat buffer: a status query goes out every frame.
  mci_text_.append(command);
  // Stores where each command ends, not its length: commands of 4 and 5 characters give the ends 4
  // and 9.
  mci_ends_.push_back(static_cast<uint32_t>(mci_text_.size()));
}

void StepTrace::Slept(uint32_t milliseconds) {
  if (on_) sleeps_.push_back(milliseconds);
}

// The result refers to the trace's own line buffer, so its text lasts only until the next call.
const std::string& StepTrace::EndStep(const Vorx& game, StepKind kind, uint64_t step,
                                      uint32_t rnd) {
  line_.clear();
  if (!on_) return line_;
  if (kind == StepKind::Quit) drawn_.clear();  // the quit comes before any drawing
  Write(game, kind, step, rnd);
  drawn_.clear();
  sounds_.clear();
  mci_text_.clear();
  mci_ends_.clear();
  sleeps_.clear();
  return line_;
}

void StepTrace::Write(const Vorx& g, StepKind kind, uint64_t step, uint32_t rnd) {
  std::string& o = line_;
  o.clear();
  // Puts a comma before every member, so it can only follow one already written. Names go in
  // unescaped and must need no escaping.
  auto field = [&o](const char* name, int64_t v) {
    o += ",\"";
    o += name;
    o += "\":";
    AppendInt(o, v);
  };
  o += "{\"step\":";
  AppendInt(o, static_cast<int64_t>(step));
  o += ",\"kind\":\"";
  o += KindName(kind);
  o += '"';
  field("rnd", rnd);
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
  const ControlId texts[] = {ControlId::Score,    ControlId::HighSc, ControlId::Mshp,
                             ControlId::ROUND,    ControlId::wait,   ControlId::POINTdisp,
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
    // Both choices are characters, so the digit itself is appended.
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
  for (int slot = 1; slot <= kBulletSlots; ++slot) {
    const BulletRecord& b = g.Bullets[slot];
    const int64_t values[] = {slot, b.Active, b.Slowness, b.X, b.Y, b.SubX, b.SubY, b.VX, b.VY};
    // The test skips the slot number, which is never 0. A spent bullet that still has a position
    // or speed is written, since ending it resets only Active; the number in front identifies the
    // slot across the gaps.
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
  // The loop step copies this command's end into `from` before advancing `i`, so the next one
  // starts there: ends 4 and 9 give the ranges 0 to 4 and 4 to 9.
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
}

}  // namespace zanthor

namespace zanthor {

void Vorx::SleepEx(uint32_t milliseconds) {
  trace_.Slept(milliseconds);
  platform_.Sleep(milliseconds);
}

// Only the command is traced, not the reply or the result code.
uint32_t Vorx::MciSendString(const char* command, char* reply, uint32_t reply_length) {
  trace_.Mci(command);
  return platform_.SendMusicCommand(command, reply, reply_length);
}

void Vorx::ChannelCommand(Channel channel, SoundCommand command) {
  trace_.Sound(channel, command);
  platform_.ChannelCommand(channel, command);
}

void Vorx::EndStep(StepKind kind) {
  // The random state is taken here, after the step's draws. The counter moves on afterwards, so
  // the line carries the number of the step just finished.
  platform_.EndStep(kind, trace_.EndStep(*this, kind, step_, platform_.RandomState()));
  ++step_;
}

}  // namespace zanthor
