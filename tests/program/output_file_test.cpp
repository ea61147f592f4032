// What a run writes for whoever started it (the trace, the key log, screenshots): never a
// file the run reads or keeps, by whatever name; and a file that could not be written whole
// is not left behind.
#include "platform/system/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "app/app.h"
#include "platform/record/record_place.h"
#include "game_support.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;

class OutputsTest : public ::testing::Test {
 protected:
  test::TempFolder folder = test::MakeGameFolder("outputs");
  fs::path game = folder.path();
  fs::path data_home = game / "xdg";
  fs::path script = game / "keys.txt";
  fs::path soundfont = game / "font.sf2";
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    std::ofstream(script) << "1 ctrl\n";
    std::ofstream(soundfont) << "RIFF";
    fs::create_directories(data_home / "zanthor");
    std::ofstream(data_home / "zanthor" / "vorx.dat") << std::string(8, '\0');
    fs::create_directories(game / "sub");
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
};

TEST_F(OutputsTest, NoOutputMayBeAFileTheRunReadsOrKeeps) {
  fs::create_symlink(game / "back.bmp", game / "link-to-back.bmp");
  fs::create_symlink(game / "vorx.dat", game / "dangling");  // the record is not made yet
  fs::create_hard_link(game / "vorxm.bmp", game / "sub" / "hard-link.bmp");
  struct Case {
    const char* what;
    std::string trace, key_log;
    std::vector<std::string> screenshots;
    const char* says;  // empty: the outputs may be written
  };
  const std::string g = game.string();
  const Case cases[] = {
      {"three files of their own",
       g + "/trace.jsonl",
       g + "/keys.log",
       {g + "/1.png", g + "/2.png"},
       ""},
      {"one output on standard output", "-", g + "/keys.log", {g + "/1.png"}, ""},
      {"a screenshot on standard output", g + "/trace.jsonl", "", {"-"}, ""},
      {"the record, not made yet", g + "/vorx.dat", "", {}, "would write over the record"},
      {"the record's fallback",
       "",
       (data_home / "zanthor" / "vorx.dat").string(),
       {},
       "would write over the record"},
      {"the record's note",
       (data_home / "zanthor" / "moved.txt").string(),
       "",
       {},
       "the record's note"},
      {"a picture through a link", g + "/link-to-back.bmp", "", {}, "a file of the game"},
      {"a picture spelt another way", "", "", {g + "/sub/../black.bmp"}, "a file of the game"},
      {"a picture's hard link", "", g + "/sub/hard-link.bmp", {}, "a file of the game"},
      {"the record through a dangling link", g + "/dangling", "", {}, "the record"},
      {"the key script", "", script.string(), {}, "would write over the key script"},
      {"the soundfont", "", "", {soundfont.string()}, "would write over the soundfont"},
      {"the trace and the key log in one file",
       g + "/out.txt",
       g + "/sub/../out.txt",
       {},
       "name the same file"},
      {"two screenshots in one file", "", "", {g + "/1.png", g + "/./1.png"}, "name the same file"},
      {"two outputs on standard output", "-", "", {"-"}, "would both write to standard output"},
  };
  const RunPlaces places = PlacesOfRun(g);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.folder = g;
    options.input = script.string();
    options.soundfont = soundfont.string();
    options.trace = c.trace;
    options.key_log = c.key_log;
    for (const std::string& s : c.screenshots) options.screenshots.push_back({5, s});
    std::string error;
    const bool ok = CheckOutputs(options, places, error);
    EXPECT_EQ(ok, std::string(c.says).empty()) << error;
    if (!ok) {
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
  }
}

// The game's own files that the outputs are checked against are every file the game opens.
TEST(GameFiles, AreEveryFileTheGameOpens) {
  class Watching : public HeadlessPlatform {
   public:
    explicit Watching(const KeyScript* script) : HeadlessPlatform(script, nullptr, {}) {}
    bool LoadPicture(const char* literal, Surface& into, std::string& error) override {
      opened.insert(literal);
      return HeadlessPlatform::LoadPicture(literal, into, error);
    }
    void OpenChannel(Channel channel, const std::string& path) override {
      opened.insert("\\" + fs::path(path).filename().string());
      HeadlessPlatform::OpenChannel(channel, path);
    }
    uint32_t SendMusicCommand(const char* command, char* reply, uint32_t length) override {
      // "open "FOLDER\bgm.mid" type sequencer alias ...": the name after the last backslash.
      const std::string text = command;
      const size_t end = text.find(".mid");
      const size_t from = text.rfind('\\', end);
      if (end != std::string::npos && from != std::string::npos) {
        opened.insert(text.substr(from, end + 4 - from));
      }
      return HeadlessPlatform::SendMusicCommand(command, reply, length);
    }
    std::set<std::string> opened;
  };
  const test::TempFolder folder = test::MakeGameFolder("game-files");
  KeyScript script;
  std::string error;
  // The title, a round lost in its first frames, the game over and the title again.
  ASSERT_TRUE(ParseKeyScript("1 ctrl\n2000\n1 esc\n", script, error)) << error;
  Watching platform(&script);
  platform.SetFolder(folder.string());
  RunGame(platform, Options{});
  const std::span<const char* const> listed = GameFiles();
  const std::set<std::string> known(listed.begin(), listed.end());
  EXPECT_GE(platform.opened.size(), 9u);  // four pictures, four effects and the tune
  for (const std::string& file : platform.opened) EXPECT_TRUE(known.count(file)) << file;
}

// A write that fails on a regular file (here: past the size the process may write) leaves no
// file behind: not a trace, a key log or a screenshot cut short, nor an empty record.
class FailedWritesTest : public ::testing::Test {
 protected:
  // Files may grow to `bytes` at most; writes past that fail (SIGXFSZ is ignored meanwhile).
  void LimitFileSize(rlim_t bytes) {
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    limited_ = true;
  }
  void Unlimit() {
    if (!limited_) return;
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, old_handler_);
    limited_ = false;
  }
  void TearDown() override { Unlimit(); }
  test::TempFolder folder{"failed-writes"};

 private:
  rlimit before_{};
  void (*old_handler_)(int) = SIG_DFL;
  bool limited_ = false;
};

TEST_F(FailedWritesTest, AnOutputCutShortIsRemoved) {
  const fs::path trace = folder / "trace.jsonl";
  const fs::path picture = folder / "shot.png";
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open(trace.string(), error)) << error;
  LimitFileSize(100);
  std::fputs(std::string(5000, 'x').c_str(), out.file());
  const bool closed = out.Close(error);
  std::string png_error;
  const bool written = WriteOutputFile(picture.string(), std::string(5000, 'p'), png_error);
  Unlimit();
  EXPECT_FALSE(closed);
  EXPECT_FALSE(fs::exists(trace)) << "a cut trace was left";
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(picture)) << "a cut screenshot was left";
  // What fits is written, and stays.
  EXPECT_TRUE(WriteOutputFile(picture.string(), "fits", png_error)) << png_error;
  EXPECT_EQ(ReadBytes(picture), "fits");
}

TEST_F(FailedWritesTest, AnOutputThatIsNoRegularFileStays) {
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open("/dev/full", error)) << error;
  std::fputs("x", out.file());
  EXPECT_FALSE(out.Close(error));
  EXPECT_TRUE(fs::exists("/dev/full"));
  const fs::path link = folder / "link";
  const fs::path target = folder / "target";
  fs::create_symlink(target, link);
  ASSERT_TRUE(out.Open(link.string(), error)) << error;
  LimitFileSize(0);
  std::fputs("x", out.file());
  EXPECT_FALSE(out.Close(error));
  Unlimit();
  EXPECT_TRUE(fs::is_symlink(link)) << "a link is no file of the run's own";
}

TEST_F(FailedWritesTest, ARecordFileTheSaveCouldNotWriteIsRemoved) {
  const fs::path game = folder / "game";
  const fs::path data = folder / "data";
  fs::create_directories(game);
  RecordStore store;
  store.KeepAt({(game / "vorx.dat").string(), (data / "vorx.dat").string(), data.string()});
  RecordBytes loaded;
  ASSERT_TRUE(store.Load(loaded, nullptr));
  ASSERT_TRUE(fs::exists(game / "vorx.dat")) << "start-up makes it, empty";
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (rlim_t room : {0, 5}) {  // none at all, or not enough for the whole record
    SCOPED_TRACE(room);
    LimitFileSize(room);
    const bool saved = store.Save(bytes, nullptr);
    Unlimit();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(fs::exists(game / "vorx.dat"));
    EXPECT_FALSE(fs::exists(data / "vorx.dat"));
  }
  // A record that was there is never removed: the save leaves it as it was.
  std::ofstream(game / "vorx.dat", std::ios::binary) << std::string("\x05\0\0\0\x06\0\0\0", 8);
  store.KeepAt({(game / "vorx.dat").string(), "", ""});
  ASSERT_TRUE(store.Load(loaded, nullptr));
  std::ofstream(game / "vorx.dat", std::ios::binary | std::ios::trunc);  // emptied meanwhile
  LimitFileSize(0);
  const bool saved = store.Save(bytes, nullptr);
  Unlimit();
  EXPECT_FALSE(saved);
  EXPECT_TRUE(fs::exists(game / "vorx.dat"));
}

}  // namespace
}  // namespace zanthor
