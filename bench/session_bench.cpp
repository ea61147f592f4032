// Start-up to the first title tick, whole sessions of a long key script, and the peak
// memory of the program playing one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/app.h"
#include "bench_support.h"
#include "platform/keys/key_script.h"

extern char** environ;

namespace zanthor::bench {
namespace {

namespace fs = std::filesystem;

// A long session of play from the title: runs of random arrows and Ctrl, now and then a
// long wait that lets the bullets find the ship, so there are losses, game overs and new
// games. The same script every time.
std::string LongScript(uint64_t steps) {
  uint64_t x = 12345;
  auto next = [&x](uint64_t n) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return (x >> 33) % n;
  };
  static const char* const kKeys[] = {"left",       "right",     "up",       "down", "left up",
                                      "right down", "left down", "right up", ""};
  std::string s = "1 ctrl\n";
  uint64_t used = 1;
  while (used < steps) {
    uint64_t n = 1 + next(40);
    if (next(30) == 0) n = 200 + next(300);
    n = std::min(n, steps - used);
    s += std::to_string(n) + " " + kKeys[next(9)] + (next(2) ? " ctrl" : "") + "\n";
    if (next(5) == 0) s += "1 ctrl\n", ++used;  // starts the next game after a game over
    used += n;
  }
  return s;
}

// In-process: the window's load and the first timer tick, which shows the title.
void BM_StartUpToFirstTitleTick(benchmark::State& state) {
  KeyScript script;
  std::string error;
  ParseKeyScript("5\n", script, error);
  Timed(state, [&] {
    HeadlessPlatform platform(&script, nullptr, {});
    platform.SetFolder(GameFolder().string());
    Vorx game(platform);
    game.Form_Load();
    game.Timer1_Timer();
    benchmark::DoNotOptimize(game.TitlePending);
  });
}
BENCHMARK(BM_StartUpToFirstTitleTick)->Unit(benchmark::kMillisecond);

// Runs the built program headless; returns its wall time in seconds and its peak memory.
double RunProgram(const std::string& script_file, const std::string& trace, long& max_rss_kib) {
  const std::string exe = std::string(ZANTHOR_BUILD_DIR) + "/zanthor";
  const std::string folder = GameFolder().string();
  const char* argv[] = {exe.c_str(),         "--headless", "--folder",    folder.c_str(), "--input",
                        script_file.c_str(), "--trace",    trace.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  max_rss_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = (GameFolder() / name).string();
  std::ofstream(path) << text;
  return path;
}

// The whole program: exec, dynamic linking, start-up, the first title tick, and the quit
// that the used-up (empty) script asks for.
void BM_ProgramStartUp(benchmark::State& state) {
  const std::string script = WriteScript("empty.txt", "");
  long rss = 0;
  double total = 0;
  for (auto _ : state) {
    const double s = RunProgram(script, "/dev/null", rss);
    if (s < 0) {
      state.SkipWithError("zanthor --headless failed");
      return;
    }
    total += s;
  }
  const double each = total / static_cast<double>(state.iterations());
  state.counters["ms"] = each * 1000;
  state.counters["frames"] = each * 60.0;
  state.counters["peak_MB"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_ProgramStartUp)->Unit(benchmark::kMillisecond)->Iterations(20);

// Headless steps per second over a long script, in-process, with the trace written.
void BM_LongSession(benchmark::State& state) {
  const uint64_t steps = static_cast<uint64_t>(state.range(0));
  KeyScript script;
  std::string error;
  ParseKeyScript(LongScript(steps), script, error);
  uint64_t played = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::FILE* trace = std::fopen("/dev/null", "wb");
    HeadlessPlatform platform(&script, trace, {});
    platform.SetFolder(GameFolder().string());
    Options options;
    RunGame(platform, options);
    played += platform.step() - 1;
    std::fclose(trace);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double each_step = seconds / static_cast<double>(played);
  state.counters["steps_per_s"] = 1.0 / each_step;
  state.counters["frames"] = each_step * 60.0;
  state.counters["copies"] = each_step / WindowCopySeconds();
}
BENCHMARK(BM_LongSession)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program playing the long script with its trace: wall time and peak memory.
void BM_ProgramLongSession(benchmark::State& state) {
  const uint64_t steps = static_cast<uint64_t>(state.range(0));
  const std::string script = WriteScript("long.txt", LongScript(steps));
  long rss = 0;
  double total = 0;
  for (auto _ : state) {
    const double s = RunProgram(script, (GameFolder() / "trace.jsonl").string(), rss);
    if (s < 0) {
      state.SkipWithError("zanthor --headless failed");
      return;
    }
    total += s;
  }
  state.counters["steps_per_s"] =
      static_cast<double>(steps) * static_cast<double>(state.iterations()) / total;
  state.counters["peak_MB"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_ProgramLongSession)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace zanthor::bench
