#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/mci_command.h"

namespace zanthor {

// =====================================================================================
// Standard MIDI Files
// =====================================================================================
namespace {

constexpr uint32_t kMaxTick = 0x0FFFFFFF;   // what one delta time can say; far beyond any tune
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 beats a minute

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// One track's events, each with its status byte written out (no running status), so an
// event can be copied anywhere on its own.
struct MidiTrack {
  std::vector<uint32_t> ticks;    // the absolute tick of each event
  std::vector<size_t> starts{0};  // where each event begins in `bytes`; one more at the end
  std::vector<uint8_t> bytes;
  uint32_t end = 0;  // the tick of its end-of-track

  size_t Count() const { return ticks.size(); }
  std::span<const uint8_t> Event(size_t i) const {
    return {bytes.data() + starts[i], starts[i + 1] - starts[i]};
  }
  void Add(uint32_t tick, std::span<const uint8_t> event) {
    ticks.push_back(tick);
    bytes.insert(bytes.end(), event.begin(), event.end());
    starts.push_back(bytes.size());
  }
};

struct MidiSong {
  uint16_t format = 0;
  uint16_t division = 0;  // ticks per quarter note, or SMPTE frames and ticks per frame
  std::vector<MidiTrack> tracks;
  uint32_t end = 0;  // the last end-of-track: the song's length in ticks
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  bool AtEnd() const { return at_ >= data_.size(); }
  size_t At() const { return at_; }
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

bool ReadTrack(std::span<const uint8_t> data, MidiTrack& track) {
  ByteReader in(data);
  uint64_t tick = 0;
  uint8_t running = 0;
  while (!in.AtEnd()) {
    uint32_t delta = 0;
    if (!in.Number(delta)) return false;
    tick += delta;
    if (tick > kMaxTick) return false;
    const auto t = static_cast<uint32_t>(tick);
    uint8_t status = 0;
    if (!in.Peek(status)) return false;
    const size_t from = in.At();
    if (status == 0xFF) {  // meta event: type, length, data
      uint8_t type = 0;
      uint32_t length = 0;
      if (!in.Skip(1) || !in.Byte(type) || !in.Number(length) || !in.Skip(length)) return false;
      running = 0;
      if (type == 0x2F) {
        track.end = t;
        return true;
      }
      track.Add(t, data.subspan(from, in.At() - from));
    } else if (status == 0xF0 || status == 0xF7) {  // system exclusive: length, data
      uint32_t length = 0;
      if (!in.Skip(1) || !in.Number(length) || !in.Skip(length)) return false;
      running = 0;
      track.Add(t, data.subspan(from, in.At() - from));
    } else {  // a channel message, perhaps under running status
      if (status & 0x80) {
        if (status >= 0xF0)
          return false;  // system common and real-time messages have no place here
        running = status;
        in.Skip(1);
      } else if (running == 0) {
        return false;
      }
      uint8_t event[3] = {running, 0, 0};
      const size_t data_bytes = (running & 0xE0) == 0xC0 ? 1 : 2;  // program, channel pressure: 1
      for (size_t k = 1; k <= data_bytes; ++k) {
        if (!in.Byte(event[k]) || (event[k] & 0x80)) return false;
      }
      track.Add(t, {event, data_bytes + 1});
    }
  }
  track.end = track.Count() ? track.ticks.back() : 0;  // no end-of-track: the last event ends it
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
  size_t at = 8 + header;
  while (file.size() - at >= 8) {
    const uint32_t length = Be32(file.data() + at + 4);
    if (length > file.size() - at - 8) return false;
    if (std::memcmp(file.data() + at, "MTrk", 4) == 0) {
      MidiTrack& track = song.tracks.emplace_back();
      if (!ReadTrack(file.subspan(at + 8, length), track)) return false;
      song.end = std::max(song.end, track.end);
    }
    at += 8 + length;  // chunks of other kinds are skipped
  }
  return !song.tracks.empty();
}

bool IsTempo(std::span<const uint8_t> e) {
  return e.size() == 6 && e[0] == 0xFF && e[1] == 0x51 && e[2] == 3;
}

struct TempoChange {
  uint32_t tick;
  uint32_t tempo;  // microseconds per quarter note
};

// Every tempo change of the song, in time order (a later track wins at the same tick).
std::vector<TempoChange> TempoMap(const MidiSong& song) {
  std::vector<TempoChange> map;
  for (const MidiTrack& track : song.tracks) {
    for (size_t i = 0; i < track.Count(); ++i) {
      const auto e = track.Event(i);
      if (IsTempo(e))
        map.push_back({track.ticks[i], uint32_t{e[3]} << 16 | uint32_t{e[4]} << 8 | e[5]});
    }
  }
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

void PutNumber(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  int n = 0;
  do {
    b[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0 && n < 4);
  while (n-- > 0) out.push_back(static_cast<uint8_t>(b[n] | (n > 0 ? 0x80 : 0)));
}

}  // namespace

bool MidiPlayingTime(std::span<const uint8_t> file, double& seconds) {
  MidiSong song;
  if (!ReadSong(file, song)) return false;
  seconds = SongSeconds(song);
  return true;
}

std::vector<uint8_t> MidiRepeated(std::span<const uint8_t> file, int times) {
  MidiSong song;
  if (times < 1 || !ReadSong(file, song) || song.end == 0) return {};
  if (static_cast<uint64_t>(song.end) * static_cast<uint64_t>(times) > kMaxTick) return {};
  // A song whose tempo changes but is never set at its start begins at 120 beats a minute;
  // each repeat must begin there too.
  const std::vector<TempoChange> map = TempoMap(song);
  const bool reset_tempo = !map.empty() && map.front().tick != 0;
  static constexpr uint8_t kStartTempo[] = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};

  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  out.push_back(static_cast<uint8_t>(song.format >> 8));
  out.push_back(static_cast<uint8_t>(song.format));
  out.push_back(static_cast<uint8_t>(song.tracks.size() >> 8));
  out.push_back(static_cast<uint8_t>(song.tracks.size()));
  out.push_back(static_cast<uint8_t>(song.division >> 8));
  out.push_back(static_cast<uint8_t>(song.division));
  for (size_t t = 0; t < song.tracks.size(); ++t) {
    const MidiTrack& track = song.tracks[t];
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    const size_t body = out.size();
    uint32_t last = 0;
    auto put = [&](uint32_t tick, std::span<const uint8_t> e) {
      PutNumber(out, tick - last);
      last = tick;
      out.insert(out.end(), e.begin(), e.end());
    };
    for (int c = 0; c < times; ++c) {
      const uint32_t offset = song.end * static_cast<uint32_t>(c);
      if (c > 0 && t == 0 && reset_tempo) put(offset, kStartTempo);
      for (size_t i = 0; i < track.Count(); ++i) put(offset + track.ticks[i], track.Event(i));
    }
    static constexpr uint8_t kEndOfTrack[] = {0xFF, 0x2F, 0x00};
    put(song.end * static_cast<uint32_t>(times), kEndOfTrack);
    const auto length = static_cast<uint32_t>(out.size() - body);
    for (int k = 0; k < 4; ++k) out[body - 4 + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
  }
  return out;
}

// =====================================================================================
// The sound layer
// =====================================================================================
namespace {

// A restart asked for this close to the tune's start changes nothing one could hear.
constexpr double kStartGrain = 0.05;
// Restarts that follow each other this closely are one restart: in the tail of a game lost
// in round 1 the game restarts the tune at every frame, and the tune then simply starts
// over once and plays on.
constexpr double kRapidRestart = 0.25;
// The loaded image holds the tune as many times over as fit in this many bytes, so it runs
// through that many loop points without a break before a fresh player takes over (and cuts
// the release tails once). FluidSynth reads the whole file in the mixing thread when a
// player starts, about 1 ms for 20 KB: this keeps that well inside one mixing period.
constexpr size_t kImageBytes = 80 << 10;
constexpr int kMaxCopies = 16;

constexpr int kSampleRate = 44100;  // FluidSynth's own rate: its output needs no conversion
constexpr int kChunkFrames = 512;   // about 12 ms: a shot sounds with the key press
constexpr int kEffectVolume = MIX_MAX_VOLUME;

// The General MIDI soundfonts looked for, richest first. ZANTHOR_SOUNDFONT comes before all.
// The small one first: it keeps the game's memory low (the rich one is 148 MB); name
// another with ZANTHOR_SOUNDFONT.
constexpr const char* kSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",    // Debian's timgm6mb-soundfont
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",  // Debian's fluid-soundfont-gm
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
};

// A tiny MIDI file, one empty track: loading it brings the soundfont into FluidSynth's
// sample cache before the game asks for its tune.
constexpr uint8_t kWarmUpMidi[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                   96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};

bool IsSoundfont(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t head[12] = {};
  const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head &&
                  std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
  std::fclose(f);
  return ok;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out.clear();
  uint8_t buffer[1 << 14];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    out.insert(out.end(), buffer, buffer + n);
    if (out.size() > (64u << 20)) break;  // no tune is this long
  }
  const bool ok = std::ferror(f) == 0 && out.size() <= (64u << 20);
  std::fclose(f);
  return ok;
}

double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

using Image = std::shared_ptr<const std::vector<uint8_t>>;

Mix_Music* LoadMusic(const Image& image) {
  SDL_RWops* rw = SDL_RWFromConstMem(image->data(), static_cast<int>(image->size()));
  return rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
}

// Makes fresh, never played players of the current tune in the background, and frees used
// ones there. SDL_mixer's FluidSynth player cannot seek, so a tune played from its start
// again needs a new player; making one (its own synthesizer, the soundfont's presets) takes
// tens of milliseconds, and freeing one a few.
class MusicMaker {
 public:
  MusicMaker()
      : thread_([this] {
          Run();
          SDL_TLSCleanup();  // SDL_mixer's error texts live in SDL's thread-local store
        }) {}
  ~MusicMaker() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (spare_) Mix_FreeMusic(spare_);
    for (Mix_Music* m : to_free_) Mix_FreeMusic(m);
  }

  // From now on, players of this image; a spare of the image before is dropped.
  void Make(Image image) {
    Mix_Music* old = nullptr;
    {
      std::lock_guard lock(mutex_);
      image_ = std::move(image);
      ++generation_;
      failed_ = false;
      old = std::exchange(spare_, nullptr);
      if (old) to_free_.push_back(old);
    }
    wake_.notify_all();
  }

  // A fresh player, or null when none is ready (with `wait`, when none could be made).
  Mix_Music* Take(bool wait) {
    Mix_Music* m = nullptr;
    {
      std::unique_lock lock(mutex_);
      if (wait) made_.wait(lock, [this] { return spare_ || failed_ || !image_; });
      m = std::exchange(spare_, nullptr);
    }
    if (m) wake_.notify_all();  // and the next one
    return m;
  }

  void Free(Mix_Music* m) {
    if (m == nullptr) return;
    {
      std::lock_guard lock(mutex_);
      to_free_.push_back(m);
    }
    wake_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock,
                 [this] { return quit_ || !to_free_.empty() || (image_ && !spare_ && !failed_); });
      if (quit_) return;
      // Making comes before freeing: a player still alive keeps the soundfont in
      // FluidSynth's sample cache for the next one.
      if (!image_ || spare_ || failed_) {
        std::vector<Mix_Music*> list;
        list.swap(to_free_);
        lock.unlock();
        for (Mix_Music* m : list) Mix_FreeMusic(m);
        lock.lock();
        continue;
      }
      const Image image = image_;
      const uint64_t generation = generation_;
      lock.unlock();
      Mix_Music* m = LoadMusic(image);
      lock.lock();
      if (generation != generation_) {
        if (m) to_free_.push_back(m);
      } else if (m) {
        spare_ = m;
      } else {
        failed_ = true;
        error_ = SDL_GetError();
      }
      made_.notify_all();
    }
  }

 public:
  std::string LastError() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable made_;
  Image image_;
  uint64_t generation_ = 0;
  Mix_Music* spare_ = nullptr;
  bool failed_ = false;
  std::string error_;
  std::vector<Mix_Music*> to_free_;
  bool quit_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};

struct Effect {
  Mix_Chunk* chunk = nullptr;
  bool at_start = true;  // rewound, or never played: "play" sounds it from its beginning
  bool paused = false;   // stopped part-way: "play" goes on from there
};

// The tune as last opened, kept while the same file is asked for again.
struct Tune {
  std::string path;
  int64_t modified = 0;  // nanoseconds
  int64_t size = -1;
  bool playable = false;
  double seconds = 0;  // its playing time; 0 when we could not read it ourselves
  int copies = 1;      // how many times the loaded image holds it
};

}  // namespace

struct SdlAudio::Impl {
  bool audio_up = false;  // SDL's audio subsystem started by us
  int mixer_formats = 0;  // what Mix_Init loaded
  bool mixer_open = false;
  bool music_ok = false;
  Effect effects[static_cast<int>(Channel::kCount)];

  std::unique_ptr<MusicMaker> maker;
  Tune tune;
  Mix_Music* current = nullptr;  // the player SDL_mixer holds, fresh or played
  bool current_played = false;
  bool running = false;      // sounding: played and neither paused nor ended
  double played_before = 0;  // seconds the current player sounded before its last resume
  double resumed_at = 0;
  double origin = 0;           // where in the current player's run the tune's start lies now
  double last_restart = -1e9;  // when the last "play from 0" came

  std::string missing_tune;  // the tune file last found missing

  bool device_open = false;  // the alias exists
  std::string alias;
  bool playing = false;  // the device's mode: played and not stopped
  bool at_start = true;  // just opened: a plain "play" starts from the beginning

  ~Impl() {
    maker.reset();
    if (mixer_open) {
      Mix_HaltMusic();
      if (current) Mix_FreeMusic(current);
      Mix_HaltChannel(-1);
      for (Effect& e : effects) {
        if (e.chunk) Mix_FreeChunk(e.chunk);
      }
      Mix_CloseAudio();
    }
    if (mixer_formats) Mix_Quit();
    if (audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "zanthor: no sound: %s\n", SDL_GetError());
      return;
    }
    audio_up = true;
    mixer_formats = Mix_Init(MIX_INIT_MID);
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
      std::fprintf(stderr, "zanthor: no sound: %s\n", Mix_GetError());
      return;
    }
    mixer_open = true;
    Mix_AllocateChannels(static_cast<int>(Channel::kCount));
    Mix_ReserveChannels(static_cast<int>(Channel::kCount));
    for (int c = 0; c < static_cast<int>(Channel::kCount); ++c) Mix_Volume(c, kEffectVolume);

    if ((mixer_formats & MIX_INIT_MID) == 0 || !Mix_HasMusicDecoder("FLUIDSYNTH")) {
      std::fprintf(stderr, "zanthor: no music: SDL_mixer cannot play MIDI through FluidSynth\n");
      return;
    }
    const std::string font = FindSoundfont();
    if (font.empty()) {
      std::fprintf(stderr,
                   "zanthor: no music: no General MIDI soundfont (install timgm6mb-soundfont "
                   "or name one in ZANTHOR_SOUNDFONT)\n");
      return;
    }
    // Naming the file is what counts: Debian's SDL_mixer ignores SDL_SOUNDFONTS.
    Mix_SetSoundFonts(font.c_str());
    Mix_VolumeMusic(MusicVolume(font));
    music_ok = true;
    maker = std::make_unique<MusicMaker>();
    auto warm = std::make_shared<const std::vector<uint8_t>>(std::begin(kWarmUpMidi),
                                                             std::end(kWarmUpMidi));
    maker->Make(std::move(warm));
  }

  // SDL_mixer turns the music volume into FluidSynth's gain (the full volume is a gain of
  // 1.2, six times FluidSynth's own default). These put the tune at about -23 dBFS RMS with
  // its peaks near -7 dBFS, under the effects and clear of clipping; the FluidR3 font plays
  // more than twice as loud as TimGM6mb.
  static int MusicVolume(const std::string& font) {
    std::error_code ec;
    const std::string name = std::filesystem::weakly_canonical(font, ec).filename().string();
    if (name.find("FluidR3") != std::string::npos) return 14;
    if (name.find("TimGM6mb") != std::string::npos) return 38;
    return 24;
  }

  static std::string FindSoundfont() {
    if (const char* named = std::getenv("ZANTHOR_SOUNDFONT"); named && *named) {
      if (IsSoundfont(named)) return named;
      std::fprintf(stderr, "zanthor: ZANTHOR_SOUNDFONT=%s is not a readable soundfont\n", named);
    }
    for (const char* path : kSoundfonts) {
      if (IsSoundfont(path)) return path;
    }
    return {};
  }

  // --- the player's clock ---------------------------------------------------------
  double Position() const { return played_before + (running ? Now() - resumed_at : 0); }

  void Pause() {
    if (!running) return;
    Mix_PauseMusic();
    played_before += Now() - resumed_at;
    running = false;
  }

  void Resume() {
    if (running || !current_played) return;
    Mix_ResumeMusic();
    resumed_at = Now();
    running = true;
  }

  // Starts a player that has never played: the tune from its first tick. (Playing also
  // ends a pause of the player before.)
  void PlayFresh(Mix_Music* fresh) {
    if (Mix_PlayMusic(fresh, 0) != 0) {
      if (fresh != current) maker->Free(fresh);
      running = false;
      return;
    }
    if (current != fresh) maker->Free(std::exchange(current, fresh));
    current_played = true;
    running = true;
    played_before = 0;
    resumed_at = Now();
    origin = 0;
  }

  void PlayFromStart() {
    const double now = Now();
    const bool rapid = now - last_restart < kRapidRestart;
    last_restart = now;
    if (!current_played) {
      PlayFresh(current);
      return;
    }
    const double position = Position();
    const double into_tune = position - origin;
    if (rapid || into_tune < kStartGrain) {
      Resume();
      return;
    }
    // The tune has come to its end and the game loops it: the player is already running
    // through the next copy of the tune, its release tails intact. The tune's start is
    // the copy's start.
    if (running && tune.seconds > 0 && into_tune >= tune.seconds) {
      const double copy = std::floor(position / tune.seconds);
      if (copy < tune.copies) {
        origin = copy * tune.seconds;
        return;
      }
    }
    // A fresh player starts the tune from its first tick. One is ready unless the last
    // one was taken moments ago; then this restart is skipped, unless the player has
    // nothing left to play.
    const bool spent =
        tune.seconds > 0 ? position >= tune.seconds * tune.copies : !Mix_PlayingMusic();
    Mix_Music* fresh = maker->Take(spent);
    if (fresh) {
      PlayFresh(fresh);
    } else {
      Resume();
    }
  }

  // Asked every frame, so it asks SDL_mixer (which waits for the mixing thread) only for a
  // tune whose length it could not read: the clock says when a known one ends.
  bool Sounding() const {
    if (!playing || !running) return false;
    if (tune.seconds <= 0 || Position() >= tune.seconds * tune.copies)
      return Mix_PlayingMusic() != 0;
    return Position() - origin < tune.seconds;
  }

  // --- the commands ---------------------------------------------------------------
  uint32_t OpenTune(std::string_view mci_path, std::string_view name) {
    if (device_open) return kMciErrorDuplicateAlias;
    if (!music_ok) return kMciErrorHardware;
    const std::string path = NativeMciPath(mci_path);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      if (path != missing_tune)
        std::fprintf(stderr, "zanthor: no music: %s is missing\n", path.c_str());
      missing_tune = path;  // said once: the game may ask at every frame
      return kMciErrorFileNotFound;
    }
    const int64_t modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    if (path != tune.path || modified != tune.modified || st.st_size != tune.size) {
      if (!LoadTune(path, modified, st.st_size)) return kMciErrorInvalidFile;
    }
    if (!tune.playable) return kMciErrorInvalidFile;
    device_open = true;
    alias.assign(name);
    playing = false;
    at_start = true;
    return kMciOk;
  }

  // Reads a new tune and makes its first player; the players of the tune before go.
  bool LoadTune(const std::string& path, int64_t modified, int64_t size) {
    Pause();
    Mix_HaltMusic();
    maker->Free(std::exchange(current, nullptr));
    current_played = false;
    running = false;
    tune = Tune{path, modified, size};

    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
      std::fprintf(stderr, "zanthor: no music: cannot read %s\n", path.c_str());
      return false;
    }
    Image image;
    if (MidiPlayingTime(bytes, tune.seconds) && tune.seconds > 0) {
      tune.copies = static_cast<int>(std::clamp<size_t>(kImageBytes / bytes.size(), 1, kMaxCopies));
      std::vector<uint8_t> repeated =
          tune.copies > 1 ? MidiRepeated(bytes, tune.copies) : std::vector<uint8_t>{};
      if (repeated.empty()) tune.copies = 1;
      image = std::make_shared<const std::vector<uint8_t>>(repeated.empty() ? std::move(bytes)
                                                                            : std::move(repeated));
    } else {
      tune.seconds = 0;  // SDL_mixer's own end of the tune stands
      image = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    }
    maker->Make(image);
    current = maker->Take(true);
    if (current == nullptr) {
      std::fprintf(stderr, "zanthor: no music: cannot play %s: %s\n", path.c_str(),
                   maker->LastError().c_str());
      return false;
    }
    tune.playable = true;
    return true;
  }

  uint32_t Command(const char* text, char* reply, uint32_t reply_length) {
    MciCommand c;
    if (text == nullptr || !ParseMciCommand(text, c)) return kMciErrorUnrecognizedCommand;
    if (c.verb == MciVerb::Open) return OpenTune(c.path, c.name);
    if (!device_open || c.name != alias) return kMciErrorNotOpen;
    switch (c.verb) {
      case MciVerb::Play:
        if (c.from_start || at_start) {
          PlayFromStart();
        } else {
          Resume();
        }
        playing = true;
        at_start = false;
        break;
      case MciVerb::Stop:
        Pause();
        playing = false;
        break;
      case MciVerb::Close:
        Pause();
        playing = false;
        device_open = false;
        break;
      case MciVerb::StatusMode:
        WriteMciReply(Sounding() ? "playing" : "stopped", reply, reply_length);
        break;
      default:
        return kMciErrorUnrecognizedCommand;
    }
    return kMciOk;
  }
};

SdlAudio::SdlAudio() : impl_(std::make_unique<Impl>()) {
  impl_->Open();
}
SdlAudio::~SdlAudio() = default;

bool SdlAudio::Audible() const {
  return impl_->mixer_open;
}
bool SdlAudio::MusicAvailable() const {
  return impl_->music_ok;
}

void SdlAudio::OpenChannel(Channel channel, const std::string& path) {
  if (!impl_->mixer_open) return;
  Effect& e = impl_->effects[static_cast<int>(channel)];
  if (e.chunk) {
    Mix_HaltChannel(static_cast<int>(channel));
    Mix_FreeChunk(e.chunk);
  }
  e = Effect{};
  // A file that is missing or cannot be played leaves the channel silent.
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "zanthor: no %s sound: %s is missing\n", ChannelName(channel),
                 path.c_str());
    return;
  }
  e.chunk = Mix_LoadWAV_RW(file, 1);
  if (e.chunk == nullptr) {
    std::fprintf(stderr, "zanthor: no %s sound: cannot play %s: %s\n", ChannelName(channel),
                 path.c_str(), Mix_GetError());
  }
}

void SdlAudio::ChannelCommand(Channel channel, SoundCommand command) {
  if (!impl_->mixer_open) return;
  const int ch = static_cast<int>(channel);
  Effect& e = impl_->effects[ch];
  if (e.chunk == nullptr) return;
  switch (command) {
    case SoundCommand::Prev:  // back to the start; a sound still playing is cut off
      Mix_HaltChannel(ch);
      e.at_start = true;
      e.paused = false;
      break;
    case SoundCommand::Play:
      if (e.at_start) {
        Mix_PlayChannel(ch, e.chunk, 0);
        e.at_start = false;
      } else if (e.paused) {
        Mix_Resume(ch);
      }
      e.paused = false;
      break;
    case SoundCommand::Stop:
      if (!e.at_start && !e.paused && Mix_Playing(ch)) {
        Mix_Pause(ch);
        e.paused = true;
      }
      break;
  }
}

uint32_t SdlAudio::SendMusicCommand(const char* command, char* reply, uint32_t reply_length) {
  return impl_->Command(command, reply, reply_length);
}

}  // namespace zanthor
