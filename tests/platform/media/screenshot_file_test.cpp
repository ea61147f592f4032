// Where F12 pictures go, and their names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/media/png.h"
#include "platform/media/screenshot_file.h"
#include "platform/record/record_file.h"
#include "temp_folder.h"

namespace zanthor {
namespace {

TEST(PicturesDirFromUserDirs, ReadsTheSetting) {
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/pics/\"\n",
       "/data/pics"},
      {"XDG_PICTURES_DIR = \"$HOME/Pictures\"\r\n", "/home/ann/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
      {"XDG_PICTURES_DIR=\"relative/path\"\n", ""},  // not a form the file may use
      {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},     // unquoted
      {"XDG_PICTURES_DIRS=\"/x\"\n", ""},
      {"XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\n", "/b"},  // the last one wins
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PicturesDirFromUserDirs(c.text, "/home/ann"), c.expect) << c.text;
}

TEST(PicturesFolder, TakesTheFirstFolderThatExists) {
  namespace fs = std::filesystem;
  const test::TempFolder folder("pictures-home");
  const fs::path& home = folder.path();
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Bilder");
  fs::create_directories(home / "Pictures");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

  std::map<std::string, std::string> env = {{"HOME", home.string()}};
  auto getenv = [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  auto is_folder = [](const std::string& p) { return fs::is_directory(p); };

  EXPECT_EQ(PicturesFolder(getenv, is_folder), (home / "Bilder").string());
  env["XDG_PICTURES_DIR"] = (home / "Pictures").string();
  EXPECT_EQ(PicturesFolder(getenv, is_folder), (home / "Pictures").string());
  env["XDG_PICTURES_DIR"] = (home / "missing").string();  // not a folder: the file's
  EXPECT_EQ(PicturesFolder(getenv, is_folder), (home / "Bilder").string());
  fs::remove_all(home / "Bilder");
  EXPECT_EQ(PicturesFolder(getenv, is_folder), (home / "Pictures").string());
  env["XDG_CONFIG_HOME"] = (home / "elsewhere").string();  // a config folder without the file
  fs::remove_all(home / "Pictures");
  // None is a folder: the one named first, to be made.
  EXPECT_EQ(PicturesFolder(getenv, is_folder), (home / "missing").string());
  env.erase("XDG_PICTURES_DIR");
  EXPECT_EQ(PicturesFolder(getenv, is_folder), (home / "Pictures").string());
  env.erase("HOME");
  EXPECT_EQ(PicturesFolder(getenv, is_folder), "");
}

// F12's picture goes to the pictures folder, made when it is missing; when that cannot be
// had, to the user's data folder (the player's own, wherever the game is installed), and
// the note says why. Never to the program's folder.
TEST(WriteScreenshotIn, ThePicturesFolderElseTheDataFolder) {
  namespace fs = std::filesystem;
  enum Folder { kNone, kThere, kMissing, kBlocked };  // kBlocked: a file stands in its place
  struct Case {
    const char* what;
    Folder pictures, data;
    const char* went;  // "pictures", "data" or "" (nowhere)
    const char* note;  // a part of the note (or of the error, when it went nowhere)
  } cases[] = {
      {"a pictures folder", kThere, kThere, "pictures", ""},
      {"a pictures folder to be made", kMissing, kThere, "pictures", ""},
      {"one that cannot be made", kBlocked, kMissing, "data", "cannot be made"},
      {"none named (no HOME)", kNone, kThere, "data", "no pictures folder is named"},
      {"neither", kBlocked, kBlocked, "", "nor in"},
      {"no folder at all", kNone, kNone, "", "no user data folder"},
  };
  Surface picture;
  picture.Resize(4, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempFolder home("screenshot-home");
    auto place = [&home](Folder f, const char* name) {
      const fs::path p = home / name / "deeper";
      if (f == kThere) fs::create_directories(p);
      if (f == kBlocked) std::ofstream(home / name) << "a file, not a folder";
      return f == kNone ? std::string() : p.string();
    };
    const std::string pictures = place(c.pictures, "Pictures");
    const std::string data = place(c.data, "data");
    std::string path, note, error;
    const bool ok =
        WriteScreenshotIn(picture, "zanthor-1.png", pictures, data, MakeFolders, path, note, error);
    const std::string went = c.went;
    ASSERT_EQ(ok, !went.empty()) << error;
    if (ok) {
      EXPECT_EQ(path, (went == "pictures" ? pictures : data) + "/zanthor-1.png");
      EXPECT_EQ(fs::file_size(path), EncodePng(picture).size());
      EXPECT_NE(note.find(c.note), std::string::npos) << note;
      EXPECT_EQ(note.empty(), went == "pictures") << note;
    } else {
      EXPECT_NE(error.find(c.note), std::string::npos) << error;
    }
  }
}

// A settings file that is no file of its own (a FIFO nobody writes, a folder) is passed
// over at once: the window never waits on it.
TEST(PicturesFolder, PassesOverASettingsFileThatIsNoFile) {
  namespace fs = std::filesystem;
  for (const char* kind : {"fifo", "folder"}) {
    SCOPED_TRACE(kind);
    const test::TempFolder folder("pictures-odd");
    const fs::path& home = folder.path();
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Pictures");
    const fs::path dirs = home / ".config" / "user-dirs.dirs";
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(mkfifo(dirs.c_str(), 0644), 0);
    } else {
      fs::create_directories(dirs);
    }
    auto getenv = [&home](const char* name) -> const char* {
      static std::string value;
      if (std::string(name) != "HOME") return nullptr;
      value = home.string();
      return value.c_str();
    };
    auto is_folder = [](const std::string& p) { return fs::is_directory(p); };
    EXPECT_EQ(PicturesFolder(getenv, is_folder), (home / "Pictures").string());
  }
}

TEST(ScreenshotName, IsTheLocalTime) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  EXPECT_EQ(ScreenshotName(t), "zanthor-20260105-070809.png");
}

}  // namespace
}  // namespace zanthor
