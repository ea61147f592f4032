// The installed program finds its data in its share folder and keeps its record in the
// user's data folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/media/bmp.h"
#include "platform/media/png.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the installed and built programs through the shell and judges them by exit status, by the
// files they leave and by what they print. The first test installs into a temporary folder, plays
// a short key script from there and then reads the trace and the record. The others use the build
// folder directly, so they need the program and its icons built beforehand. Every command goes
// through this helper, which returns the raw wait status: zero can be compared as it is, but
// another exit code must be taken out with WEXITSTATUS.
int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(Install, PutsEverythingInItsPlaceAndRunsFromThere) {
  const zanthor::test::TempFolder install("install");
  const fs::path& root = install.path();
  ASSERT_EQ(Shell("cmake --install " ZANTHOR_BUILD_DIR " --prefix " + root.string() + " >/dev/null"), 0);
  for (const char* f : {"bin/zanthor", "share/zanthor/vorx.bmp", "share/zanthor/back.bmp",
                        "share/applications/zanthor.desktop",
                        "share/icons/hicolor/32x32/apps/zanthor.png",
                        "share/icons/hicolor/256x256/apps/zanthor.png",
                        "share/icons/hicolor/scalable/apps/zanthor.svg",
                        "share/metainfo/invalid.zanthor.Zanthor.metainfo.xml",
                        "share/man/man6/zanthor.6.gz"}) {
    EXPECT_TRUE(fs::exists(root / f)) << f;
  }
  // Nothing in the test makes this folder, so the run has to create it before it can keep a record
  // there.
  const fs::path home = root / "data-home";
  const fs::path trace = root / "trace.jsonl";
  // The variable stands after the pipe so that it reaches the program and not printf. The
  // pipeline's status is that of the program, its last command.
  ASSERT_EQ(Shell("printf '1 ctrl\\n3\\n' | XDG_DATA_HOME=" + home.string() + " " +
                  (root / "bin/zanthor").string() + " --headless --input - --trace " +
                  trace.string()),
            0);
  EXPECT_EQ(fs::file_size(home / "zanthor" / "vorx.dat"), 8u);
  EXPECT_FALSE(fs::exists(root / "share/zanthor/vorx.dat"));
  std::ifstream in(trace);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // Links are resolved here because the temporary folder may be reached through one, and the trace
  // is searched for this exact spelling.
  const std::string share = fs::weakly_canonical(root / "share/zanthor").string();
  // The command is a string inside JSON, so its quotes and its one backslash appear escaped in the
  // line.
  EXPECT_NE(second.find("open \\\"" + share + "\\\\bgm.mid\\\""), std::string::npos) << second;
}

// The menu shows at 32 pixels exactly the icon the window carries.
TEST(Install, MenuIconAt32IsTheWindowIcon) {
  zanthor::Surface icon;
  std::string error;
  ASSERT_TRUE(zanthor::LoadBmpFile(ZANTHOR_BUILD_DIR "/zanthor-icon.bmp", icon, error)) << error;
  std::ifstream in(ZANTHOR_BUILD_DIR "/icons/zanthor-32.png", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(png, zanthor::EncodePngKeyed(icon, 0xFF00FF));
}

TEST(CommandLine, HelpVersionAndBadOptions) {
  const std::string zanthor = ZANTHOR_BUILD_DIR "/zanthor";
  // The status is grep's, so this checks the text printed and not the program's own exit code.
  EXPECT_EQ(Shell(zanthor + " --help | grep -q -- --headless"), 0);
  EXPECT_EQ(Shell(zanthor + " --version | grep -q '^zanthor 1\\.1'"), 0);
  EXPECT_EQ(WEXITSTATUS(Shell(zanthor + " --frobnicate 2>/dev/null")), 2);
  EXPECT_EQ(WEXITSTATUS(Shell(zanthor + " --headless --round 0 2>/dev/null")), 2);
  // The first script line is valid, so the refusal comes from the second.
  EXPECT_EQ(WEXITSTATUS(Shell("printf '1 ctrl\\nbogus\\n' | " + zanthor +
                              " --headless --input - 2>/dev/null")),
            2);
}

TEST(CommandLine, DumpTablesPrintsTheThreeTables) {
  const zanthor::test::TempFolder folder("tables");
  const fs::path out = folder / "tables.json";
  ASSERT_EQ(Shell(std::string(ZANTHOR_BUILD_DIR "/zanthor --dump-tables > ") + out.string()), 0);
  std::ifstream in(out);
  std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  ASSERT_EQ(json.rfind("{\"SpriteSize\":[1,1,2,2,", 0), 0u);
  // Counts the commas up to the first closing bracket and adds one: [1,1,2] has two commas, so 3.
  // This holds for flat, non-empty arrays; a missing key gives 1, which fails the checks below.
  auto count = [&](const std::string& key) {
    const size_t from = json.find("\"" + key + "\":[");
    const size_t to = json.find(']', from);
    size_t n = 1;
    for (size_t i = from; i < to; ++i) n += json[i] == ',';
    return n;
  };
  EXPECT_EQ(count("SpriteSize"), 50u);
  EXPECT_EQ(count("SpriteTiles"), 201u);
  EXPECT_EQ(count("StageTable"), 7501u);
  EXPECT_NE(json.find("\"StageTable\":[1,150,96,0,0,0,32,1,150,96,530,"), std::string::npos);
}

}  // namespace
