// The record file: read at start-up, written after every round and on Esc; never lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/record/record_store.h"
#include "game_support.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;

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
      // No score is below 0: a negative high score reads as none, as a negative speed is no
      // delay.
      {std::string("\x14\0\0\0\0\0\0\x80", 8), "20", "0"},
      {std::string("\x14\0\0\0\xff\xff\xff\xff", 8), "20", "0"},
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

std::string RecordBytesOf(int32_t wait, int32_t high) {
  std::string b(8, '\0');
  for (size_t i = 0; i < 4; ++i) {
    b[i] = static_cast<char>((static_cast<uint32_t>(wait) >> (8 * i)) & 255);
    b[4 + i] = static_cast<char>((static_cast<uint32_t>(high) >> (8 * i)) & 255);
  }
  return b;
}

// A record that moved to the user's data folder (its folder's disk full at a save, the
// folder read-only) is read back from both places once the folder can hold it again: the
// higher high score stays, with the speed of the data folder's copy, which was saved last.
// The first save then brings it home, and the note of the move goes. The data folder's
// copy is read only for a folder noted as moved there: another game's record in it
// (the installed game's) is none of this folder's business.
TEST_F(RecordTest, ARecordThatMovedIsReadBackFromBothPlaces) {
  const std::string none = "none";
  const std::string folder_in_the_way = "a folder";
  struct Case {
    const char* what;
    std::string own;    // the folder's vorx.dat
    std::string moved;  // the data folder's
    bool noted;         // the folder is in the data folder's note
    const char* wait;   // the boxes after start-up
    const char* high;
    std::string own_after;  // after a save of the boxes as they are
    std::string moved_after;
    bool noted_after;
  } cases[] = {
      {"moved on a full disk, the folder's copy gone", none, RecordBytesOf(5, 900), true, "5",
       "900", RecordBytesOf(5, 900), RecordBytesOf(5, 900), false},
      {"moved from a read-only folder, whose copy is older", RecordBytesOf(3, 100),
       RecordBytesOf(7, 900), true, "7", "900", RecordBytesOf(7, 900), RecordBytesOf(7, 900),
       false},
      {"the folder's copy holds the higher high score", RecordBytesOf(3, 5000),
       RecordBytesOf(7, 900), true, "7", "5000", RecordBytesOf(7, 5000), RecordBytesOf(7, 900),
       false},
      {"an empty copy left in the folder", "", RecordBytesOf(7, 900), true, "7", "900",
       RecordBytesOf(7, 900), RecordBytesOf(7, 900), false},
      {"noted, but the data folder's copy is gone", RecordBytesOf(3, 100), none, true, "3", "100",
       RecordBytesOf(3, 100), none, false},
      {"not moved: the data folder's record is another game's", RecordBytesOf(3, 100),
       RecordBytesOf(7, 900), false, "3", "100", RecordBytesOf(3, 100), RecordBytesOf(7, 900),
       false},
      {"the folder cannot hold it: both read, the record stays moved", folder_in_the_way,
       RecordBytesOf(7, 900), false, "7", "900", folder_in_the_way, RecordBytesOf(7, 900), true},
  };
  const fs::path own = folder / "vorx.dat";
  const fs::path moved = data_home / "zanthor" / "vorx.dat";
  const fs::path note = data_home / "zanthor" / kMovedNote;
  const std::string own_line = (fs::canonical(folder.path()) / "vorx.dat").string() + "\n";
  auto put = [](const fs::path& p, const std::string& bytes) {
    fs::remove_all(p);
    if (bytes == "a folder") {
      fs::create_directories(p);
    } else if (bytes != "none") {
      WriteBytes(p, bytes);
    }
  };
  auto got = [](const fs::path& p) {
    if (fs::is_directory(p)) return std::string("a folder");
    return fs::exists(p) ? ReadBytes(p) : std::string("none");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(data_home / "zanthor");
    put(own, c.own);
    put(moved, c.moved);
    put(note, c.noted ? "/elsewhere/vorx.dat\n" + own_line : none);
    WithGame([&](Vorx& game) {
      EXPECT_EQ(std::string(game.TextOf(ControlId::wait).view()), c.wait);
      EXPECT_EQ(std::string(game.TextOf(ControlId::HighSc).view()), c.high);
      game.SaveRecord();
    });
    EXPECT_EQ(got(own), c.own_after);
    EXPECT_EQ(got(moved), c.moved_after);
    const std::string note_after = got(note);
    EXPECT_EQ(note_after.find(own_line) != std::string::npos, c.noted_after) << note_after;
    // Another folder's line stays as it was.
    if (c.noted) {
      EXPECT_NE(note_after.find("/elsewhere/vorx.dat\n"), std::string::npos);
    }
  }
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
