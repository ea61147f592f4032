// synth_probe: what the tune synthesizer's patches sound like, in figures.
//
//   synth_probe                      the character figures of the probed patches and drums
//   synth_probe measure NAME WAV     the same figures of one probe rendered elsewhere (a WAV
//                                    file of 16-bit or float samples at 44100 Hz)
//   synth_probe midi DIR             each probe as a MIDI file in DIR (a new folder), for
//                                    another synthesizer to render
//   synth_probe parts MID            the song's parts rendered one at a time (each channel;
//                                    each key of the drums): a hash of their samples, their
//                                    level and centroid, to show which parts changed
//   synth_probe tune MID             renders the whole song once, as the mixing thread does
//                                    (for an instruction count under callgrind)
//
// Every probe is one note, played dry (no reverb), its figures taken from the mono mix:
// level (dB RMS over the probe's stretch), centroid (Hz, magnitude-weighted, over the probe's
// stretch), pcent (the same weighted by power: the strong partials count for more), attack (ms to
// within 3 dB of the loudest), fall20 and fall40 (s from the loudest until the level stays 20 and
// 40 dB under it), swell (dB the level climbs again after the attack), early and late (Hz of the
// strongest partial at the start and near the end), share (of the power within 3 % of the
// strongest partial), inharm (how far the strongest partials lie from a harmonic series, in
// fundamentals: 0 harmonic, 0.1 and more inharmonic).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/sound_engine/midi/midi_file.h"
#include "lib/sound_engine/synth/tune_synth.h"
#include "spectra.h"

namespace {

using namespace zanthor;
using namespace zanthor::spectra;

struct Probe {
  const char* name;
  int channel;  // 9: the drums
  int program;
  int note;
  int velocity;
  double hold;             // seconds to the note-off
  double length;           // seconds rendered
  double from, to;         // the stretch the spectrum is taken over
  double late;             // where the late pitch is taken (a 50 ms stretch)
  double lo, hi;           // Hz: where the strongest partial is looked for
  double lowest_f0 = 100;  // Hz: the lowest fundamental a harmonic series may have
};

// The patches and drums given their character, and a few of the tune's own beside them.
const Probe kProbes[] = {
    {"overdrive E2", 0, 29, 40, 100, 1.5, 2, 0, 1.5, 1.2, 60, 8000},
    {"overdrive E3", 0, 29, 52, 100, 1.5, 2, 0, 1.5, 1.2, 60, 8000},
    {"distortion E2", 0, 30, 40, 100, 1.5, 2, 0, 1.5, 1.2, 60, 8000},
    {"distortion E3", 0, 30, 52, 100, 1.5, 2, 0, 1.5, 1.2, 60, 8000},
    {"distortion E4", 0, 30, 64, 100, 1.5, 2, 0, 1.5, 1.2, 60, 8000},
    {"trumpet C5", 0, 56, 72, 100, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"trumpet C5 soft", 0, 56, 72, 50, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"trombone C3", 0, 57, 48, 100, 1, 1.5, 0, 1, 0.8, 60, 8000},
    {"tuba C2", 0, 58, 36, 100, 1, 1.5, 0, 1, 0.8, 40, 8000},
    {"muted trumpet C5", 0, 59, 72, 100, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"horn C4", 0, 60, 60, 100, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"brass section C4", 0, 61, 60, 100, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"synth brass 1 C4", 0, 62, 60, 100, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"synth brass 2 C4", 0, 63, 60, 100, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"snare 38", 9, 0, 38, 100, 0.1, 1, 0, 0.5, 0.2, 100, 8000},
    {"snare 40", 9, 0, 40, 100, 0.1, 1, 0, 0.5, 0.2, 100, 8000},
    {"crash 49", 9, 0, 49, 100, 0.1, 4, 0, 2, 1.5, 2000, 16000, 150},
    {"crash 57", 9, 0, 57, 100, 0.1, 4, 0, 2, 1.5, 2000, 16000, 150},
    {"chinese 52", 9, 0, 52, 100, 0.1, 4, 0, 2, 1.5, 1000, 16000, 150},
    {"splash 55", 9, 0, 55, 100, 0.1, 3, 0, 1, 0.6, 2000, 16000, 150},
    {"ride 51", 9, 0, 51, 100, 0.1, 3, 0, 1.5, 1, 1000, 16000, 150},
    {"ride 59", 9, 0, 59, 100, 0.1, 3, 0, 1.5, 1, 1000, 16000, 150},
    {"ride bell 53", 9, 0, 53, 100, 0.1, 3, 0, 1.5, 1, 500, 16000, 150},
    {"short whistle 71", 9, 0, 71, 100, 0.1, 1, 0, 0.3, 0.1, 500, 8000},
    {"long whistle 72", 9, 0, 72, 100, 0.1, 2, 0, 1, 0.6, 500, 8000},
    {"mute cuica 78", 9, 0, 78, 100, 0.1, 1, 0, 0.3, 0.12, 150, 3000},
    {"open cuica 79", 9, 0, 79, 100, 0.1, 1, 0, 0.5, 0.3, 150, 3000},
    {"claves 75", 9, 0, 75, 100, 0.1, 0.5, 0, 0.2, 0.03, 300, 8000},
    {"hi woodblock 76", 9, 0, 76, 100, 0.1, 0.5, 0, 0.2, 0.03, 300, 8000},
    {"low woodblock 77", 9, 0, 77, 100, 0.1, 0.5, 0, 0.2, 0.03, 300, 8000},
    // The tune's own, for comparison: they keep their sound.
    {"square lead A4", 0, 80, 69, 100, 1, 1.5, 0, 1, 0.8, 100, 8000},
    {"synth strings C4", 0, 50, 60, 100, 1, 2, 0, 1, 0.8, 100, 8000},
    {"synth bass C2", 0, 38, 36, 100, 1, 1.5, 0, 1, 0.8, 40, 8000},
    {"electric piano E4", 0, 5, 64, 100, 1, 2, 0, 1, 0.8, 100, 8000},
    {"kick 36", 9, 0, 36, 100, 0.1, 1, 0, 0.5, 0.1, 30, 8000},
    {"closed hat 42", 9, 0, 42, 100, 0.1, 0.5, 0, 0.2, 0.05, 2000, 16000, 150},
    {"open hat 46", 9, 0, 46, 100, 0.1, 1.5, 0, 1, 0.5, 2000, 16000, 150},
};

// The probe's note from our synthesizer, the mono mix.
Signal Render(const Probe& p) {
  TuneSynth synth;
  const auto ch = static_cast<uint8_t>(p.channel);
  synth.Send(static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(p.program), 0);
  synth.Send(static_cast<uint8_t>(0xB0 | ch), 91, 0);
  synth.Send(static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(p.note),
             static_cast<uint8_t>(p.velocity));
  const auto held = static_cast<size_t>(p.hold * kRate);
  const auto total = static_cast<size_t>(p.length * kRate);
  std::vector<float> stereo(2 * total);
  synth.Render(stereo.data(), held);
  synth.Send(static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(p.note), 0);
  synth.Render(stereo.data() + 2 * held, total - held);
  Signal mono(total);
  for (size_t i = 0; i < total; ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  return mono;
}

void PrintHeader() {
  std::printf("%-18s %6s %9s %7s %7s %7s %7s %6s %8s %8s %6s %7s\n", "probe", "level", "centroid",
              "pcent", "attack", "fall20", "fall40", "swell", "early", "late", "share", "inharm");
}

void PrintFigures(const Probe& p, const Signal& s) {
  const Spectrum sp = MeanSpectrum(s, p.from, p.to);
  const Envelope e = Levels(s);
  const double onset = Onset(e);
  const double early = PitchHz(s, onset, onset + 0.05, p.lo, p.hi);
  const double late = PitchHz(s, onset + p.late, onset + p.late + 0.05, p.lo, p.hi);
  const double strongest = StrongestHz(sp, p.lo, p.hi);
  const std::vector<Partial> partials = Partials(sp, 12, 40, p.lo, p.hi);
  std::printf("%-18s %6.1f %9.0f %7.0f %7.1f %7.2f %7.2f %6.1f %8.0f %8.0f %6.2f %7.3f\n", p.name,
              LevelDb(e, p.from, p.to), Centroid(sp), PowerCentroid(sp), 1000 * AttackTime(e),
              FallTime(e, 20), FallTime(e, 40), Swell(e, onset + AttackTime(e) + 0.02, p.hold),
              early, late, PowerShare(sp, strongest, 0.03), Inharmonicity(partials, p.lowest_f0));
}

const Probe* Find(const std::string& name) {
  for (const Probe& p : kProbes) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return v;
}

// A WAV file's samples, mono (the channels' mean); false for what is not 16-bit or float
// PCM at 44100 Hz.
bool ReadWav(const char* path, Signal& out) {
  const std::vector<uint8_t> b = ReadFile(path);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return false;
  uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = Le(b, at + 4, 4);
    const size_t body = at + 8;
    if (size > b.size() - body) return false;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      format = Le(b, body, 2);
      channels = Le(b, body + 2, 2);
      rate = Le(b, body + 4, 4);
      bits = Le(b, body + 14, 2);
      if (format == 0xFFFE && size >= 26) format = Le(b, body + 24, 2);  // extensible
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      const bool pcm16 = format == 1 && bits == 16, float32 = format == 3 && bits == 32;
      if (rate != 44100 || channels == 0 || !(pcm16 || float32)) return false;
      const size_t width = bits / 8 * channels, frames = size / width;
      out.assign(frames, 0);
      for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
          const size_t i = body + f * width + c * bits / 8;
          if (pcm16) {
            sum += static_cast<int16_t>(Le(b, i, 2)) / 32768.0;
          } else {
            uint32_t u = Le(b, i, 4);
            float x;
            std::memcpy(&x, &u, sizeof x);
            sum += x;
          }
        }
        out[f] = static_cast<float>(sum / channels);
      }
      return true;
    }
    at = body + size + (size & 1);
  }
  return false;
}

// A format 0 MIDI file of one probe: its program, no reverb or chorus, the note, and the
// track's end at the probe's length (480 ticks a quarter at 120 a minute: 960 a second).
std::vector<uint8_t> ProbeMidi(const Probe& p) {
  std::vector<uint8_t> track;
  auto delta = [&](uint32_t ticks) {
    uint8_t bytes[5];
    int n = 0;
    do {
      bytes[n++] = static_cast<uint8_t>(ticks & 0x7F);
      ticks >>= 7;
    } while (ticks > 0);
    while (n > 1) track.push_back(bytes[--n] | 0x80);
    track.push_back(bytes[0]);
  };
  auto event = [&](uint32_t ticks, std::initializer_list<uint8_t> bytes) {
    delta(ticks);
    track.insert(track.end(), bytes);
  };
  const auto ch = static_cast<uint8_t>(p.channel);
  const auto hold = static_cast<uint32_t>(p.hold * 960);
  const auto length = static_cast<uint32_t>(p.length * 960);
  event(0, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(p.program)});
  event(0, {static_cast<uint8_t>(0xB0 | ch), 91, 0});
  event(0, {static_cast<uint8_t>(0xB0 | ch), 93, 0});
  event(0, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(p.note),
            static_cast<uint8_t>(p.velocity)});
  event(hold, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(p.note), 0});
  event(length - hold, {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                               0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const auto size = static_cast<uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

// Writes each probe's MIDI file into `dir`, which must not exist yet: the folder is made
// here, so no file in it is anybody else's, and each file is made new (never through a
// link).
int WriteMidis(const std::string& dir) {
  if (mkdir(dir.c_str(), 0755) != 0) {
    std::perror(dir.c_str());
    return 1;
  }
  for (const Probe& p : kProbes) {
    std::string file = p.name;
    for (char& c : file) c = c == ' ' ? '_' : c;
    const std::string path = dir + "/" + file + ".mid";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror(path.c_str());
      return 1;
    }
    const std::vector<uint8_t> bytes = ProbeMidi(p);
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!ok) {
      std::perror(path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

uint64_t Fnv(const int16_t* p, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n * sizeof(int16_t); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

// The song with only the events `keep` keeps, rendered once through, 512 frames a call as
// the mixing thread asks for them: a hash of its samples, its level and its centroid.
template <typename Keep>
void RenderPart(const MidiTimeline& song, const char* what, Keep keep) {
  MidiTimeline part;
  part.length = song.length;
  for (const MidiEvent& m : song.events) {
    if (keep(m)) part.events.push_back(m);
  }
  TuneSynth synth;
  synth.SetLooping(false);
  synth.Load(std::move(part));
  std::vector<int16_t> pcm(2 * song.length);
  for (size_t at = 0; at < song.length; at += 512) {
    synth.Render(pcm.data() + 2 * at, std::min<size_t>(512, song.length - at));
  }
  Signal mono(song.length);
  double sum = 0;
  for (size_t i = 0; i < mono.size(); ++i) {
    mono[i] = (pcm[2 * i] + pcm[2 * i + 1]) / 65536.0f;
    sum += static_cast<double>(mono[i]) * mono[i];
  }
  const double rms = 10 * std::log10(sum / static_cast<double>(mono.size()) + 1e-24);
  std::printf("%-16s %016" PRIx64 " %8.1f %9.0f\n", what, Fnv(pcm.data(), pcm.size()), rms,
              Centroid(MeanSpectrum(mono, 0, static_cast<double>(mono.size()) / kRate)));
}

int Parts(const char* path) {
  MidiTimeline song;
  if (!ReadMidiTimeline(ReadFile(path), TuneSynth::kSampleRate, song)) {
    std::fprintf(stderr, "%s: not a MIDI file\n", path);
    return 1;
  }
  std::printf("%-16s %-16s %8s %9s\n", "part", "hash", "dB", "centroid");
  RenderPart(song, "all", [](const MidiEvent&) { return true; });
  bool channels[16] = {}, keys[128] = {};
  for (const MidiEvent& m : song.events) {
    channels[m.status & 15] = true;
    if ((m.status & 0xEF) == 0x89) keys[m.data1] = true;
  }
  for (int c = 0; c < 16; ++c) {
    if (!channels[c] || c == 9) continue;
    const std::string what = "channel " + std::to_string(c + 1);
    RenderPart(song, what.c_str(), [c](const MidiEvent& m) { return (m.status & 15) == c; });
  }
  for (int k = 0; k < 128; ++k) {
    if (!keys[k]) continue;
    const std::string what = "drum key " + std::to_string(k);
    RenderPart(song, what.c_str(), [k](const MidiEvent& m) {
      return (m.status & 15) == 9 && ((m.status & 0xE0) != 0x80 || m.data1 == k);
    });
  }
  return 0;
}

int Tune(const char* path) {
  TuneSynth synth;
  if (!synth.Load(ReadFile(path))) {
    std::fprintf(stderr, "%s: not a MIDI file\n", path);
    return 1;
  }
  std::vector<int16_t> pcm(2 * 512);
  uint64_t hash = 0xcbf29ce484222325ull;
  const auto t0 = std::chrono::steady_clock::now();
  for (uint64_t done = 0; done < synth.Length(); done += 512) {
    synth.Render(pcm.data(), 512);
    hash = Fnv(pcm.data(), pcm.size(), hash);
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double seconds = static_cast<double>(synth.Length()) / kRate;
  std::printf("%.1f s of tune in %.1f ms: %.3f %% of a core; samples %016" PRIx64 "\n", seconds,
              1000 * took, 100 * took / seconds, hash);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 1) {
    PrintHeader();
    for (const Probe& p : kProbes) PrintFigures(p, Render(p));
    return 0;
  }
  if (mode == "measure" && argc == 4) {
    const Probe* p = Find(argv[2]);
    Signal s;
    if (p == nullptr || !ReadWav(argv[3], s)) {
      std::fprintf(stderr, "no probe named \"%s\", or %s is no WAV file we read\n", argv[2],
                   argv[3]);
      return 1;
    }
    PrintFigures(*p, s);
    return 0;
  }
  if (mode == "midi" && argc == 3) return WriteMidis(argv[2]);
  if (mode == "parts" && argc == 3) return Parts(argv[2]);
  if (mode == "tune" && argc == 3) return Tune(argv[2]);
  std::fprintf(stderr,
               "usage: synth_probe | synth_probe measure NAME WAV | synth_probe midi DIR |\n"
               "       synth_probe parts MID | synth_probe tune MID\n");
  return 2;
}
