// zanthor_soak: plays many seeded headless games of random key presses and checks every
// step: each position and counter within the bounds the game keeps, no index outside its
// array, no overflow, and the same trace again when the same game is played a second time.
//
//   zanthor_soak [--steps N] [--seed S] [--jobs J] [--round] [--pictures DIR]
//   zanthor_soak --steps N --seed S --game I [--round] --dump-script FILE
//
// --round spreads the games' first rounds over every stage and every wrap pass (rounds 1
// to 130 in turn, then one beyond 130). A failure names its game; --game with
// --dump-script writes that game's key script and prints the command that replays it.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "game/vorx.h"
#include "platform/headless/headless_platform.h"
#include "platform/keys/key_script.h"
#include "platform/system/files.h"

namespace zanthor::soak {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- random plans

// A small, fast, well-mixed generator for the plans (not the game's own stream).
struct SplitMix {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  int64_t Range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1p-53 < p; }
};

enum class RecordStart : uint8_t { Missing, Empty, Short, Exact, WithTail };

struct GamePlan {
  uint64_t index = 0;
  int16_t first_round = 1;
  RecordStart record = RecordStart::Exact;
  int32_t wait = 0;
  int32_t high = 0;
  std::string script;   // key script text (none for a hunter's game)
  bool hunter = false;  // keys chosen step by step by a player that aims
  uint64_t planned_steps = 0;
};

std::string RecordBytesOf(const GamePlan& p) {
  std::string b(8, '\0');
  for (int i = 0; i < 4; ++i) {
    b[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(p.wait) >> (8 * i)) & 255);
    b[static_cast<size_t>(4 + i)] =
        static_cast<char>((static_cast<uint32_t>(p.high) >> (8 * i)) & 255);
  }
  switch (p.record) {
    case RecordStart::Missing:
    case RecordStart::Empty:
      return {};
    case RecordStart::Short:
      return b.substr(0, 5);
    case RecordStart::Exact:
      return b;
    case RecordStart::WithTail:
      return b + "tail kept";
  }
  return b;
}

int16_t FirstRound(uint64_t index, bool spread, SplitMix& rng) {
  if (!spread) return 1;
  const uint64_t bucket = index % 131;
  if (bucket < 130) return static_cast<int16_t>(bucket + 1);  // stages 1-50, passes 2 and 3
  return static_cast<int16_t>(rng.Range(131, 30000));         // the last pass
}

// One game: the record it starts from, its first round and a key script of random play.
// Games are shorter in a short soak, so that it still meets every stage and pass.
GamePlan MakePlan(uint64_t seed, uint64_t index, bool spread_rounds, uint64_t total_steps) {
  SplitMix rng{seed * 0x2545F4914F6CDD1Dull ^ (index + 1) * 0x9E3779B97F4A7C15ull};
  rng.Next();
  GamePlan p;
  p.index = index;
  p.first_round = FirstRound(index, spread_rounds, rng);
  const int r = static_cast<int>(rng.Range(0, 99));
  p.record = r < 5    ? RecordStart::Missing
             : r < 10 ? RecordStart::Empty
             : r < 15 ? RecordStart::Short
             : r < 90 ? RecordStart::Exact
                      : RecordStart::WithTail;
  p.wait = rng.Chance(0.7) ? 0 : static_cast<int32_t>(rng.Range(0, 100));
  if (rng.Chance(0.05)) p.wait = static_cast<int32_t>(-rng.Range(1, 1000));  // not a delay
  p.high = rng.Chance(0.5) ? 0 : static_cast<int32_t>(rng.Range(0, 200000));

  const int64_t typical = std::clamp<int64_t>(static_cast<int64_t>(total_steps / 100), 300, 6000);
  uint64_t length = static_cast<uint64_t>(rng.Range(typical / 10, typical));
  if (rng.Chance(0.05)) length = static_cast<uint64_t>(rng.Range(1, 60));  // quits early
  if (rng.Chance(0.05)) length = static_cast<uint64_t>(rng.Range(3 * typical, 5 * typical));
  // Half the games are played by a hunter that aims at the enemies, so that rounds are
  // cleared and the play goes on through the later rounds and the wrap passes.
  if (rng.Chance(0.5)) {
    p.hunter = true;
    p.planned_steps = length;
    return p;
  }
  const bool quits_midway = rng.Chance(0.1);
  const uint64_t quit_at =
      quits_midway ? static_cast<uint64_t>(rng.Range(1, static_cast<int64_t>(length))) : length + 1;

  std::string& s = p.script;
  uint64_t used = 0;
  // Some games wait on the title before starting.
  if (rng.Chance(0.3)) {
    const uint64_t n = static_cast<uint64_t>(rng.Range(1, 30));
    s += std::to_string(n) + "\n";
    used += n;
  }
  s += "1 ctrl\n";
  ++used;
  while (used < length) {
    uint64_t n = static_cast<uint64_t>(rng.Range(1, 40));
    if (rng.Chance(0.03)) n = static_cast<uint64_t>(rng.Range(100, 600));  // bullets find the ship
    n = std::min(n, length - used);
    std::string keys;
    const int h = static_cast<int>(rng.Range(0, 9));
    if (h < 3)
      keys += " left";
    else if (h < 6)
      keys += " right";
    else if (h == 6)
      keys += " left right";  // only left counts
    const int v = static_cast<int>(rng.Range(0, 9));
    if (v < 3)
      keys += " up";
    else if (v < 6)
      keys += " down";
    else if (v == 6)
      keys += " up down";  // only up counts
    if (rng.Chance(0.45)) keys += " ctrl";
    if (n > 100 && rng.Chance(0.7)) keys.clear();
    if (used < quit_at && used + n >= quit_at) {
      if (quit_at > used + 1) s += std::to_string(quit_at - used - 1) + keys + "\n";
      s += "1 esc\n";
      used = quit_at;
      break;
    }
    s += std::to_string(n) + keys + "\n";
    used += n;
  }
  p.planned_steps = used;
  return p;
}

// ---------------------------------------------------------------- the hashed trace

uint64_t Fnv(uint64_t h, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 0x100000001B3ull;
  }
  return h;
}
constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;

// The trace goes into a stdio stream whose writes only hash: one hash per line.
struct LineHasher {
  std::vector<uint64_t> lines;
  uint64_t current = kFnvStart;
};

ssize_t HashWrite(void* cookie, const char* data, size_t n) {
  auto* h = static_cast<LineHasher*>(cookie);
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    if (data[i] != '\n') continue;
    h->current = Fnv(h->current, data + from, i + 1 - from);
    h->lines.push_back(h->current);
    h->current = kFnvStart;
    from = i + 1;
  }
  h->current = Fnv(h->current, data + from, n - from);
  return static_cast<ssize_t>(n);
}

// ---------------------------------------------------------------- the checks

struct SoakFailure {
  std::string what;
};

struct Stats {
  uint64_t steps = 0, frames = 0, ticks = 0, quits = 0;
  uint64_t rounds_cleared = 0, ships_lost = 0, game_overs = 0, kills = 0, shots = 0;
  uint64_t souls_launched = 0, reflectors_taken = 0, full_lists = 0;
  int max_bullets = 0, max_enemies = 0, max_front = 0, max_sorted = 0;
  std::set<int> stages;  // stages in which frames were played
  std::set<int> passes;  // 0 = rounds 1-50, 1 = 51-90, 2 = 91-130, 3 = beyond

  void Add(const Stats& o) {
    steps += o.steps;
    frames += o.frames;
    ticks += o.ticks;
    quits += o.quits;
    rounds_cleared += o.rounds_cleared;
    ships_lost += o.ships_lost;
    game_overs += o.game_overs;
    kills += o.kills;
    shots += o.shots;
    souls_launched += o.souls_launched;
    reflectors_taken += o.reflectors_taken;
    full_lists += o.full_lists;
    max_bullets = std::max(max_bullets, o.max_bullets);
    max_enemies = std::max(max_enemies, o.max_enemies);
    max_front = std::max(max_front, o.max_front);
    max_sorted = std::max(max_sorted, o.max_sorted);
    stages.insert(o.stages.begin(), o.stages.end());
    passes.insert(o.passes.begin(), o.passes.end());
  }
};

// A headless platform that checks the whole game state at the end of every step and the
// draw lists whenever the playfield is shown.
class CheckingPlatform : public HeadlessPlatform {
 public:
  const Vorx* game_ = nullptr;  // the game it checks

  CheckingPlatform(const KeyScript* script, std::FILE* trace, Stats& stats,
                   std::atomic<uint64_t>& progress)
      : HeadlessPlatform(script, trace, {}), stats_(stats), progress_(progress) {}

  void EndStep(StepKind kind, std::string_view trace_line) override {
    Check(kind);
    if (hunting_) {
      // Every step is written down, also one that asked for no key.
      recorded_.push_back(decided_for_ == step() ? keys_ : 0);
    }
    HeadlessPlatform::EndStep(kind, trace_line);
    progress_.fetch_add(1, std::memory_order_relaxed);
  }

  // The hunter plays `steps` steps, then presses Esc, as a used-up script does.
  void Hunt(uint64_t seed, uint64_t steps) {
    hunting_ = true;
    rng_ = SplitMix{seed};
    hunt_steps_ = steps;
  }
  // The hunter's keys as a key script, one instruction per run of equal keys.
  KeyScript Recorded() const {
    KeyScript script;
    for (uint8_t keys : recorded_) {
      if (!script.instructions.empty() && script.instructions.back().keys == keys) {
        ++script.instructions.back().count;
      } else {
        script.instructions.push_back({1, keys});
      }
    }
    return script;
  }

  bool KeyDown(int16_t virtual_key) override {
    if (!hunting_) return HeadlessPlatform::KeyDown(virtual_key);
    if (decided_for_ != step()) {
      keys_ = step() > hunt_steps_ ? static_cast<uint8_t>(kKeyEsc) : Decide();
      decided_for_ = step();
    }
    return (keys_ & KeyBitOf(virtual_key)) != 0;
  }

  void PresentDisplay(const Surface& display, const PlayfieldChanges& changed) override {
    CheckLists();
    HeadlessPlatform::PresentDisplay(display, changed);
  }

 private:
  // Aims: picks the nearest active enemy, goes to the place from which a shot would burst
  // where that enemy will be when the shot arrives, turns towards it and fires. Now and
  // then it plays at random for a while instead (and so finds souls and reflectors).
  uint8_t Decide() {
    const Vorx& g = *game_;
    if (g.GameStarted != 1) return step() % 2 ? kKeyCtrl : 0;
    if (wander_ > 0) {
      --wander_;
      return wander_keys_;
    }
    if (rng_.Chance(0.01)) {
      wander_ = static_cast<int>(rng_.Range(5, 60));
      wander_keys_ = static_cast<uint8_t>(rng_.Range(0, 31));
      return wander_keys_;
    }
    static constexpr int kFace[8][3] = {{kKeyUp, 0, -1},   {kKeyUp | kKeyRight, 1, -1},
                                        {kKeyRight, 1, 0}, {kKeyRight | kKeyDown, 1, 1},
                                        {kKeyDown, 0, 1},  {kKeyDown | kKeyLeft, -1, 1},
                                        {kKeyLeft, -1, 0}, {kKeyLeft | kKeyUp, -1, -1}};
    int best_dx = 0, best_dy = 0, best_face = -1;
    int64_t best = INT64_MAX;
    for (int i = 1; i <= 20; ++i) {
      const ObjectRecord& e = g.Objects[i];
      if (e.Present != 1 || e.State != 0) continue;
      // Where the enemy's middle will be after the shot's 32 frames.
      const int tx = e.X + 32 + e.VX, ty = e.Y + 32 + e.VY;
      for (int f = 0; f < 8; ++f) {
        const int sx = tx - 16 - 128 * kFace[f][1], sy = ty - 16 - 128 * kFace[f][2];
        if (sx < 0 || sx > 544 || sy < 0 || sy > 416) continue;
        const int dx = sx - g.ShipX, dy = sy - g.ShipY;
        const int64_t d = int64_t{dx} * dx + int64_t{dy} * dy;
        if (d < best) {
          best = d;
          best_dx = dx;
          best_dy = dy;
          best_face = f;
        }
      }
    }
    if (best_face < 0) return 0;
    uint8_t keys = 0;
    if (best_dx < -2) keys |= kKeyLeft;
    if (best_dx > 2) keys |= kKeyRight;
    if (best_dy < -2) keys |= kKeyUp;
    if (best_dy > 2) keys |= kKeyDown;
    if (keys != 0) return keys;
    if (g.FaceDX != kFace[best_face][1] || g.FaceDY != kFace[best_face][2]) {
      return static_cast<uint8_t>(kFace[best_face][0]);  // one step to turn
    }
    if (g.ShotState == 0 && g.FireLatch == 0) return kKeyCtrl;
    return 0;  // Ctrl up, so that the next shot can go
  }

  template <typename... A>
  [[noreturn]] void Fail(const char* format, A... args) {
    char buf[512];
    if constexpr (sizeof...(args) == 0) {
      std::snprintf(buf, sizeof buf, "%s", format);
    } else {
      std::snprintf(buf, sizeof buf, format, args...);
    }
    throw SoakFailure{"step " + std::to_string(step()) + ": " + buf};
  }
  // A field of the game state, or of slot `slot` of one of its arrays.
  void Within(const char* name, int64_t v, int64_t lo, int64_t hi, int slot = -1) {
    if (v >= lo && v <= hi) [[likely]]
      return;
    if (slot < 0) Fail("%s = %" PRId64 " outside %" PRId64 "..%" PRId64, name, v, lo, hi);
    Fail("%s of slot %d = %" PRId64 " outside %" PRId64 "..%" PRId64, name, slot, v, lo, hi);
  }
  double Number(ControlId id) {
    double v = 0;
    if (!ParseNumber(game_->TextOf(id).view(), v)) {
      Fail("the text of %s is not a number: \"%s\"", Design(id).name, game_->TextOf(id).c_str());
    }
    return v;
  }

  void CheckLists() {
    const Vorx& g = *game_;
    struct List {
      const char* name;
      int count, stride;
    };
    const List lists[] = {{"BackList", g.BackList[0], 3},
                          {"SortedList", g.SortedList[0], 4},
                          {"FrontList", g.FrontList[0], 3}};
    for (const List& l : lists) {
      Within(l.name, l.count, 0, 255);
      if (l.count == 255) ++stats_.full_lists;
    }
    for (int k = 0; k < g.BackList[0]; ++k) Within("BackList sprite", g.BackList[3 * k + 1], 0, 24);
    for (int k = 0; k < g.FrontList[0]; ++k) {
      Within("FrontList sprite", g.FrontList[3 * k + 1], 0, 24);
    }
    for (int k = 0; k < g.SortedList[0]; ++k) {
      Within("SortedList sprite", g.SortedList[4 * k + 1], 0, 24);
      if (k > 0 && g.SortedList[4 * k + 4] < g.SortedList[4 * k]) Fail("SortedList out of order");
    }
    stats_.max_front = std::max<int>(stats_.max_front, g.FrontList[0]);
    stats_.max_sorted = std::max<int>(stats_.max_sorted, g.SortedList[0]);
  }

  void Check(StepKind kind) {
    const Vorx& g = *game_;
    ++stats_.steps;
    if (kind == StepKind::Frame) ++stats_.frames;
    if (kind == StepKind::Tick) ++stats_.ticks;
    if (kind == StepKind::Quit) ++stats_.quits;
    if (kind == StepKind::Frame) played_ = true;

    Within("rnd", RandomState(), 0, (1 << 24) - 1);
    Within("TitlePending", g.TitlePending, 0, 1);
    Within("GameStarted", g.GameStarted, 0, 1);
    Within("RestartCount", g.RestartCount, 0, 200);
    Within("PumpCount", g.PumpCount, 0, 10);
    Within("ShipX", g.ShipX, 0, 544);
    Within("ShipY", g.ShipY, 0, 416);
    if (played_) {
      static constexpr int16_t kFacings[][3] = {{8, 0, 1},    {9, 0, -1},  {10, 1, 0},  {11, -1, 0},
                                                {13, -1, -1}, {14, -1, 1}, {15, 1, -1}, {16, 1, 1}};
      bool facing_ok = false;
      for (const auto& f : kFacings) {
        facing_ok = facing_ok || (g.ShipDir == f[0] && g.FaceDX == f[1] && g.FaceDY == f[2]);
      }
      if (!facing_ok) Fail("facing %d with step (%d, %d)", g.ShipDir, g.FaceDX, g.FaceDY);
    }
    // 11 only inside a frame: the explosion holds its last image at 10.
    Within("ShipHit", g.ShipHit, 0, 10);
    Within("KeyLeft", g.KeyLeft, 0, 1);
    Within("KeyUp", g.KeyUp, 0, 1);
    Within("KeyRight", g.KeyRight, 0, 1);
    Within("KeyDown", g.KeyDown, 0, 1);
    Within("KeyFire", g.KeyFire, 0, 1);
    if (g.KeyLeft + g.KeyRight > 1 || g.KeyUp + g.KeyDown > 1) Fail("opposite keys both set");
    // A burst lasts only until step 13 of its frame.
    Within("ShotState", g.ShotState, 0, 1);
    Within("FireLatch", g.FireLatch, 0, 1);
    Within("ShotDX", g.ShotDX, -1, 1);
    Within("ShotDY", g.ShotDY, -1, 1);
    if (g.ShotState == 1) {
      if (g.FireLatch != 1) Fail("a shot in flight without the fire latch");
      if (g.ShotDX == 0 && g.ShotDY == 0) Fail("a shot in flight without a direction");
      // The shot is k steps of 4 pixels short of its target, k from 1 to 31.
      const int dx = g.TargetX - g.ShotX, dy = g.TargetY - g.ShotY;
      const int k = g.ShotDX != 0 ? dx / (4 * g.ShotDX) : dy / (4 * g.ShotDY);
      if (k < 1 || k > 31 || dx != 4 * k * g.ShotDX || dy != 4 * k * g.ShotDY) {
        Fail("shot at (%d, %d) not on its way to (%d, %d)", g.ShotX, g.ShotY, g.TargetX, g.TargetY);
      }
    }
    Within("EnemiesLeft", g.EnemiesLeft, 0, 1);
    Within("EndTimer", g.EndTimer, 0, 300);
    if (kind == StepKind::Frame && g.ShipHit == 0) Within("EndTimer in play", g.EndTimer, 0, 60);
    Within("ChainValue", g.ChainValue, 0, INT32_MAX);
    Within("ChainTotal", g.ChainTotal, g.ChainValue, INT32_MAX);
    Within("ExtendCount", g.ExtendCount, 0, 100000);

    // The texts that hold numbers.
    const double score = Number(ControlId::Score);
    const double high = Number(ControlId::HighSc);
    const double ships = Number(ControlId::Mshp);
    const double round = Number(ControlId::ROUND);
    Number(ControlId::wait);
    if (score < 0 || std::floor(score) != score)
      Fail("Score %s", g.TextOf(ControlId::Score).c_str());
    if (score < last_score_ && score != 0) Fail("Score fell from %.0f to %.0f", last_score_, score);
    if (high < last_high_) Fail("HighSc fell from %.0f to %.0f", last_high_, high);
    Within("Mshp", static_cast<int64_t>(ships), -200, 100000);
    Within("ROUND", static_cast<int64_t>(round), 1, 32767);
    if (kind == StepKind::Frame) {
      const StageChoice c = ChooseStage(static_cast<int16_t>(round));
      stats_.stages.insert(c.stage);
      stats_.passes.insert(round <= 50 ? 0 : round <= 90 ? 1 : round <= 130 ? 2 : 3);
      if (round > last_round_ && last_round_ > 0) ++stats_.rounds_cleared;
      last_round_ = round;
    }
    if (score > last_score_) ++stats_.kills;
    if (high > last_high_) ++stats_.game_overs;
    last_score_ = score;
    last_high_ = high;
    if (g.ShipHit == 1) ++stats_.ships_lost;
    if (g.ShotState == 1 && g.ShotX == g.ShipX + 4 * g.ShotDX &&
        g.ShotY == g.ShipY + 4 * g.ShotDY && g.ShipHit == 0) {
      ++stats_.shots;
    }

    // The draw lists are empty between frames.
    if (g.BackList[0] != 0 || g.SortedList[0] != 0 || g.FrontList[0] != 0) {
      Fail("draw lists not empty at the end of a step (%d, %d, %d)", g.BackList[0], g.SortedList[0],
           g.FrontList[0]);
    }

    // Enemies. A quit in a round's first frame comes after its set-up and before any enemy
    // pass, so the stage list's own places show there.
    int enemies = 0;
    for (int i = 1; i <= 20; ++i) {
      const ObjectRecord& e = g.Objects[i];
      if (kind != StepKind::Quit) {
        Within("enemy SubX", e.SubX, -32, 32, i);
        Within("enemy SubY", e.SubY, -32, 32, i);
      }
      if (e.Present != 1) continue;
      ++enemies;
      if (kind != StepKind::Quit) {
        Within("enemy X", e.X, 0, 512, i);
        Within("enemy Y", e.Y, 0, 384, i);
      }
      Within("enemy VX", e.VX, -velocity_bound_, velocity_bound_, i);
      Within("enemy VY", e.VY, -velocity_bound_, velocity_bound_, i);
      const bool state_ok = e.State <= 4 || e.State == 10;
      const bool kind_ok =
          e.Kind == 1 || e.Kind == 2 || e.Kind == 3 || e.Kind == 24 || e.Kind == 10;
      if (!state_ok || !kind_ok || (e.State == 10) != (e.Kind == 10)) {
        Fail("enemy slot %d: State %d, Kind %d", i, e.State, e.Kind);
      }
      Within("enemy Tick", e.Tick, 0, 3, i);
    }
    stats_.max_enemies = std::max(stats_.max_enemies, enemies);

    // The soul and the reflector.
    const ObjectRecord& soul = g.Objects[50];
    if (soul.Present == 1) {
      Within("soul X", soul.X, -32, 544);
      Within("soul Y", soul.Y, -32, 450);
      Within("soul State", soul.State, 0, 1);
      Within("soul VX", soul.VX, -1, 1);
      Within("soul VY", soul.VY, -1, 1);
      if (soul.State == 1 && !soul_flying_) ++stats_.souls_launched;
    }
    soul_flying_ = soul.Present == 1 && soul.State == 1;
    const ObjectRecord& reflector = g.Objects[51];
    if (reflector.Present == 1) {
      Within("reflector X", reflector.X, 32, 543);
      Within("reflector Y", reflector.Y, 32, 415);
    } else if (reflector_present_) {
      ++stats_.reflectors_taken;
    }
    reflector_present_ = reflector.Present == 1;
    // The slots the game never uses stay as they were made.
    for (int i = 0; i <= 55; i = (i == 0 ? 21 : i == 49 ? 52 : i + 1)) {
      const ObjectRecord& o = g.Objects[i];
      if (o.State || o.Tick || o.Present || o.Kind || o.FireOdds || o.Slowness || o.X || o.Y ||
          o.SubX || o.SubY || o.VX || o.VY) {
        Fail("unused Objects[%d] was written", i);
      }
    }

    // Bullets.
    int bullets = 0;
    for (int j = 0; j <= 100; ++j) {
      const BulletRecord& b = g.Bullets[j];
      if (j == 0 || j > 70) {
        if (b.Active || b.Slowness || b.X || b.Y || b.SubX || b.SubY || b.VX || b.VY) {
          Fail("unused Bullets[%d] was written", j);
        }
        continue;
      }
      Within("bullet Active", b.Active, 0, 1);
      if (b.Active != 1) continue;
      ++bullets;
      if (b.Slowness < 1) Fail("bullet slot %d: Slowness 0", j);
      Within("bullet X", b.X, 0, 560, j);
      Within("bullet Y", b.Y, 0, 432, j);
      const int t = 2 * b.Slowness;
      Within("bullet SubX", b.SubX, -t, t, j);
      Within("bullet SubY", b.SubY, -t, t, j);
    }
    stats_.max_bullets = std::max(stats_.max_bullets, bullets);
  }

 public:
  // The largest enemy speed the stage lists hold (steering stays within 64).
  void LearnStages() {
    const Vorx& g = *game_;
    velocity_bound_ = 64;
    for (int at = 0; at + 6 <= 7500; at += 7) {
      velocity_bound_ = std::max<int>(velocity_bound_, std::abs(g.StageTable[at + 5]));
      velocity_bound_ = std::max<int>(velocity_bound_, std::abs(g.StageTable[at + 6]));
    }
  }

 private:
  Stats& stats_;
  std::atomic<uint64_t>& progress_;
  bool played_ = false;
  bool soul_flying_ = false;
  bool reflector_present_ = false;
  double last_score_ = 0, last_high_ = 0, last_round_ = 0;
  int velocity_bound_ = 32767;

  bool hunting_ = false;
  SplitMix rng_{0};
  uint64_t hunt_steps_ = 0;
  uint64_t decided_for_ = 0;
  uint8_t keys_ = 0;
  int wander_ = 0;
  uint8_t wander_keys_ = 0;
  std::vector<uint8_t> recorded_;
};

// ---------------------------------------------------------------- running a game

struct RunResult {
  std::vector<uint64_t> lines;  // one hash per trace line
  std::string record;           // the record file after the run
  std::string failure;          // empty: the game ended cleanly
  KeyScript played;             // a hunter's keys
};

uint64_t HunterSeed(const GamePlan& plan) {
  return plan.index * 0xD1B54A32D192ED03ull + 77;
}

std::string ReadFile(const fs::path& p) {
  std::string bytes, error;
  ReadWholeFile(p.string(), size_t{1} << 20, bytes, error);  // a record file: 8 bytes or so
  return bytes;
}

// Plays the game once: from the key script, or (hunt) by the hunter.
RunResult RunOnce(const GamePlan& plan, const KeyScript& script, bool hunt, const fs::path& folder,
                  Stats& stats, std::atomic<uint64_t>& progress) {
  RunResult result;
  const fs::path record = folder / "vorx.dat";
  std::error_code ec;
  fs::remove(record, ec);
  if (plan.record != RecordStart::Missing) {
    const std::string bytes = RecordBytesOf(plan);
    std::ofstream(record, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  LineHasher hasher;
  hasher.lines.reserve(plan.planned_steps + 8);
  cookie_io_functions_t io{};
  io.write = HashWrite;
  std::FILE* trace = fopencookie(&hasher, "w", io);
  std::string text_after;
  {
    CheckingPlatform platform(&script, trace, stats, progress);
    if (hunt) platform.Hunt(HunterSeed(plan), plan.planned_steps);
    platform.SetFolder(folder.string());
    Vorx game(platform);
    platform.game_ = &game;
    game.SetFirstRound(plan.first_round);
    try {
      game.Form_Load();
      platform.ShowWindow(game.Controls());
      platform.LearnStages();
      for (;;) {
        platform.WaitTick();
        game.Timer1_Timer();
      }
    } catch (const ProgramEnd& end) {
      if (end.status != 0) result.failure = "ended with status " + std::to_string(end.status);
    } catch (const RuntimeFault& fault) {
      result.failure =
          "step " + std::to_string(platform.step()) + ": run-time error: " + fault.what();
    } catch (const SoakFailure& failure) {
      result.failure = failure.what;
    } catch (const std::exception& e) {
      result.failure = "step " + std::to_string(platform.step()) + ": exception: " + e.what();
    }
    if (result.failure.empty()) {
      // The record holds what the boxes held when the program ended; a tail stays.
      double wait = 0, high = 0;
      ParseNumber(game.TextOf(ControlId::wait).view(), wait);
      ParseNumber(game.TextOf(ControlId::HighSc).view(), high);
      GamePlan expected = plan;
      expected.record =
          plan.record == RecordStart::WithTail ? RecordStart::WithTail : RecordStart::Exact;
      expected.wait = static_cast<int32_t>(RoundHalfEven(wait));
      expected.high = static_cast<int32_t>(RoundHalfEven(high));
      const std::string want = RecordBytesOf(expected);
      result.record = ReadFile(record);
      if (result.record != want) result.failure = "the record file does not hold the last record";
    }
    if (hunt) result.played = platform.Recorded();
  }
  std::fclose(trace);
  result.lines = std::move(hasher.lines);
  return result;
}

struct GameOutcome {
  uint64_t steps = 0;
  uint64_t digest = 0;
  std::string failure;
};

GameOutcome PlayGame(const GamePlan& plan, const fs::path& folder, Stats& stats,
                     std::atomic<uint64_t>& progress) {
  GameOutcome out;
  KeyScript script;
  std::string error;
  if (!ParseKeyScript(plan.script, script, error)) {
    out.failure = "the generated key script does not parse: " + error;
    return out;
  }
  // A hunter's game is played again from the keys it pressed, as a script.
  Stats first_stats;
  const RunResult first = RunOnce(plan, script, plan.hunter, folder, first_stats, progress);
  if (plan.hunter) script = first.played;
  stats.Add(first_stats);
  out.steps = first.lines.size();
  out.digest = Fnv(kFnvStart, reinterpret_cast<const char*>(first.lines.data()),
                   first.lines.size() * sizeof(uint64_t));
  if (!first.failure.empty()) {
    out.failure = first.failure;
    return out;
  }
  Stats second_stats;
  const RunResult second = RunOnce(plan, script, false, folder, second_stats, progress);
  if (!second.failure.empty()) {
    out.failure = "second run: " + second.failure;
    return out;
  }
  if (second.lines != first.lines) {
    size_t at = 0;
    while (at < first.lines.size() && at < second.lines.size() &&
           first.lines[at] == second.lines[at]) {
      ++at;
    }
    out.failure = "the second run's trace differs from step " + std::to_string(at + 1) + " on (" +
                  std::to_string(first.lines.size()) + " and " +
                  std::to_string(second.lines.size()) + " lines)";
  } else if (second.record != first.record) {
    out.failure = "the second run left another record";
  }
  return out;
}

// ---------------------------------------------------------------- the command line

struct Settings {
  uint64_t steps = 1000000;
  uint64_t seed = 1;
  unsigned jobs = 0;
  bool spread_rounds = false;
  std::string pictures;
  int64_t game = -1;
  std::string dump_script;
};

bool ParseArgs(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](uint64_t& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtoull(argv[++i], &end, 10);
      return end && *end == '\0';
    };
    uint64_t n = 0;
    if (a == "--steps" && number(n)) {
      s.steps = n;
    } else if (a == "--seed" && number(n)) {
      s.seed = n;
    } else if (a == "--jobs" && number(n) && n >= 1 && n <= 1024) {
      s.jobs = static_cast<unsigned>(n);
    } else if (a == "--game" && number(n)) {
      s.game = static_cast<int64_t>(n);
    } else if (a == "--round") {
      s.spread_rounds = true;
    } else if (a == "--pictures" && i + 1 < argc) {
      s.pictures = argv[++i];
    } else if (a == "--dump-script" && i + 1 < argc) {
      s.dump_script = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: zanthor_soak [--steps N] [--seed S] [--jobs J] [--round] [--pictures DIR]\n"
          "       zanthor_soak --steps N --seed S --game I [--round] --dump-script FILE\n");
      return false;
    }
  }
  return true;
}

fs::path MakeFolder(const fs::path& base, const std::string& pictures, unsigned job) {
  const fs::path dir = base / ("job" + std::to_string(job));
  fs::create_directories(dir);
  for (const char* f : {"vorx.bmp", "vorxm.bmp", "back.bmp", "black.bmp"}) {
    fs::copy_file(fs::path(pictures) / f, dir / f, fs::copy_options::overwrite_existing);
  }
  return dir;
}

int DumpScript(const Settings& s) {
  const GamePlan plan = MakePlan(s.seed, static_cast<uint64_t>(s.game), s.spread_rounds, s.steps);
  std::string text = plan.script;
  if (plan.hunter) {
    // The hunter's keys are known once it has played.
    const fs::path folder = MakeFolder(
        fs::temp_directory_path() / ("zanthor-soak-" + std::to_string(::getpid())), s.pictures, 0);
    Stats stats;
    std::atomic<uint64_t> progress{0};
    const RunResult run = RunOnce(plan, KeyScript{}, true, folder, stats, progress);
    fs::remove_all(folder.parent_path());
    if (!run.failure.empty()) std::printf("the game fails: %s\n", run.failure.c_str());
    text.clear();
    for (const KeyInstruction& i : run.played.instructions)
      text += KeyScriptLine(i.count, i.keys) + "\n";
  }
  std::ofstream(s.dump_script) << text;
  const std::string bytes = RecordBytesOf(plan);
  std::printf("game %" PRId64 " of seed %" PRIu64 ": first round %d, %" PRIu64 " steps\n", s.game,
              s.seed, plan.first_round, plan.planned_steps);
  if (plan.record == RecordStart::Missing) {
    std::printf("record: none (remove vorx.dat)\n");
  } else {
    std::printf("record: %zu bytes:", bytes.size());
    for (char c : bytes) std::printf(" %02x", static_cast<unsigned char>(c));
    std::printf("\n");
  }
  std::printf("replay: zanthor --headless --folder DIR --round %d --input %s --trace trace.jsonl\n",
              plan.first_round, s.dump_script.c_str());
  return 0;
}

int Main(int argc, char** argv) {
  Settings s;
  if (!ParseArgs(argc, argv, s)) return 2;
  if (s.pictures.empty()) s.pictures = ExecutableFolder();
  if (s.game >= 0) {
    if (s.dump_script.empty()) {
      std::fprintf(stderr, "zanthor_soak: --game needs --dump-script FILE\n");
      return 2;
    }
    return DumpScript(s);
  }
  if (s.jobs == 0) s.jobs = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));

  const fs::path base = fs::temp_directory_path() / ("zanthor-soak-" + std::to_string(::getpid()));
  // The scratch folders go with the soak, however it ends (a hung game ends it below).
  struct RemovedAtEnd {
    const fs::path& path;
    ~RemovedAtEnd() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } removed_at_end{base};
  fs::create_directories(base / "data");
  // A record that cannot stay in the folder would go here, never into the user's home.
  setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  std::vector<fs::path> folders;
  try {
    for (unsigned j = 0; j < s.jobs; ++j) folders.push_back(MakeFolder(base, s.pictures, j));
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "zanthor_soak: %s\n", e.what());
    return 2;
  }

  std::printf("zanthor_soak: seed %" PRIu64 ", %" PRIu64 " steps, %u jobs%s\n", s.seed, s.steps,
              s.jobs, s.spread_rounds ? ", first rounds over every stage and pass" : "");
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();

  std::vector<GameOutcome> outcomes;
  Stats total;
  std::mutex mutex;
  std::vector<std::atomic<uint64_t>> progress(s.jobs);
  std::vector<std::atomic<int64_t>> playing(s.jobs);
  std::atomic<bool> done{false};

  // A step that never ends (an endless loop in the game) must not hang the soak.
  std::thread watchdog([&] {
    std::vector<uint64_t> seen(s.jobs, 0);
    std::vector<int> still(s.jobs, 0);
    while (!done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      for (unsigned j = 0; j < s.jobs; ++j) {
        const uint64_t now = progress[j].load();
        still[j] = (now == seen[j] && playing[j].load() >= 0) ? still[j] + 1 : 0;
        seen[j] = now;
        if (still[j] >= 240) {
          std::fprintf(stderr, "zanthor_soak: FAIL game %" PRId64 ": no step ended for 60 s\n",
                       playing[j].load());
          std::error_code ec;
          fs::remove_all(base, ec);
          std::_Exit(1);
        }
      }
    }
  });

  uint64_t next_index = 0;
  uint64_t steps_done = 0;
  while (steps_done < s.steps) {
    // Plan the next batch of games for the steps still to go; a game that quits early
    // leaves steps for the next batch.
    std::vector<GamePlan> batch;
    uint64_t planned = 0;
    while (planned < s.steps - steps_done) {
      batch.push_back(MakePlan(s.seed, next_index++, s.spread_rounds, s.steps));
      planned += batch.back().planned_steps;
    }
    std::vector<GameOutcome> results(batch.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < s.jobs; ++j) {
      workers.emplace_back([&, j] {
        Stats mine;
        for (size_t k; (k = next.fetch_add(1)) < batch.size();) {
          playing[j].store(static_cast<int64_t>(batch[k].index));
          results[k] = PlayGame(batch[k], folders[j], mine, progress[j]);
        }
        playing[j].store(-1);
        std::lock_guard<std::mutex> lock(mutex);
        total.Add(mine);
      });
    }
    for (std::thread& w : workers) w.join();
    for (size_t k = 0; k < batch.size(); ++k) {
      steps_done += results[k].steps;
      if (!results[k].failure.empty()) {
        std::printf("FAIL game %" PRIu64 " (first round %d): %s\n", batch[k].index,
                    batch[k].first_round, results[k].failure.c_str());
        std::printf("  its script: zanthor_soak --steps %" PRIu64 " --seed %" PRIu64
                    " --game %" PRIu64 "%s --dump-script game.txt\n",
                    s.steps, s.seed, batch[k].index, s.spread_rounds ? " --round" : "");
      }
      outcomes.push_back(std::move(results[k]));
    }
  }
  done.store(true);
  watchdog.join();

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  uint64_t digest = kFnvStart;
  size_t failures = 0;
  for (const GameOutcome& o : outcomes) {
    digest = Fnv(digest, reinterpret_cast<const char*>(&o.digest), sizeof o.digest);
    if (!o.failure.empty()) ++failures;
  }
  std::printf("games %zu, steps %" PRIu64 " (each played twice: %" PRIu64
              " steps run), %.1f s, %.0f steps/s\n",
              outcomes.size(), steps_done, 2 * steps_done, seconds,
              seconds > 0 ? 2.0 * static_cast<double>(steps_done) / seconds : 0.0);
  std::printf("frames %" PRIu64 ", ticks %" PRIu64 ", quits %" PRIu64 "\n", total.frames,
              total.ticks, total.quits);
  std::printf("rounds cleared %" PRIu64 ", ships lost %" PRIu64 ", high scores raised %" PRIu64
              ", score rises %" PRIu64 ", shots %" PRIu64 ", souls launched %" PRIu64
              ", reflectors taken %" PRIu64 "\n",
              total.rounds_cleared, total.ships_lost, total.game_overs, total.kills, total.shots,
              total.souls_launched, total.reflectors_taken);
  std::printf(
      "most at once: enemies %d, bullets %d, sorted entries %d, front entries %d; full "
      "lists %" PRIu64 "\n",
      total.max_enemies, total.max_bullets, total.max_sorted, total.max_front, total.full_lists);
  std::printf("stages played %zu of 50, wrap passes %zu of 4\n", total.stages.size(),
              total.passes.size());
  std::printf("trace digest %016" PRIx64 "\n", digest);
  std::printf("%zu passed, %zu failed\n", outcomes.size() - failures, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zanthor::soak

int main(int argc, char** argv) {
  return zanthor::soak::Main(argc, argv);
}
