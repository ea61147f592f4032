// Where a run finds its pictures and keeps its record, from the folders it has: one choice,
// made in one place (platform/record/record_place.h).
#include "platform/record/record_place.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zanthor {
namespace {

TEST(ChooseRunPlaces, TheFolderAndTheRecordsPlaces) {
  struct Case {
    const char* what;
    // In order: the folder given with --folder, the executable's, the share folders and the user
    // data folder; an empty string means there is none.
    RunFolders folders;
    // Stands in for the disk: the callback below only looks names up here, so no case depends on
    // folders that exist on the machine.
    std::set<std::string> with_pictures;  // the folders that hold the game's pictures
    // The chosen folder, then the record's path, its fallback and the user data folder.
    RunPlaces expect;
  };
  // The order counts: when both hold the pictures, the first is taken.
  const std::vector<std::string> shares = {"/usr/local/share/zanthor", "/usr/share/games/zanthor"};
  // A given folder wins even without pictures; next comes the executable's folder if it has them,
  // then the first share folder that does, and failing all, the executable's again. The record
  // lies beside the pictures with the user data folder as fallback, except when a share folder is
  // chosen: then it goes straight to the user data folder. The fallback is empty where it would
  // repeat the path or no user data folder exists.
  const Case cases[] = {
      {"--folder, whatever the others hold",
       {"/games/z", "/src/build", shares, "/home/a/.local/share/zanthor"},
       {"/src/build", "/usr/share/games/zanthor"},
       {"/games/z",
        {"/games/z/vorx.dat", "/home/a/.local/share/zanthor/vorx.dat",
         "/home/a/.local/share/zanthor"}}},
      {"--folder with a separator at its end",
       {"/games/z/", "/src/build", shares, "/home/a/.local/share/zanthor"},
       {},
       {"/games/z/",
        {"/games/z/vorx.dat", "/home/a/.local/share/zanthor/vorx.dat",
         "/home/a/.local/share/zanthor"}}},
      {"a source build: the executable's folder holds the pictures",
       {"", "/src/build", shares, "/home/a/.local/share/zanthor"},
       {"/src/build", "/usr/share/games/zanthor"},
       {"/src/build",
        {"/src/build/vorx.dat", "/home/a/.local/share/zanthor/vorx.dat",
         "/home/a/.local/share/zanthor"}}},
      {"an installed game: the first share folder with the pictures, the record the user's",
       {"", "/usr/games", shares, "/home/a/.local/share/zanthor"},
       {"/usr/share/games/zanthor"},
       {"/usr/share/games/zanthor",
        {"/home/a/.local/share/zanthor/vorx.dat", "", "/home/a/.local/share/zanthor"}}},
      {"an installed game without a user data folder keeps no record",
       {"", "/usr/games", shares, ""},
       {"/usr/local/share/zanthor", "/usr/share/games/zanthor"},
       {"/usr/local/share/zanthor", {"", "", ""}}},
      {"no pictures anywhere: the executable's folder, which the missing picture names",
       {"", "/opt/z/bin", shares, "/home/a/.local/share/zanthor"},
       {},
       {"/opt/z/bin",
        {"/opt/z/bin/vorx.dat", "/home/a/.local/share/zanthor/vorx.dat",
         "/home/a/.local/share/zanthor"}}},
      {"no user data folder: no fallback",
       {"/games/z", "", {}, ""},
       {},
       {"/games/z", {"/games/z/vorx.dat", "", ""}}},
      {"--folder naming the user data folder itself: no fallback",
       {"/home/a/.local/share/zanthor", "", {}, "/home/a/.local/share/zanthor"},
       {},
       {"/home/a/.local/share/zanthor",
        {"/home/a/.local/share/zanthor/vorx.dat", "", "/home/a/.local/share/zanthor"}}},
      {"the root folder", {"/", "", {}, ""}, {}, {"/", {"/vorx.dat", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Names are matched as exact strings, so a folder in with_pictures must be spelled just as it
    // is in folders.
    const RunPlaces got = ChooseRunPlaces(
        c.folders, [&c](const std::string& folder) { return c.with_pictures.count(folder) > 0; });
    // The folder is expected back exactly as given, with any separator at its end, while the
    // record's path gets no doubled one: "/games/z/" gives "/games/z/vorx.dat" and "/" gives
    // "/vorx.dat".
    EXPECT_EQ(got.folder, c.expect.folder);
    EXPECT_EQ(got.record.path, c.expect.record.path);
    EXPECT_EQ(got.record.fallback, c.expect.record.fallback);
    EXPECT_EQ(got.record.user_data_folder, c.expect.record.user_data_folder);
  }
}

}  // namespace
}  // namespace zanthor
