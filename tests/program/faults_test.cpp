// The program under faults of its machine, run as the player runs it (the built
// `zanthor --headless`): a record file that cannot be written, is a folder, disappears
// mid-game or is cut off by a kill; a folder that cannot be written; missing pictures,
// sounds and music. No record is ever lost or torn, and nothing crashes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "game_support.h"

extern char** environ;

namespace zanthor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kPictures[] = {"vorx.bmp", "vorxm.bmp", "back.bmp", "black.bmp"};
const char* const kSoundsAndMusic[] = {"Extend.wav", "bomb.wav", "shot.wav", "soul.wav", "bgm.mid"};

using test::ReadBytes;

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Record(int32_t wait, int32_t high) {
  std::string b(8, '\0');
  for (int i = 0; i < 4; ++i) {
    b[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(wait) >> (8 * i)) & 255);
    b[static_cast<size_t>(4 + i)] =
        static_cast<char>((static_cast<uint32_t>(high) >> (8 * i)) & 255);
  }
  return b;
}

// A session of play from the title: runs of arrows and Ctrl, and long waits in which the
// bullets find the ship, so that ships are lost, games end and the high score rises.
std::string SessionScript(uint64_t steps) {
  std::mt19937_64 rng(20261218);
  static const char* const kKeys[] = {"left",       "right",     "up",       "down", "left up",
                                      "right down", "left down", "right up", ""};
  std::string s = "1 ctrl\n";
  uint64_t used = 1;
  while (used < steps) {
    uint64_t n = 1 + rng() % 40;
    if (rng() % 25 == 0) n = 150 + rng() % 300;
    n = std::min(n, steps - used);
    s += std::to_string(n) + " " + kKeys[rng() % 9] + (rng() % 2 ? " ctrl" : "") + "\n";
    used += n;
    if (rng() % 6 == 0 && used < steps) {
      s += "1 ctrl\n";  // a new game after a game over
      ++used;
    }
  }
  return s;
}

// ------------------------------------------------------------------ running the program

struct Exit {
  bool exited = false;
  int status = -1;
  int signal = 0;
  std::string err;  // what it wrote to standard error
};

struct Child {
  pid_t pid = -1;
  fs::path err;
};

// Starts the program (or any command) with XDG_DATA_HOME set (unset when empty), and the
// variables of `env`
// ("NAME=VALUE" sets one, "NAME" takes it away). With `deny_writes`, a child of root gives
// up the capabilities that override file permissions, so that read-only files and folders
// are read-only to it as well.
Child Start(const std::vector<std::string>& args, const fs::path& xdg, bool deny_writes,
            const fs::path& err_file, const std::vector<std::string>& env = {}) {
  std::vector<std::string> env_strings;
  auto named = [](const char* entry, const std::string& name) {
    return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
  };
  for (char** e = environ; *e; ++e) {
    bool keep = !named(*e, "XDG_DATA_HOME");
    for (const std::string& change : env) keep &= !named(*e, change.substr(0, change.find('=')));
    if (keep) env_strings.emplace_back(*e);
  }
  if (!xdg.empty()) env_strings.push_back("XDG_DATA_HOME=" + xdg.string());
  for (const std::string& change : env) {
    if (change.find('=') != std::string::npos) env_strings.push_back(change);
  }
  std::vector<char*> envp, argv;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings = args;
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string err = err_file.string();

  Child child;
  child.err = err_file;
  child.pid = fork();
  if (child.pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || error < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(error, 2);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (deny_writes && geteuid() == 0) {
      // Dropped from the bounding set, they are not regained by the exec.
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) _exit(124);
      }
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

Exit Finish(const Child& child, std::chrono::seconds timeout = std::chrono::seconds(120)) {
  Exit e;
  int status = 0;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) break;
    if (Clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      ADD_FAILURE() << "the program did not end within " << timeout.count() << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  e.exited = WIFEXITED(status);
  e.status = e.exited ? WEXITSTATUS(status) : -1;
  e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  e.err = ReadBytes(child.err);
  return e;
}

// One place for one run: the program's folder with the pictures, sounds and music, a
// user data folder beside it, and the files of the run.
struct Place {
  explicit Place(const std::string& name) : folder(test::MakeGameFolder(name)) {
    fs::create_directories(game);
    fs::create_directories(xdg);
    for (const char* f : kPictures) fs::rename(base / f, game / f);
    for (const char* f : kSoundsAndMusic) fs::copy_file(fs::path(ZANTHOR_BUILD_DIR) / f, game / f);
  }
  fs::path script(const std::string& text) const {
    WriteBytes(base / "script.txt", text);
    return base / "script.txt";
  }
  std::vector<std::string> Args(const fs::path& script_file) const {
    return {std::string(ZANTHOR_BUILD_DIR) + "/zanthor",
            "--headless",
            "--folder",
            game.string(),
            "--input",
            script_file.string(),
            "--trace",
            (base / "trace.jsonl").string()};
  }
  Exit Run(const std::string& script_text, bool deny_writes = false) const {
    return Finish(Start(Args(script(script_text)), xdg, deny_writes, base / "stderr.txt"));
  }
  std::vector<nlohmann::json> TraceLines() const {
    return test::ParseTrace(ReadBytes(base / "trace.jsonl"));
  }
  test::TempFolder folder;  // removed with everything in it, read-only folders too
  fs::path base = folder.path();
  fs::path game = base / "game";
  fs::path xdg = base / "xdg";
  fs::path user_record = xdg / "zanthor" / "vorx.dat";
};

// Whether a read-only file is read-only to the program's children: true for every user
// but root, and for root when it may drop its override capabilities.
bool WritesCanBeDenied() {
  static const bool result = [] {
    const test::TempFolder dir("deny");
    const fs::path file = dir / "read-only";
    WriteBytes(file, "x");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Exit e = Finish(Start({"/bin/sh", "-c", "echo y >> '" + file.string() + "'"}, dir, true,
                                dir / "stderr.txt"));
    return e.exited && e.status != 0 && e.status != 124 && ReadBytes(file) == "x";
  }();
  return result;
}

#define SKIP_UNLESS_WRITES_CAN_BE_DENIED()                                                \
  if (!WritesCanBeDenied())                                                               \
  GTEST_SKIP() << "running as root without a way to drop CAP_DAC_OVERRIDE, so read-only " \
                  "files and folders cannot be made read-only to the game"

// What the record becomes after the session in an ordinary folder.
std::string ControlRecord(const std::string& script_text, const std::string* initial) {
  Place place("control");
  if (initial) WriteBytes(place.game / "vorx.dat", *initial);
  const Exit e = place.Run(script_text);
  EXPECT_TRUE(e.exited && e.status == 0) << e.err;
  return ReadBytes(place.game / "vorx.dat");
}

constexpr uint64_t kSessionSteps = 4000;
const std::string kInitial = Record(7, 0);

// ------------------------------------------------------------------ the record file

// Where the record must be after a session under a fault.
enum class Home { Folder, UserData };

struct RecordFault {
  const char* name;
  bool with_record;       // the folder holds the initial record
  bool record_read_only;  // ... and it is read-only
  bool record_is_folder;  // a folder stands where the record belongs
  bool folder_read_only;
  Home home;
};

class RecordFaultTest : public ::testing::TestWithParam<RecordFault> {};

TEST_P(RecordFaultTest, TheSessionsRecordIsKept) {
  const RecordFault& c = GetParam();
  if (c.record_read_only || c.folder_read_only) SKIP_UNLESS_WRITES_CAN_BE_DENIED();
  const std::string script = SessionScript(kSessionSteps);
  const std::string expected = ControlRecord(script, c.with_record ? &kInitial : nullptr);
  ASSERT_EQ(expected.size(), 8u);

  Place place(c.name);
  const fs::path record = place.game / "vorx.dat";
  if (c.with_record) WriteBytes(record, kInitial);
  if (c.record_is_folder) fs::create_directory(record);
  if (c.record_read_only) fs::permissions(record, fs::perms::owner_read | fs::perms::group_read);
  if (c.folder_read_only) {
    fs::permissions(place.game,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  const Exit e = place.Run(script, /*deny_writes=*/true);
  EXPECT_TRUE(e.exited) << "ended by signal " << e.signal;
  EXPECT_EQ(e.status, 0) << e.err;

  if (c.home == Home::Folder) {
    EXPECT_EQ(ReadBytes(record), expected);
    EXPECT_FALSE(fs::exists(place.user_record));
  } else {
    EXPECT_EQ(ReadBytes(place.user_record), expected);
    // What could not be written is left as it was.
    if (c.record_is_folder) {
      EXPECT_TRUE(fs::is_directory(record));
    }
    if (c.with_record) {
      EXPECT_EQ(ReadBytes(record), kInitial);
    }
    if (!c.with_record && !c.record_is_folder) {
      EXPECT_FALSE(fs::exists(record));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecordFaultTest,
    ::testing::Values(
        RecordFault{"ReadOnlyRecord", true, true, false, false, Home::UserData},
        RecordFault{"FolderInPlaceOfRecord", false, false, true, false, Home::UserData},
        RecordFault{"ReadOnlyFolderNoRecord", false, false, false, true, Home::UserData},
        RecordFault{"ReadOnlyFolderReadOnlyRecord", true, true, false, true, Home::UserData},
        // A read-only folder still lets the game rewrite a record it may write.
        RecordFault{"ReadOnlyFolderWritableRecord", true, false, false, true, Home::Folder}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The record is deleted while the game runs; the next save makes it again, with the
// values the game kept.
TEST(RecordDeleted, WhileTheGameRunsTheNextSaveMakesItAgain) {
  const std::string script = SessionScript(10000);
  const std::string expected = ControlRecord(script, &kInitial);
  Place place("deleted");
  const fs::path record = place.game / "vorx.dat";
  WriteBytes(record, kInitial);
  const fs::path trace = place.base / "trace.jsonl";
  const Child child =
      Start(place.Args(place.script(script)), place.xdg, false, place.base / "stderr.txt");
  // Once the trace has lines, start-up has read the record: take it away.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(trace, ec);
    if ((!ec && size > 0) || Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(fs::remove(record));
  int status = 0;
  const bool still_running = waitpid(child.pid, &status, WNOHANG) == 0;
  const Exit e =
      still_running ? Finish(child) : Exit{WIFEXITED(status), WEXITSTATUS(status), 0, {}};
  ASSERT_TRUE(still_running) << "the session ended before the record could be taken away";
  EXPECT_TRUE(e.exited && e.status == 0) << e.err;
  EXPECT_EQ(ReadBytes(record), expected);
}

// A kill at any moment leaves the old record or a whole new one: never a torn or lost one.
TEST(RecordKilled, AKillNeverTearsOrLosesTheRecord) {
  const std::string script = SessionScript(3000);
  // Every record the session can write: the speed and high score of each of its steps.
  const std::string initial = Record(-1, 0);  // no speed: the first save writes 0
  std::set<std::string> possible = {initial};
  uintmax_t trace_bytes = 0;  // how long the whole session's trace is
  {
    Place place("kill-control");
    WriteBytes(place.game / "vorx.dat", initial);
    const Exit e = place.Run(script);
    ASSERT_TRUE(e.exited && e.status == 0) << e.err;
    trace_bytes = fs::file_size(place.base / "trace.jsonl");
    for (const nlohmann::json& line : place.TraceLines()) {
      const std::string wait = line["Text"]["wait"];
      const std::string high = line["Text"]["HighSc"];
      possible.insert(Record(std::stoi(wait), std::stoi(high)));
    }
    ASSERT_TRUE(possible.count(ReadBytes(place.game / "vorx.dat")));
  }
  ASSERT_GE(possible.size(), 2u) << "the session must change the record";

  // Each kill lands at a random point of the session's progress, read off its trace as it
  // grows (never by the clock, which a busy machine stretches): from the first line to
  // nine tenths of the way. A session that still ends first is run again, a bounded number
  // of times, until 20 kills have landed mid-run.
  std::mt19937 rng(42);
  std::uniform_int_distribution<uintmax_t> kill_at(1, trace_bytes * 9 / 10);
  int killed_running = 0;
  for (int k = 0; k < 60 && killed_running < 20; ++k) {
    Place place("kill");
    const fs::path record = place.game / "vorx.dat";
    const fs::path trace = place.base / "trace.jsonl";
    WriteBytes(record, initial);
    const uintmax_t at = kill_at(rng);
    const Child child =
        Start(place.Args(place.script(script)), place.xdg, false, place.base / "stderr.txt");
    int status = 0;
    for (;;) {
      std::error_code ec;
      const uintmax_t size = fs::file_size(trace, ec);
      if ((!ec && size >= at) || waitpid(child.pid, &status, WNOHANG) == child.pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (kill(child.pid, SIGKILL) == 0) waitpid(child.pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed_running;
    const std::string bytes = ReadBytes(record);
    EXPECT_EQ(bytes.size(), 8u) << "kill " << k << " at trace byte " << at;
    EXPECT_TRUE(possible.count(bytes))
        << "kill " << k << " at trace byte " << at << " left a record no save wrote";
  }
  EXPECT_GE(killed_running, 10) << "most kills must land while the session runs";
}

// ------------------------------------------------------------------ missing files

class BrokenPictureTest : public ::testing::TestWithParam<const char*> {};

// A picture the game cannot show stops it at once, with a message naming the file: by the
// title and a round's set-up every picture has been read.
TEST_P(BrokenPictureTest, StopsWithAMessageNamingIt) {
  struct Fault {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Fault faults[] = {
      {"missing", [](const fs::path& p) { fs::remove(p); }},
      {"no picture", [](const fs::path& p) { WriteBytes(p, "BM this is no picture"); }},
      {"empty", [](const fs::path& p) { WriteBytes(p, ""); }},
      {"a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    Place place("picture");
    const fs::path picture = place.game / GetParam();
    fault.make(picture);
    const Exit e = place.Run("1 ctrl\n30\n");
    EXPECT_TRUE(e.exited) << "ended by signal " << e.signal;
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.err.find(picture.string()), std::string::npos) << e.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenPictureTest, ::testing::ValuesIn(kPictures),
                         [](const auto& test_info) {
                           std::string n = test_info.param;
                           return n.substr(0, n.find('.'));
                         });

// The trace without the two fields that tell about sounds and music.
std::vector<nlohmann::json> WithoutSoundAndMusic(std::vector<nlohmann::json> lines) {
  for (nlohmann::json& line : lines) {
    line.erase("Sounds");
    line.erase("Mci");
  }
  return lines;
}

class MissingSoundTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingSoundTest, TheGamePlaysOn) {
  const std::string script = SessionScript(3000);
  Place full("sounds-all");
  const Exit reference = full.Run(script);
  ASSERT_TRUE(reference.exited && reference.status == 0) << reference.err;

  Place place("sound");
  fs::remove(place.game / GetParam());
  const Exit e = place.Run(script);
  EXPECT_TRUE(e.exited) << "ended by signal " << e.signal;
  EXPECT_EQ(e.status, 0) << e.err;
  const auto lines = place.TraceLines();
  EXPECT_EQ(lines.size(), full.TraceLines().size());
  EXPECT_TRUE(WithoutSoundAndMusic(lines) == WithoutSoundAndMusic(full.TraceLines()));
}

INSTANTIATE_TEST_SUITE_P(Faults, MissingSoundTest, ::testing::ValuesIn(kSoundsAndMusic),
                         [](const auto& test_info) {
                           std::string n = test_info.param;
                           return n.substr(0, n.find('.'));
                         });

// ------------------------------------------------------------------ the outside world

// The lines the program wrote to standard error.
std::vector<std::string> ErrorLines(const Exit& e) {
  std::vector<std::string> lines;
  std::istringstream in(e.err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Something other than a file of its own stands where the record belongs: the record goes
// to the user's data folder, with one line said, and what stood there is left as it was.
struct InTheWay {
  const char* name;
  std::function<void(const fs::path& record, const fs::path& elsewhere)> make;
  std::function<void(const fs::path& record, const fs::path& elsewhere)> check;
};

class RecordInTheWayTest : public ::testing::TestWithParam<InTheWay> {};

TEST_P(RecordInTheWayTest, TheRecordMovesAndWhatStandsThereIsLeftAlone) {
  const InTheWay& c = GetParam();
  Place place(c.name);
  const fs::path record = place.game / "vorx.dat";
  const fs::path elsewhere = place.base / "someone-elses-file";
  c.make(record, elsewhere);
  const Exit e = place.Run("1 ctrl\n200 left\n1 ctrl\n100\n");
  ASSERT_TRUE(e.exited) << "ended by signal " << e.signal;
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(fs::file_size(place.user_record), 8u);
  const auto lines = ErrorLines(e);
  ASSERT_EQ(lines.size(), 1u) << e.err;
  EXPECT_NE(lines[0].find("cannot be kept in " + record.string()), std::string::npos) << e.err;
  c.check(record, elsewhere);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecordInTheWayTest,
    ::testing::Values(
        InTheWay{"LinkToAnotherFile",
                 [](const fs::path& r, const fs::path& other) {
                   WriteBytes(other, "not yours to write");
                   fs::create_symlink(other, r);
                 },
                 [](const fs::path& r, const fs::path& other) {
                   EXPECT_EQ(ReadBytes(other), "not yours to write");
                   EXPECT_TRUE(fs::is_symlink(r));
                 }},
        InTheWay{"DanglingLink",
                 [](const fs::path& r, const fs::path& other) { fs::create_symlink(other, r); },
                 [](const fs::path&, const fs::path& other) {
                   EXPECT_FALSE(fs::exists(other)) << "the link's target was made";
                 }},
        InTheWay{"Fifo",
                 [](const fs::path& r, const fs::path&) { ASSERT_EQ(mkfifo(r.c_str(), 0644), 0); },
                 [](const fs::path& r, const fs::path&) {
                   EXPECT_EQ(fs::status(r).type(), fs::file_type::fifo);
                 }},
        InTheWay{"Folder", [](const fs::path& r, const fs::path&) { fs::create_directory(r); },
                 [](const fs::path& r, const fs::path&) { EXPECT_TRUE(fs::is_directory(r)); }}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// With neither XDG_DATA_HOME nor HOME there is no user data folder: a record that cannot be
// kept says so in words.
TEST(NoUserDataFolder, IsSaidInWords) {
  Place place("no-data-home");
  fs::create_directory(place.game / "vorx.dat");
  const Exit e = Finish(Start(place.Args(place.script("1 ctrl\n20\n")), "", false,
                              place.base / "stderr.txt", {"HOME"}));
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 0) << e.err;
  const auto lines = ErrorLines(e);
  ASSERT_EQ(lines.size(), 1u) << e.err;
  EXPECT_EQ(lines[0], "zanthor: the record file cannot be kept (" +
                          (place.game / "vorx.dat").string() +
                          ": it is not a regular file; no user data folder: neither "
                          "XDG_DATA_HOME nor HOME names a folder); playing on without it");
}

// A FIFO in place of a file the game reads never holds it up: a picture stops it with a
// message naming the file, the tune leaves it silent.
TEST(FifoInPlaceOfAFile, NeverHoldsTheGameUp) {
  struct Case {
    const char* file;
    int status;
  } cases[] = {{"vorx.bmp", 1}, {"back.bmp", 1}, {"bgm.mid", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Place place("fifo");
    fs::remove(place.game / c.file);
    ASSERT_EQ(mkfifo((place.game / c.file).c_str(), 0644), 0);
    const Exit e = Finish(Start(place.Args(place.script("1 ctrl\n30\n")), place.xdg, false,
                                place.base / "stderr.txt"),
                          std::chrono::seconds(60));
    ASSERT_TRUE(e.exited) << "ended by signal " << e.signal;
    EXPECT_EQ(e.status, c.status) << e.err;
    if (c.status != 0) {
      EXPECT_NE(e.err.find((place.game / c.file).string()), std::string::npos) << e.err;
    }
  }
}

// Command lines that cannot do what they ask end with a message and a status that says so.
TEST(CommandLine, WhatCannotBeDoneIsSaid) {
  Place place("command-line");
  const std::string game = std::string(ZANTHOR_BUILD_DIR) + "/zanthor";
  const std::string script = place.script("1 ctrl\n10\n").string();
  const std::string big = (place.base / "big.txt").string();
  WriteBytes(big, std::string(17 << 20, '\n'));  // blank lines, past the bound
  const std::string bad = (place.base / "bad.txt").string();
  WriteBytes(bad, "1 ctrl\n3 " + std::string(5000, 'x') + "\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<std::string> run = {game, "--headless", "--folder", place.game.string()};
  auto with = [&run](std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {"a trace to a full disk", with({"--input", script, "--trace", "/dev/full"}), 1,
       "could not be written"},
      {"a screenshot past the end",
       with({"--input", script, "--screenshot", "999:" + big + ".png"}), 1,
       "the run ended at step"},
      {"a folder as the script", with({"--input", place.game.string()}), 2, "not a regular file"},
      {"a device as the script", with({"--input", "/dev/zero"}), 2, "not a regular file"},
      {"a script past the bound", with({"--input", big}), 2, "longer than 16 MB"},
      {"an empty script name", with({"--input", ""}), 2, "needs a file name"},
      {"an empty trace name", with({"--input", script, "--trace", ""}), 2, "needs a file name"},
      {"an empty key log name", with({"--input", script, "--record", ""}), 2, "needs a file name"},
      {"an empty soundfont name", with({"--input", script, "--soundfont", ""}), 2,
       "needs a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Exit e = Finish(Start(c.args, place.xdg, false, place.base / "stderr.txt"),
                          std::chrono::seconds(60));
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, c.status) << e.err;
    EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
    EXPECT_EQ(ErrorLines(e).size(), 1u) << e.err;
  }
  // A bad line is quoted by a short excerpt, not whole.
  const Exit e = Finish(Start(with({"--input", bad}), place.xdg, false, place.base / "stderr.txt"));
  EXPECT_EQ(e.status, 2);
  EXPECT_NE(e.err.find("line 2"), std::string::npos) << e.err;
  EXPECT_LT(e.err.size(), 200u);
  EXPECT_FALSE(fs::exists(big + ".png"));
}

// An output that would write over one of the run's own files (by whatever name) is refused
// before anything is written: not the output, nor the record start-up would make.
TEST(CommandLine, AnOutputOverTheRunsOwnFilesIsRefusedBeforeAnythingIsWritten) {
  Place place("refused");
  const std::string script = place.script("1 ctrl\n10\n").string();
  fs::create_symlink(place.game / "back.bmp", place.base / "back-link.bmp");
  fs::create_directories(place.xdg / "zanthor");
  WriteBytes(place.user_record, kInitial);
  const fs::path together = place.base / "together.txt";
  struct Case {
    const char* what;
    std::vector<std::string> more;
    fs::path victim;
    const char* says;
  };
  const Case cases[] = {
      {"the record, not made yet",
       {"--trace", (place.game / "vorx.dat").string()},
       place.game / "vorx.dat",
       "would write over the record"},
      {"the record's fallback",
       {"--record", place.user_record.string()},
       place.user_record,
       "would write over the record"},
      {"a picture through a link",
       {"--record", (place.base / "back-link.bmp").string()},
       place.game / "back.bmp",
       "would write over a file of the game"},
      {"a sound spelt another way",
       {"--screenshot", "1:" + (place.game / ".." / "game" / "shot.wav").string()},
       place.game / "shot.wav",
       "would write over a file of the game"},
      {"the key script", {"--trace", script}, script, "would write over the key script"},
      {"the trace and the key log in one file",
       {"--trace", together.string(), "--record", together.string()},
       together,
       "name the same file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool existed = fs::exists(c.victim);
    const std::string before = existed ? ReadBytes(c.victim) : "";
    std::vector<std::string> args = {std::string(ZANTHOR_BUILD_DIR) + "/zanthor",
                                     "--headless",
                                     "--folder",
                                     place.game.string(),
                                     "--input",
                                     script};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const Exit e = Finish(Start(args, place.xdg, false, place.base / "stderr.txt"));
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 2) << e.err;
    ASSERT_EQ(ErrorLines(e).size(), 1u) << e.err;
    EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
    EXPECT_EQ(fs::exists(c.victim), existed);
    if (existed) {
      EXPECT_EQ(ReadBytes(c.victim), before);
    }
    EXPECT_FALSE(fs::exists(place.game / "vorx.dat")) << "start-up made the record";
  }
}

// An output that cannot be written ends the run with status 1, and leaves no file of the
// run's behind: not the others it opened first, nor the record start-up would make.
TEST(CommandLine, AnOutputThatCannotBeWrittenIsStatusOneAndLeavesNoFile) {
  Place place("unwritable");
  const std::string script = place.script("1 ctrl\n10\n").string();
  const fs::path missing = place.base / "missing" / "file";
  const fs::path trace = place.base / "trace.jsonl";
  const fs::path keys = place.base / "keys.txt";
  struct Case {
    const char* what;
    std::vector<std::string> more;
    fs::path left;  // a file the run opened, which must be gone again
  } cases[] = {
      {"a trace in a missing folder",
       {"--record", keys.string(), "--trace", missing.string()},
       keys},
      {"a key log in a missing folder",
       {"--record", missing.string(), "--trace", trace.string()},
       trace},
      {"a folder as the trace", {"--record", keys.string(), "--trace", place.base.string()}, keys},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {std::string(ZANTHOR_BUILD_DIR) + "/zanthor",
                                     "--headless",
                                     "--folder",
                                     place.game.string(),
                                     "--input",
                                     script};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const Exit e = Finish(Start(args, place.xdg, false, place.base / "stderr.txt"));
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1) << e.err;
    ASSERT_EQ(ErrorLines(e).size(), 1u) << e.err;
    EXPECT_NE(e.err.find("cannot write"), std::string::npos) << e.err;
    EXPECT_FALSE(fs::exists(c.left)) << "an output was left behind";
    EXPECT_FALSE(fs::exists(place.game / "vorx.dat"));
  }
}

// What the program writes to standard output must reach it: a full one fails, with a line.
TEST(CommandLine, AFullStandardOutputFails) {
  Place place("stdout");
  const std::string game = std::string(ZANTHOR_BUILD_DIR) + "/zanthor";
  const std::string script = place.script("1 ctrl\n10\n").string();
  const std::vector<std::vector<std::string>> runs = {
      {"--help"},
      {"--version"},
      {"--dump-tables"},
      {"--headless", "--folder", place.game.string(), "--input", script, "--trace", "-"},
      {"--headless", "--folder", place.game.string(), "--input", script, "--screenshot", "3:-"},
  };
  for (const std::vector<std::string>& run : runs) {
    SCOPED_TRACE(run.back());
    std::vector<std::string> args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", game};
    args.insert(args.end(), run.begin(), run.end());
    const Exit e = Finish(Start(args, place.xdg, false, place.base / "stderr.txt"));
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1) << e.err;
    ASSERT_EQ(ErrorLines(e).size(), 1u) << e.err;
    EXPECT_NE(e.err.find("standard output"), std::string::npos) << e.err;
  }
}

// "-" is standard output for every output, as it is for the trace.
TEST(CommandLine, StandardOutputServesEveryOutput) {
  Place place("dash");
  const std::string game = std::string(ZANTHOR_BUILD_DIR) + "/zanthor";
  const std::string script = place.script(SessionScript(300)).string();
  const fs::path out = place.base / "out";
  const fs::path keys = place.base / "keys.txt";
  const fs::path shot = place.base / "shot.png";
  const std::vector<std::string> run = {game,      "--headless", "--folder", place.game.string(),
                                        "--input", script};
  auto with = [&run, &out](std::vector<std::string> more) {
    std::vector<std::string> args = {"/bin/sh", "-c", "exec \"$@\" >\"$0\"", out.string()};
    args.insert(args.end(), run.begin(), run.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  Exit e = Finish(Start(with({"--record", keys.string(), "--screenshot", "40:" + shot.string()}),
                        place.xdg, false, place.base / "stderr.txt"));
  ASSERT_TRUE(e.exited && e.status == 0) << e.err;
  e = Finish(Start(with({"--record", "-"}), place.xdg, false, place.base / "stderr.txt"));
  ASSERT_TRUE(e.exited && e.status == 0) << e.err;
  EXPECT_EQ(ReadBytes(out), ReadBytes(keys));
  e = Finish(Start(with({"--screenshot", "40:-"}), place.xdg, false, place.base / "stderr.txt"));
  ASSERT_TRUE(e.exited && e.status == 0) << e.err;
  EXPECT_EQ(ReadBytes(out), ReadBytes(shot));
  EXPECT_EQ(ReadBytes(out).substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists(place.base / "-")) << "a file named - was written";
  EXPECT_FALSE(fs::exists(fs::current_path() / "-")) << "a file named - was written";
}

// A record locked by another program all the while: the game plays on, each save waits a
// little and leaves the file alone, and the player is told once, and again at the end that
// the record was not saved. A held lock is no reason to move the record elsewhere.
TEST(RecordLocked, TheGamePlaysOnAndSaysTheRecordWasNotSaved) {
  for (test::LockKind kind : {test::LockKind::Flock, test::LockKind::Posix}) {
    SCOPED_TRACE(kind == test::LockKind::Flock ? "flock" : "fcntl");
    Place place("locked");
    const fs::path record = place.game / "vorx.dat";
    WriteBytes(record, kInitial);
    test::LockHolder holder(record, kind);
    ASSERT_TRUE(holder.held());
    const Exit e = place.Run(SessionScript(kSessionSteps));
    ASSERT_TRUE(e.exited) << "ended by signal " << e.signal;
    EXPECT_EQ(e.status, 0) << e.err;
    const auto lines = ErrorLines(e);
    ASSERT_EQ(lines.size(), 2u) << e.err;
    EXPECT_NE(lines[0].find("the record is not saved yet: " + record.string() +
                            " is locked by another program"),
              std::string::npos)
        << e.err;
    EXPECT_NE(lines[1].find("the record was not saved: " + record.string() + " is locked"),
              std::string::npos)
        << e.err;
    EXPECT_EQ(ReadBytes(record), kInitial);
    EXPECT_FALSE(fs::exists(place.user_record));
  }
}

// ------------------------------------------------------------------ ending signals

// A signal that ends the program (a closed terminal, Ctrl+C, Ctrl+\, kill) ends a headless
// run as Esc does, wherever it lands: the record saved, the key log written, the trace ended
// on its whole quit line, one line said; then the program ends as that signal ends it (the
// shell's status of Ctrl+\ without its core file). The key log plays back to the very trace.
TEST(EndingSignals, AHeadlessRunSavesAndEndsOnAWholeLine) {
  const std::string script = SessionScript(200000);
  const std::string initial = Record(3, 1200);
  struct Case {
    const char* name;
    int signal;
  } cases[] = {{"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGQUIT", SIGQUIT}, {"SIGTERM", SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place("signal");
    const fs::path record = place.game / "vorx.dat";
    const fs::path trace = place.base / "trace.jsonl";
    const fs::path log = place.base / "played.txt";
    WriteBytes(record, initial);
    std::vector<std::string> args = place.Args(place.script(script));
    args.insert(args.end(), {"--record", log.string()});
    const Child child = Start(args, place.xdg, false, place.base / "stderr.txt");
    // Well into the session, by its progress: a busy machine may take its time.
    int status = 0;
    bool ended = false;
    for (;;) {
      std::error_code ec;
      if (fs::file_size(trace, ec) > (1u << 20) && !ec) break;
      if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(ended) << "the session ended before the signal";
    ASSERT_EQ(kill(child.pid, c.signal), 0);
    const Exit e = Finish(child);
    if (c.signal == SIGQUIT) {
      EXPECT_TRUE(e.exited && e.status == 128 + SIGQUIT) << e.status << " " << e.signal;
    } else {
      EXPECT_EQ(e.signal, c.signal) << "exited: " << e.exited << " " << e.status;
    }
    EXPECT_EQ(ErrorLines(e), std::vector<std::string>{std::string("zanthor: ended by ") + c.name +
                                                      "; saved as on Esc"});
    const std::string text = ReadBytes(trace);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<nlohmann::json> lines = test::ParseTrace(text);
    ASSERT_GT(lines.size(), 100u);
    const nlohmann::json& last = lines.back();
    EXPECT_EQ(last["kind"], "quit");
    EXPECT_EQ(ReadBytes(record), Record(std::stoi(last["Text"]["wait"].get<std::string>()),
                                        std::stoi(last["Text"]["HighSc"].get<std::string>())));
    // What was played, played again from the same record, is the same run.
    WriteBytes(record, initial);
    const Exit again = Finish(Start(place.Args(log), place.xdg, false, place.base / "again.txt"));
    ASSERT_TRUE(again.exited && again.status == 0) << again.err;
    EXPECT_TRUE(ReadBytes(trace) == text) << "the key log plays to another trace";
  }
}

// A folder's name may hold any bytes; the trace names the folder in the music's open command
// and stays JSON whatever they are: UTF-8 as it is, every other byte as the lone surrogate
// U+DC80 to U+DCFF that stands for it (Python's "surrogateescape"), so that a reader gets the
// very bytes back. Every other line is byte for byte the trace of a plainly named folder.
// Python's json module is the reader from outside (it refuses raw bytes that are not UTF-8).
TEST(TraceOfAnyFolder, IsJsonThatGivesTheFolderBytesBack) {
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no python3 to read the traces";
  }
  Place place("odd-names");
  const std::string script = "1 ctrl\n60 left ctrl\n1 esc\n";
  const Exit plain = place.Run(script);
  ASSERT_TRUE(plain.exited && plain.status == 0) << plain.err;
  fs::rename(place.base / "trace.jsonl", place.base / "plain.jsonl");
  const fs::path check = place.base / "check.py";
  WriteBytes(check, R"(import json, sys
odd, plain, odd_folder, plain_folder = (a.encode('utf-8', 'surrogateescape') for a in sys.argv[1:])
def back(value):  # the bytes a string stands for, the folder's name put back as the plain one
    if isinstance(value, str):
        return value.encode('utf-8', 'surrogateescape').replace(odd_folder, plain_folder)
    if isinstance(value, list):
        return [back(v) for v in value]
    if isinstance(value, dict):
        return {k: back(v) for k, v in value.items()}
    return value
odd_lines = open(odd, 'rb').read().split(b'\n')
plain_lines = open(plain, 'rb').read().split(b'\n')
assert len(odd_lines) == len(plain_lines), 'another number of lines'
opens = 0
for n, (a, b) in enumerate(zip(odd_lines, plain_lines), 1):
    if plain_folder not in b:
        assert a == b, 'line %d differs' % n
        continue
    opens += 1
    assert back(json.loads(a)) == back(json.loads(b)), 'line %d reads back differently' % n
assert opens > 0, 'no open command'
)");
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"bytes that are not UTF-8", "zan\xFF\xFEthor"},   {"a character cut short", "cut\xE3\x81"},
      {"an encoded surrogate", "sur\xED\xB2\x80"},       {"an overlong slash", "long\xC0\xAF"},
      {"a stray continuation byte", "\x80stray"},        {"Latin-1", "caf\xE9"},
      {"UTF-8", "caf\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = place.base / c.name;
    fs::rename(place.game, folder);
    fs::remove(folder / "vorx.dat");
    std::vector<std::string> args = place.Args(place.base / "script.txt");
    args[3] = folder.string();
    const Exit e = Finish(Start(args, place.xdg, false, place.base / "stderr.txt"));
    fs::rename(folder, place.game);
    ASSERT_TRUE(e.exited && e.status == 0) << e.err;
    const Exit read = Finish(
        Start({"/usr/bin/env", "python3", check.string(), (place.base / "trace.jsonl").string(),
               (place.base / "plain.jsonl").string(), folder.string(), place.game.string()},
              place.xdg, false, place.base / "python.txt"));
    EXPECT_TRUE(read.exited && read.status == 0) << read.err;
    // UTF-8 is written as it is.
    const std::string trace = ReadBytes(place.base / "trace.jsonl");
    if (c.name.find('\xC3') != std::string::npos) {
      EXPECT_NE(trace.find(c.name), std::string::npos);
      EXPECT_EQ(trace.find("\\udc"), std::string::npos);
    }
  }
}

// A headless --record writes the keys it played: played again, they give the same trace.
TEST(CommandLine, AHeadlessKeyLogPlaysBackToTheSameTrace) {
  Place place("key-log");
  const std::string script = SessionScript(800);
  const fs::path log = place.base / "played.txt";
  std::vector<std::string> args = place.Args(place.script(script));
  args.push_back("--record");
  args.push_back(log.string());
  Exit e = Finish(Start(args, place.xdg, false, place.base / "stderr.txt"));
  ASSERT_TRUE(e.exited && e.status == 0) << e.err;
  const std::string first = ReadBytes(place.base / "trace.jsonl");
  fs::remove(place.game / "vorx.dat");
  fs::remove(place.user_record);
  e = Finish(Start(place.Args(log), place.xdg, false, place.base / "stderr.txt"));
  ASSERT_TRUE(e.exited && e.status == 0) << e.err;
  EXPECT_EQ(ReadBytes(place.base / "trace.jsonl"), first);
}

// Without a display the window cannot be seen: the program says so and ends, instead of
// playing in a window nobody sees. A driver that draws nowhere is for whoever asks for it.
TEST(NoDisplay, TheWindowSaysSoAndEnds) {
  Place place("no-display");
  const std::string game = std::string(ZANTHOR_BUILD_DIR) + "/zanthor";
  const std::vector<std::string> args = {game, "--folder", place.game.string(), "--input",
                                         place.script("1 ctrl\n5\n").string()};
  struct Case {
    const char* what;
    std::vector<std::string> env;
    int status;
  } cases[] = {
      {"no display named", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, 1},
      {"a display nobody serves", {"DISPLAY=:64999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, 1},
      {"a driver asked for by name",
       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Exit e = Finish(Start(args, place.xdg, false, place.base / "stderr.txt", c.env),
                          std::chrono::seconds(60));
    ASSERT_TRUE(e.exited) << "ended by signal " << e.signal;
    EXPECT_EQ(e.status, c.status) << e.err;
    if (c.status == 1) {
      ASSERT_EQ(ErrorLines(e).size(), 1u) << e.err;
      EXPECT_NE(e.err.find("--headless"), std::string::npos) << e.err;
    }
  }
}

}  // namespace
}  // namespace zanthor
