// The record file: read at start-up, written after every round and on Esc; never lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "test_support.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class RecordTest : public ::testing::Test {
 protected:
  test::TempFolder folder = test::MakeGameFolder("record");
  fs::path data_home = folder / "xdg";
  void SetUp() override { setenv("XDG_DATA_HOME", data_home.c_str(), 1); }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  // Starts the game in the folder, as the program does, and hands it to `use`.
  template <typename Use>
  void WithGame(Use use) {
    KeyScript none;
    HeadlessPlatform platform(&none, nullptr, {});
    platform.SetFolder(folder.string());
    Vorx game(platform);
    game.Form_Load();
    use(game);
  }
  // The two boxes as start-up leaves them.
  std::pair<std::string, std::string> Load() {
    std::pair<std::string, std::string> boxes;
    WithGame([&](Vorx& game) {
      boxes = {std::string(game.TextOf(ControlId::wait).view()),
               std::string(game.TextOf(ControlId::HighSc).view())};
    });
    return boxes;
  }
  // Sets the boxes and saves.
  void Save(const char* wait, const char* high) {
    WithGame([&](Vorx& game) {
      game.SetText(ControlId::wait, wait);
      game.SetText(ControlId::HighSc, high);
      game.SaveRecord();
    });
  }
};

TEST_F(RecordTest, AMissingFileIsCreatedEmptyAndReadsZeros) {
  EXPECT_EQ(Load(), (std::pair<std::string, std::string>{"0", "0"}));
  EXPECT_TRUE(fs::exists(folder / "vorx.dat"));
  EXPECT_EQ(fs::file_size(folder / "vorx.dat"), 0u);
}

TEST_F(RecordTest, ReadsLittleEndianValuesAndShortFilesAsZeroFilled) {
  struct Case {
    std::string bytes;
    const char* wait;
    const char* high;
  } cases[] = {
      {std::string("\x14\0\0\0\x40\x06\0\0", 8), "20", "1600"},
      {std::string("\x14\0\0", 3), "20", "0"},
      {std::string("\xff\xff\xff\x7f\x10\x27\0\0\x01\x02", 10), "2147483647", "10000"},
      {std::string("\x14\0\0\0\0\0\0\x80", 8), "20", "-2147483648"},
  };
  for (const Case& c : cases) {
    WriteBytes(folder / "vorx.dat", c.bytes);
    EXPECT_EQ(Load(), (std::pair<std::string, std::string>{c.wait, c.high})) << c.wait;
  }
}

TEST_F(RecordTest, SavesRoundedValuesAndKeepsALongFilesTail) {
  struct Case {
    const char* wait;
    std::string expect;
  } cases[] = {
      {"15", std::string("\x0f\0\0\0\x40\x06\0\0", 8)},
      {" 25 ", std::string("\x19\0\0\0\x40\x06\0\0", 8)},
      {"12.5", std::string("\x0c\0\0\0\x40\x06\0\0", 8)},
      {"13.5", std::string("\x0e\0\0\0\x40\x06\0\0", 8)},
  };
  for (const Case& c : cases) {
    WriteBytes(folder / "vorx.dat", std::string("\0\0\0\0\0\0\0\0TAIL", 12));
    Save(c.wait, "1600");
    EXPECT_EQ(ReadBytes(folder / "vorx.dat"), c.expect + "TAIL") << c.wait;
  }
}

TEST_F(RecordTest, AnUnreadableSpeedFallsBackToTheLastValidOne) {
  WriteBytes(folder / "vorx.dat", std::string("\x07\0\0\0\0\0\0\0", 8));
  Save("", "0");  // an emptied box
  EXPECT_EQ(ReadBytes(folder / "vorx.dat").substr(0, 4), std::string("\x07\0\0\0", 4));
  WriteBytes(folder / "vorx.dat", std::string("\xfb\xff\xff\xff\0\0\0\0", 8));  // -5 ms
  EXPECT_EQ(Load().first, "-5");
  Save("-5", "0");  // a negative delay is no delay
  EXPECT_EQ(ReadBytes(folder / "vorx.dat").substr(0, 4), std::string("\0\0\0\0", 4));
}

TEST_F(RecordTest, AFolderThatCannotHoldTheRecordMovesItToTheUserDataFolder) {
  fs::create_directory(folder / "vorx.dat");  // in the way: no file can be made there
  EXPECT_EQ(Load(), (std::pair<std::string, std::string>{"0", "0"}));
  Save("9", "300");
  EXPECT_EQ(ReadBytes(data_home / "zanthor" / "vorx.dat"),
            std::string("\x09\0\0\0\x2c\x01\0\0", 8));
  EXPECT_EQ(Load(), (std::pair<std::string, std::string>{"9", "300"}));
}

TEST_F(RecordTest, WithNowhereToKeepItTheGamePlaysOn) {
  fs::create_directory(folder / "vorx.dat");
  WriteBytes(folder / "xdg", "a file where the folder should be");
  EXPECT_EQ(Load(), (std::pair<std::string, std::string>{"0", "0"}));
  EXPECT_NO_THROW(Save("5", "100"));
}

// Two copies of the game play from one folder: each read the record at its start, and the
// one that saves last must not wipe the other's new high score. The speed is the saver's.
TEST_F(RecordTest, TwoCopiesInOneFolderKeepTheHigherHighScore) {
  WriteBytes(folder / "vorx.dat", std::string("\x05\0\0\0\xe8\x03\0\0", 8));  // 5 ms, 1000
  WithGame([&](Vorx& game) {
    // Meanwhile the other copy saved 7 ms and a high score of 9000.
    WriteBytes(folder / "vorx.dat", std::string("\x07\0\0\0\x28\x23\0\0", 8));
    game.SetText(ControlId::wait, "3");
    game.SetText(ControlId::HighSc, "1500");  // this copy's own new high score
    game.SaveRecord();
    EXPECT_EQ(ReadBytes(folder / "vorx.dat"), std::string("\x03\0\0\0\x28\x23\0\0", 8));
    game.SetText(ControlId::HighSc, "12000");  // and one higher than both
    game.SaveRecord();
    EXPECT_EQ(ReadBytes(folder / "vorx.dat"), std::string("\x03\0\0\0\xe0\x2e\0\0", 8));
  });
}

TEST_F(RecordTest, EscSavesTheRecord) {
  WriteBytes(folder / "vorx.dat", std::string("\x03\0\0\0\x10\x27\0\0", 8));
  test::Session s("1 ctrl\n5\n1 esc\n", folder);
  ASSERT_EQ(s.Run(), 0);
  EXPECT_EQ(ReadBytes(folder / "vorx.dat"), std::string("\x03\0\0\0\x10\x27\0\0", 8));
  EXPECT_EQ(s.Lines()[1]["Sleeps"].dump(), "[600,3]");
}

}  // namespace
}  // namespace zanthor
