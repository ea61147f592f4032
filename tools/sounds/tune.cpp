// "Zanthor Patrol", the background tune: 48 bars in A minor at 150 beats a minute, about
// 77 seconds, played by a square lead, synth strings, a synth bass, an electric-piano
// arpeggio, synth brass and the General MIDI drum kit on channel 10.
//
//   theme    8 bars  the tune's hook; brass stabs off the beat
//   answer   8 bars  the hook again with a new ending; the arpeggio joins
//   lift     8 bars  up into F and G, a driving, syncopated bass
//   lift 2   8 bars  the same, climbing higher, held top E at the end
//   break    8 bars  drums drop out, the brass sings, then the lead climbs back over a
//                    snare roll
//   finale   8 bars  the hook once more, the brass doubling the lead; the last bar's drum
//                    fill runs straight back into the first bar
//
// The score below is note-level: each part is written bar by bar, a note as NAME:STEPS,
// its name with octave (c4 is middle C, g#5 a sharp) and its length in sixteenth notes;
// "r" is a rest. Every bar must add up to 16 sixteenths. The song ends exactly on its
// loop point: no note rings past the last bar, and the end-of-track is the bar line.
#include "tune.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace sounds {
namespace {

constexpr int kTicksPerQuarter = 480;
constexpr int kStep = kTicksPerQuarter / 4;  // a sixteenth note
constexpr int kStepsPerBar = 16;
constexpr int kBarTicks = kStep * kStepsPerBar;
constexpr uint32_t kTempo = 400000;  // microseconds a quarter note: 150 beats a minute

// ---- the band ---------------------------------------------------------------------------
enum Part { kLead, kStrings, kBass, kArpeggio, kBrass, kDrums, kParts };

struct Voice {
  const char* name;
  uint8_t channel;  // 0-based: the drums are channel 10
  uint8_t program;  // General MIDI, 0-based
  uint8_t volume, pan, reverb, chorus;
};
constexpr Voice kBand[kParts] = {
    {"Lead", 0, 80, 104, 64, 40, 0},      // Lead 1 (square)
    {"Strings", 1, 50, 80, 44, 70, 40},   // Synth Strings 1
    {"Bass", 2, 38, 110, 64, 10, 0},      // Synth Bass 1
    {"Arpeggio", 3, 5, 110, 90, 50, 30},  // Electric Piano 2
    {"Brass", 4, 62, 100, 38, 40, 0},     // Synth Brass 1
    {"Drums", 9, 0, 115, 64, 30, 0},      // Standard kit
};

// ---- the score ----------------------------------------------------------------------------
// The hook: four bars that ask, four that answer.
constexpr const char* kHook =
    "e5:2 a5:2 b5:2 c6:4 b5:2 a5:2 e5:2 | f5:2 a5:2 c6:2 a5:4 g5:2 f5:2 e5:2 | "
    "g5:3 e5:3 g5:2 c6:4 d6:2 e6:2 | d6:6 b5:2 g5:4 a5:2 b5:2 | ";
constexpr const char* kHookEnd =
    "c6:2 b5:2 a5:2 e5:4 a5:2 c6:2 e6:2 | f6:4 e6:2 d6:2 c6:4 a5:4 | "
    "b5:2 c6:2 d6:2 b5:4 g5:2 a5:2 b5:2 | g#5:6 b5:2 e6:8";
constexpr const char* kHookOtherEnd =
    "c6:2 b5:2 a5:2 e5:4 a5:2 c6:2 e6:2 | f6:4 e6:2 d6:2 c6:2 d6:2 e6:4 | "
    "d6:3 c6:3 b5:2 g5:4 b5:2 d6:2 | e6:6 d6:2 c6:2 b5:2 g#5:4";
constexpr const char* kLift =
    "a5:4 c6:4 f6:6 e6:2 | d6:6 c6:2 b5:4 g5:4 | e6:4 b5:4 g5:4 b5:2 c6:2 | a5:6 c6:2 e6:8 | "
    "f6:4 e6:2 d6:2 a5:4 d6:2 e6:2 | ";
constexpr const char* kLiftEnd =
    "f6:2 e6:2 d6:4 b5:4 g5:4 | e6:2 d6:2 c6:2 g5:2 c6:4 e6:4 | e6:4 g#5:4 b5:4 d6:4";
constexpr const char* kLiftHigherEnd =
    "f6:2 g6:2 f6:2 e6:2 d6:4 b5:4 | c6:4 e6:4 g6:4 e6:4 | e6:12 r:4";
constexpr const char* kBreakLead =
    "r:16 | r:16 | r:16 | r:16 | d5:4 f5:4 a5:4 d6:4 | c6:4 a5:4 f5:4 a5:4 | "
    "b5:4 g#5:4 e5:4 g#5:4 | b5:4 d6:4 e6:8";
constexpr const char* kBreakBrass =
    "a4:8 c5:8 | e5:12 d5:4 | c5:8 a4:8 | f4:12 g4:4 | r:16 | r:16 | r:16 | r:16";

enum class BassStyle { Drive, Syncopated, Held, Eighths };
enum class DrumStyle { Beat, Drive, Sparse, Roll };

struct Section {
  const char* name;
  const char* chords;  // one a bar
  std::string lead;
  std::string brass;          // a line of its own for the brass, or empty
  BassStyle bass, late_bass;  // bars 1-4, bars 5-8
  DrumStyle drums, late_drums;
  bool arpeggio;
  bool stabs;        // brass chords off the beat
  bool double_lead;  // the brass plays the lead an octave down
  bool fill;         // a tom fill in the last bar
};

const Section kSong[] = {
    {"theme", "Am F C G Am F G E", std::string(kHook) + kHookEnd, "", BassStyle::Drive,
     BassStyle::Drive, DrumStyle::Beat, DrumStyle::Beat, false, true, false, true},
    {"answer", "Am F C G Am F G E", std::string(kHook) + kHookOtherEnd, "", BassStyle::Drive,
     BassStyle::Drive, DrumStyle::Beat, DrumStyle::Beat, true, true, false, true},
    {"lift", "F G Em Am Dm G C E", std::string(kLift) + kLiftEnd, "", BassStyle::Syncopated,
     BassStyle::Syncopated, DrumStyle::Drive, DrumStyle::Drive, false, false, false, true},
    {"lift 2", "F G Em Am Dm G C E", std::string(kLift) + kLiftHigherEnd, "", BassStyle::Syncopated,
     BassStyle::Syncopated, DrumStyle::Drive, DrumStyle::Drive, true, false, false, false},
    {"break", "Am Am F F Dm Dm E E", kBreakLead, kBreakBrass, BassStyle::Held, BassStyle::Eighths,
     DrumStyle::Sparse, DrumStyle::Roll, true, false, false, false},
    {"finale", "Am F C G Am F G E", std::string(kHook) + kHookEnd, "", BassStyle::Drive,
     BassStyle::Drive, DrumStyle::Beat, DrumStyle::Beat, true, false, true, true},
};

// Bass rhythms, one bar each: R the chord's root, O its octave, F its fifth, '-' holds the
// note before, '.' lets it go on to the next one.
const char* BassRhythm(BassStyle style) {
  switch (style) {
    case BassStyle::Drive:
      return "R.R.O.R.R.O.F.O.";
    case BassStyle::Syncopated:
      return "R..R..O.R..R..F.";
    case BassStyle::Held:
      return "R---------------";
    case BassStyle::Eighths:
      return "R.R.R.R.R.R.R.R.";
  }
  return "";
}

// Drum bars, one line a drum: 'X' accented, 'x' normal, 'o' soft, '.' silent.
struct DrumLine {
  uint8_t key;
  const char* steps;
};
constexpr uint8_t kKick = 36, kSnare = 38, kClosedHat = 42, kOpenHat = 46, kCrash = 49;
constexpr uint8_t kTomHigh = 50, kTomMid = 47, kTomLow = 45, kTomFloor = 43;

std::vector<DrumLine> DrumBar(DrumStyle style, int bar_in_half, bool fill) {
  std::vector<DrumLine> lines;
  switch (style) {
    case DrumStyle::Beat:
      lines = {{kKick, "X.......X.x....."},
               {kSnare, "....X.......X..."},
               {kClosedHat, "X.x.X.x.X.x.X.x."}};
      break;
    case DrumStyle::Drive:
      lines = {{kKick, "X..x..x.X..x..x."},
               {kSnare, "....X.......X..."},
               {kClosedHat, "xoxoxoxoxoxoxo.o"},
               {kOpenHat, "..............x."}};
      break;
    case DrumStyle::Sparse:
      lines = {{kKick, "X.........x....."}, {kClosedHat, "..o...o...o...o."}};
      break;
    case DrumStyle::Roll: {
      static constexpr const char* kRoll[4] = {"o...o...o...o...", "o.o.o.o.o.o.o.o.",
                                               "oooooooooooooooo", "ooooxxxxxxxxXXXX"};
      lines = {{kKick, "X...X...X...X..."}, {kSnare, kRoll[bar_in_half]}};
      break;
    }
  }
  if (fill) {  // the fourth beat goes round the toms
    for (DrumLine& l : lines) {
      if (l.key == kClosedHat) l.steps = "X.x.X.x.X.x.....";
      if (l.key == kOpenHat) l.steps = "................";
      if (l.key == kSnare) l.steps = "....X.......X...";
      if (l.key == kKick) l.steps = "X.......X.......";
    }
    lines.push_back({kTomHigh, ".............x.."});
    lines.push_back({kTomMid, "..............x."});
    lines.push_back({kTomLow, "...............x"});
    lines.push_back({kTomFloor, "...............X"});
  }
  return lines;
}

uint8_t Velocity(char c) {
  switch (c) {
    case 'X':
      return 118;
    case 'x':
      return 94;
    case 'o':
      return 62;
    default:
      return 0;
  }
}

// ---- reading the score -------------------------------------------------------------------
struct Note {
  int step;    // from the section's start, in sixteenths
  int length;  // in sixteenths
  int key;     // MIDI key number, -1 for a rest
};

// "g#5" -> 80; -1 for a name that is not a note.
int KeyOf(const std::string& name) {
  static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (name.size() < 2 || name[0] < 'a' || name[0] > 'g') return -1;
  int pc = kLetters[name[0] - 'a'];
  size_t at = 1;
  if (name[at] == '#') {
    ++pc;
    ++at;
  }
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '9') return -1;
  return 12 * (name[at] - '0' + 1) + pc;
}

bool ReadLine(const std::string& text, int bars, std::vector<Note>& notes, std::string& error) {
  std::istringstream in(text);
  std::string token;
  int step = 0;
  int bar = 0;
  int in_bar = 0;
  auto end_bar = [&]() {
    if (in_bar != kStepsPerBar) {
      error = "bar " + std::to_string(bar + 1) + " of \"" + text.substr(0, 24) + "...\" has " +
              std::to_string(in_bar) + " sixteenths";
      return false;
    }
    ++bar;
    in_bar = 0;
    return true;
  };
  while (in >> token) {
    if (token == "|") {
      if (!end_bar()) return false;
      continue;
    }
    const size_t colon = token.find(':');
    if (colon == std::string::npos) {
      error = "no length in \"" + token + "\"";
      return false;
    }
    const std::string name = token.substr(0, colon);
    const int length = std::atoi(token.c_str() + colon + 1);
    const int key = name == "r" ? -1 : KeyOf(name);
    if (length <= 0 || (name != "r" && key < 0)) {
      error = "bad note \"" + token + "\"";
      return false;
    }
    notes.push_back({step, length, key});
    step += length;
    in_bar += length;
  }
  if (!end_bar()) return false;
  if (bar != bars) {
    error = "\"" + text.substr(0, 24) + "...\" has " + std::to_string(bar) + " bars";
    return false;
  }
  return true;
}

struct Chord {
  int root;                // pitch class
  std::vector<int> tones;  // pitch classes, root first
};

bool ReadChord(const std::string& name, Chord& chord) {
  const int key = KeyOf(std::string(1, static_cast<char>(name[0] - 'A' + 'a')) +
                        (name.size() > 1 && name[1] == '#' ? "#" : "") + "4");
  if (key < 0) return false;
  chord.root = key % 12;
  const std::string kind = name.substr(name.size() > 1 && name[1] == '#' ? 2 : 1);
  std::vector<int> intervals;
  if (kind.empty()) {
    intervals = {0, 4, 7};
  } else if (kind == "m") {
    intervals = {0, 3, 7};
  } else if (kind == "7") {
    intervals = {0, 4, 7, 10};
  } else {
    return false;
  }
  chord.tones.clear();
  for (int i : intervals) chord.tones.push_back((chord.root + i) % 12);
  return true;
}

// The chord's tones, each put in the octave from G3 up, lowest first: neighbouring chords
// then move by small steps.
std::vector<int> Voicing(const Chord& chord) {
  std::vector<int> keys;
  for (int pc : chord.tones) keys.push_back(55 + (pc - 55 % 12 + 12) % 12);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// ---- writing MIDI -------------------------------------------------------------------------
struct Event {
  uint32_t tick;
  int order;  // at the same tick: set-up first, then note-offs, then note-ons
  std::vector<uint8_t> bytes;
};

class Track {
 public:
  void Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
  }
  void Meta(uint32_t tick, uint8_t type, const std::string& data) {
    std::vector<uint8_t> b = {0xFF, type, static_cast<uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    Add(tick, 0, std::move(b));
  }
  void Note(uint8_t channel, uint32_t tick, uint32_t length, int key, uint8_t velocity) {
    Add(tick, 2, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), velocity});
    Add(tick + length, 1, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0});
  }
  // The track chunk, ending at `end`.
  std::vector<uint8_t> Chunk(uint32_t end) {
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> body;
    uint32_t last = 0;
    auto put = [&](uint32_t tick, const std::vector<uint8_t>& bytes) {
      uint32_t delta = tick - last;
      last = tick;
      uint8_t v[4];
      int n = 0;
      do {
        v[n++] = static_cast<uint8_t>(delta & 0x7F);
        delta >>= 7;
      } while (delta);
      while (n-- > 0) body.push_back(static_cast<uint8_t>(v[n] | (n ? 0x80 : 0)));
      body.insert(body.end(), bytes.begin(), bytes.end());
    };
    for (const Event& e : events_) put(e.tick, e.bytes);
    put(end, {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<uint8_t>(body.size() >> s));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
  }
  uint32_t LastTick() const {
    uint32_t t = 0;
    for (const Event& e : events_) t = std::max(t, e.tick);
    return t;
  }

 private:
  std::vector<Event> events_;
};

void SetUp(Track& track, const Voice& v) {
  const auto cc = [&](uint8_t controller, uint8_t value) {
    track.Add(0, 0, {static_cast<uint8_t>(0xB0 | v.channel), controller, value});
  };
  track.Meta(0, 0x03, v.name);
  cc(121, 0);  // every controller to its default first
  track.Add(0, 0, {static_cast<uint8_t>(0xC0 | v.channel), v.program});
  cc(7, v.volume);
  cc(10, v.pan);
  cc(91, v.reverb);
  cc(93, v.chorus);
}

void PutLine(Track& track, uint8_t channel, const std::vector<Note>& notes, uint32_t at,
             int transpose, uint8_t velocity) {
  for (const Note& n : notes) {
    if (n.key < 0) continue;
    const auto tick = static_cast<uint32_t>(at + n.step * kStep);
    const uint8_t accent = n.step % 4 == 0 ? 8 : 0;  // notes on the beat a little stronger
    track.Note(channel, tick, static_cast<uint32_t>(n.length * kStep - 12), n.key + transpose,
               static_cast<uint8_t>(velocity + accent));
  }
}

}  // namespace

std::vector<uint8_t> MakeTune(std::string& error) {
  Track tracks[kParts + 1];  // the first holds the tempo; one for each part of the band
  Track& conductor = tracks[0];
  conductor.Meta(0, 0x03, "Zanthor Patrol");
  conductor.Add(0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
  conductor.Add(0, 0,
                {0xFF, 0x51, 0x03, static_cast<uint8_t>(kTempo >> 16),
                 static_cast<uint8_t>(kTempo >> 8), static_cast<uint8_t>(kTempo)});
  for (int p = 0; p < kParts; ++p) SetUp(tracks[p + 1], kBand[p]);
  Track& lead = tracks[1 + kLead];
  Track& strings = tracks[1 + kStrings];
  Track& bass = tracks[1 + kBass];
  Track& arpeggio = tracks[1 + kArpeggio];
  Track& brass = tracks[1 + kBrass];
  Track& drums = tracks[1 + kDrums];

  uint32_t at = 0;  // the section's first tick
  for (const Section& section : kSong) {
    std::vector<Chord> chords;
    std::istringstream names(section.chords);
    for (std::string name; names >> name;) {
      Chord c;
      if (!ReadChord(name, c)) {
        error = "unknown chord " + name + " in " + section.name;
        return {};
      }
      chords.push_back(c);
    }
    const int bars = static_cast<int>(chords.size());
    std::vector<Note> melody;
    std::vector<Note> counter;
    if (!ReadLine(section.lead, bars, melody, error)) return {};
    if (!section.brass.empty() && !ReadLine(section.brass, bars, counter, error)) return {};

    PutLine(lead, kBand[kLead].channel, melody, at, 0, 100);
    if (section.double_lead) PutLine(brass, kBand[kBrass].channel, melody, at, -12, 80);
    PutLine(brass, kBand[kBrass].channel, counter, at, 0, 92);

    for (int b = 0; b < bars; ++b) {
      const uint32_t bar = at + static_cast<uint32_t>(b * kBarTicks);
      const Chord& chord = chords[b];
      const std::vector<int> voicing = Voicing(chord);
      const bool late = b >= bars / 2;

      // Strings hold the chord for the bar.
      for (int key : voicing) strings.Note(kBand[kStrings].channel, bar, kBarTicks, key, 70);

      // Bass: the root between E2 and D#3.
      const int root = 40 + (chord.root - 4 + 12) % 12;
      const char* rhythm = BassRhythm(late ? section.late_bass : section.bass);
      for (int s = 0; s < kStepsPerBar; ++s) {
        const char c = rhythm[s];
        if (c != 'R' && c != 'O' && c != 'F') continue;
        int length = 1;
        bool held = false;
        while (s + length < kStepsPerBar &&
               (rhythm[s + length] == '.' || rhythm[s + length] == '-')) {
          held = held || rhythm[s + length] == '-';
          ++length;
        }
        const int key = root + (c == 'O' ? 12 : c == 'F' ? 7 : 0);
        const int ticks = held ? length * kStep : length * kStep * 3 / 4;
        bass.Note(kBand[kBass].channel, bar + static_cast<uint32_t>(s * kStep),
                  static_cast<uint32_t>(ticks), key, s % 4 == 0 ? 110 : 96);
      }

      // Arpeggio: sixteenths up and down the chord an octave above the strings.
      if (section.arpeggio) {
        const int tones[4] = {voicing[0] + 12, voicing[1] + 12, voicing[2] + 12, voicing[0] + 24};
        static constexpr int kShape[6] = {0, 1, 2, 3, 2, 1};
        for (int s = 0; s < kStepsPerBar; ++s) {
          arpeggio.Note(kBand[kArpeggio].channel, bar + static_cast<uint32_t>(s * kStep),
                        kStep * 2 / 3, tones[kShape[s % 6]], s % 4 == 0 ? 92 : 74);
        }
      }

      // Brass stabs on the off-beats of two and four.
      if (section.stabs) {
        for (int s : {6, 14}) {
          for (int key : voicing) {
            brass.Note(kBand[kBrass].channel, bar + static_cast<uint32_t>(s * kStep), kStep * 3 / 2,
                       key + 12, 84);
          }
        }
      }

      // Drums; a crash opens every section.
      const bool fill = section.fill && b == bars - 1;
      for (const DrumLine& line : DrumBar(late ? section.late_drums : section.drums, b % 4, fill)) {
        for (int s = 0; s < kStepsPerBar; ++s) {
          const uint8_t v = Velocity(line.steps[s]);
          if (v)
            drums.Note(kBand[kDrums].channel, bar + static_cast<uint32_t>(s * kStep), kStep / 2,
                       line.key, v);
        }
      }
      if (b == 0) drums.Note(kBand[kDrums].channel, bar, kStep, kCrash, 110);
    }
    at += static_cast<uint32_t>(bars * kBarTicks);
  }

  // Nothing may sound past the loop point.
  for (Track& t : tracks) {
    if (t.LastTick() > at) {
      error = "a note rings past the end of the song";
      return {};
    }
  }
  std::vector<uint8_t> file = {'M',
                               'T',
                               'h',
                               'd',
                               0,
                               0,
                               0,
                               6,
                               0,
                               1,
                               0,
                               static_cast<uint8_t>(kParts + 1),
                               static_cast<uint8_t>(kTicksPerQuarter >> 8),
                               static_cast<uint8_t>(kTicksPerQuarter & 0xFF)};
  for (Track& t : tracks) {
    const std::vector<uint8_t> chunk = t.Chunk(at);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

}  // namespace sounds
