#include "lib/sound_engine/midi/midi_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zanthor {
namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 beats a minute
constexpr uint32_t kMaxSampleRate = 1u << 20;
static_assert(kMaxMidiEvents == 2097152, "the refusals below name the bound");

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

struct TrackEvent {
  uint32_t tick;
  uint8_t status, data1, data2;
};

struct TempoChange {
  uint32_t tick;
  uint32_t tempo;  // microseconds per quarter note
};

// What the player keeps of a file: the channel messages track after track (each track in
// tick order), the tempo changes in the same order, and where the song ends.
struct MidiSong {
  uint16_t format = 0;
  uint16_t division = 0;  // ticks per quarter note, or SMPTE frames and ticks per frame
  size_t tracks = 0;
  std::vector<TrackEvent> events;
  std::vector<TempoChange> tempos;
  uint32_t end = 0;  // the last end-of-track: the song's length in ticks
  const char* refused = nullptr;  // why a file within the format is refused all the same
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  bool AtEnd() const { return at_ >= data_.size(); }
  bool Peek(uint8_t& b) const {
    if (AtEnd()) return false;
    b = data_[at_];
    return true;
  }
  bool Byte(uint8_t& b) {
    if (!Peek(b)) return false;
    ++at_;
    return true;
  }
  bool Skip(size_t n) {
    if (data_.size() - at_ < n) return false;
    at_ += n;
    return true;
  }
  const uint8_t* Here() const { return data_.data() + at_; }
  // A variable-length quantity: 7 bits a byte, at most 4 bytes.
  bool Number(uint32_t& v) {
    v = 0;
    for (int k = 0; k < 4; ++k) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      v = v << 7 | (b & 0x7Fu);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

// Appends one track's channel messages and tempo changes to the song; returns the tick of
// its end-of-track through `end` (the last event's tick when it has none).
bool ReadTrack(std::span<const uint8_t> data, MidiSong& song, uint32_t& end) {
  ByteReader in(data);
  uint64_t tick = 0;
  uint8_t running = 0;
  end = 0;
  while (!in.AtEnd()) {
    uint32_t delta = 0;
    if (!in.Number(delta)) return false;
    tick += delta;
    if (tick > kMaxMidiTick) {
      song.refused = "a tune longer than any (its times pass 2^28 ticks)";
      return false;
    }
    const auto t = static_cast<uint32_t>(tick);
    end = t;
    uint8_t status = 0;
    if (!in.Peek(status)) return false;
    if (status == 0xFF) {  // meta event: type, length, data
      uint8_t type = 0;
      uint32_t length = 0;
      if (!in.Skip(1) || !in.Byte(type) || !in.Number(length)) return false;
      const uint8_t* body = in.Here();
      if (!in.Skip(length)) return false;
      running = 0;
      if (type == 0x2F) return true;
      if (type == 0x51 && length == 3) {
        if (song.tempos.size() >= kMaxMidiEvents) {
          song.refused = "more tempo changes than any tune has (at most 2097152)";
          return false;
        }
        song.tempos.push_back({t, uint32_t{body[0]} << 16 | uint32_t{body[1]} << 8 | body[2]});
      }
    } else if (status == 0xF0 || status == 0xF7) {  // system exclusive: length, data
      uint32_t length = 0;
      if (!in.Skip(1) || !in.Number(length) || !in.Skip(length)) return false;
      running = 0;
    } else {  // a channel message, perhaps under running status
      if (status & 0x80) {
        if (status >= 0xF0)
          return false;  // system common and real-time messages have no place here
        running = status;
        in.Skip(1);
      } else if (running == 0) {
        return false;
      }
      uint8_t bytes[2] = {0, 0};
      const size_t data_bytes = (running & 0xE0) == 0xC0 ? 1 : 2;  // program, channel pressure: 1
      for (size_t k = 0; k < data_bytes; ++k) {
        if (!in.Byte(bytes[k]) || (bytes[k] & 0x80)) return false;
      }
      if (song.events.size() >= kMaxMidiEvents) {
        song.refused = "more notes and controls than any tune has (at most 2097152 messages)";
        return false;
      }
      song.events.push_back({t, running, bytes[0], bytes[1]});
    }
  }
  return true;
}

bool ReadSong(std::span<const uint8_t> file, MidiSong& song) {
  song = MidiSong{};
  if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) return false;
  const uint32_t header = Be32(file.data() + 4);
  if (header < 6 || header > file.size() - 8) return false;
  song.format = Be16(file.data() + 8);
  song.division = Be16(file.data() + 12);
  if (song.format > 1 || song.division == 0) return false;  // format 2 holds no single song
  if ((song.division & 0x8000) && (song.division & 0xFF) == 0) return false;
  size_t at = 8 + size_t{header};
  while (file.size() - at >= 8) {
    const uint32_t length = Be32(file.data() + at + 4);
    if (length > file.size() - at - 8) return false;
    if (std::memcmp(file.data() + at, "MTrk", 4) == 0) {
      uint32_t end = 0;
      if (!ReadTrack(file.subspan(at + 8, length), song, end)) return false;
      song.end = std::max(song.end, end);
      ++song.tracks;
    }
    at += 8 + size_t{length};  // chunks of other kinds are skipped
  }
  return song.tracks > 0;
}

// Every tempo change of the song in time order (a later track wins at the same tick, since
// it comes later in the list and is applied last).
std::vector<TempoChange> TempoMap(const MidiSong& song) {
  std::vector<TempoChange> map = song.tempos;
  std::stable_sort(map.begin(), map.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  return map;
}

double SongSeconds(const MidiSong& song) {
  if (song.division & 0x8000) {  // SMPTE time: frames a second and ticks a frame, no tempo
    const int fps = -static_cast<int8_t>(song.division >> 8);
    const double frames = fps == 29 ? 29.97 : fps;
    return song.end / (frames * (song.division & 0xFF));
  }
  double micro = 0;
  uint32_t tick = 0;
  uint32_t tempo = kDefaultTempo;
  for (const TempoChange& c : TempoMap(song)) {
    if (c.tick >= song.end) break;
    micro += static_cast<double>(c.tick - tick) * tempo;
    tick = c.tick;
    tempo = c.tempo;
  }
  micro += static_cast<double>(song.end - tick) * tempo;
  return micro / 1e6 / song.division;
}

// Turns ticks into output samples, in whole numbers throughout: for ticks per quarter note
// it sums microseconds times ticks (at most 2^28 ticks of at most 2^24 microseconds, so
// below 2^52) and divides once per event, which keeps every event on the exact sample.
class SampleClock {
 public:
  SampleClock(const MidiSong& song, uint32_t rate) : rate_(rate), map_(TempoMap(song)) {
    if (song.division & 0x8000) {
      smpte_ = true;
      const int fps = -static_cast<int8_t>(song.division >> 8);
      // Ticks per 100 seconds: 29 stands for the 29.97 frames of drop-frame time code.
      per_100s_ = (fps == 29 ? 2997u : static_cast<uint64_t>(fps) * 100) * (song.division & 0xFFu);
    } else {
      per_second_ = uint64_t{1000000} * song.division;
    }
  }

  // The sample of `tick`; ticks must be asked in rising order.
  uint64_t At(uint32_t tick) {
    if (smpte_) return uint64_t{tick} * rate_ * 100 / per_100s_;
    while (next_ < map_.size() && map_[next_].tick <= tick) {
      sum_ += uint64_t{map_[next_].tick - tick_} * tempo_;
      tick_ = map_[next_].tick;
      tempo_ = map_[next_].tempo;
      ++next_;
    }
    const uint64_t sum = sum_ + uint64_t{tick - tick_} * tempo_;
    return sum / per_second_ * rate_ + sum % per_second_ * rate_ / per_second_;
  }

 private:
  uint64_t rate_;
  std::vector<TempoChange> map_;
  bool smpte_ = false;
  uint64_t per_100s_ = 1;
  uint64_t per_second_ = 1;
  size_t next_ = 0;
  uint32_t tick_ = 0;
  uint32_t tempo_ = kDefaultTempo;
  uint64_t sum_ = 0;
};

}  // namespace

bool MidiPlayingTime(std::span<const uint8_t> file, double& seconds) {
  MidiSong song;
  if (!ReadSong(file, song)) return false;
  seconds = SongSeconds(song);
  return true;
}

bool ReadMidiTimeline(std::span<const uint8_t> file, uint32_t sample_rate, MidiTimeline& out) {
  std::string ignored;
  return ReadMidiTimeline(file, sample_rate, out, ignored);
}

bool ReadMidiTimeline(std::span<const uint8_t> file, uint32_t sample_rate, MidiTimeline& out,
                      std::string& error) {
  out = MidiTimeline{};
  MidiSong song;
  if (sample_rate == 0 || sample_rate > kMaxSampleRate) {
    error = "no sample rate to play it at";
    return false;
  }
  if (!ReadSong(file, song)) {
    error = song.refused ? song.refused
                         : "not a Standard MIDI File (of format 0 or 1) that reads cleanly";
    return false;
  }
  std::stable_sort(song.events.begin(), song.events.end(),
                   [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });
  SampleClock clock(song, sample_rate);
  out.events.reserve(song.events.size());
  for (const TrackEvent& e : song.events) {
    out.events.push_back({clock.At(e.tick), e.status, e.data1, e.data2});
  }
  out.length = clock.At(song.end);
  return true;
}

}  // namespace zanthor
