// Key scripts played by the built program, checked on their traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game_support.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

// Runs one key script to its end in a newly made game folder and returns the trace, one JSON value
// per record, so a test can find an event by index and count frames from it. `extra` is appended
// to the command line as further options, such as a starting round.
std::vector<nlohmann::json> Play(const std::string& script, const std::string& extra = "") {
  const test::TempFolder folder = test::MakeGameFolder("scenario");
  const fs::path trace = folder / "trace.jsonl";
  const std::string command = std::string(ZANTHOR_BUILD_DIR) + "/zanthor --headless --folder " +
                              folder.string() + " --input " + ZANTHOR_SOURCE_DIR +
                              "/tests/scripts/" + script + " --trace " + trace.string() + " " +
                              extra;
  // An ASSERT can't be used in a function that returns a value, so after a failed run the trace is
  // still parsed and the caller's own checks go on.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(trace);
  return test::ParseTrace(std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST(Scenario, RoundOneIsClearedAndRoundTwoFollows) {
  const auto lines = Play("round_clear.txt");
  // Zero doubles as "not found", which is why the search ends at the first match and the ASSERT
  // below rejects 0.
  size_t clear = 0;
  for (size_t i = 0; i < lines.size() && !clear; ++i) {
    if (lines[i]["Text"]["ROUND"] == "2") clear = i;
  }
  ASSERT_GT(clear, 0u);
  const nlohmann::json& last = lines[clear];
  EXPECT_EQ(last["RestartCount"], 200);
  // The kill's own frame counts as 1, so 60 is reached 59 records later.
  EXPECT_EQ(last["EndTimer"], 60);
  EXPECT_EQ(last["Text"]["Score"], "1200");
  EXPECT_EQ(last["Text"]["Mshp"], "3");
  // The count began in the frame of the last kill, 59 frames earlier.
  EXPECT_EQ(lines[clear - 59]["EnemiesLeft"], 0);
  EXPECT_EQ(lines[clear - 60]["EnemiesLeft"], 1);
  // Then the tick between the rounds, and round 2 with the second stage (its last
  // record has no VY of its own).
  EXPECT_EQ(lines[clear + 1]["kind"], "tick");
  EXPECT_EQ(lines[clear + 2]["Objects"]["8"].dump(), "[0,0,1,1,150,64,512,0,-32,0,-32,0]");
}

TEST(Scenario, ShipsAreLostUntilTheGameIsOver) {
  const auto lines = Play("sit_still.txt");
  std::vector<size_t> hits;
  size_t over = 0, title = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    // Relies on ShipHit being 1 in a single record per hit; a second such record would break the
    // count of three.
    if (lines[i]["ShipHit"] == 1) hits.push_back(i);
    if (!over && lines[i]["TitlePending"] == 1) over = i;
    // The first tick after the game-over record marks the return to the title.
    if (over && !title && lines[i]["kind"] == "tick") title = i;
  }
  ASSERT_EQ(hits.size(), 3u);
  // Each hit: the bomb sound, then the restart 79 frames later with one ship fewer.
  EXPECT_NE(lines[hits[0]]["Sounds"].dump().find("BombSnd play"), std::string::npos);
  EXPECT_EQ(lines[hits[0] + 79]["ShipHit"], 0);
  EXPECT_EQ(lines[hits[0] + 79]["Text"]["Mshp"], "2");
  EXPECT_EQ(lines[hits[0] + 78]["ShipHit"], 10);
  EXPECT_EQ(over, hits[2] + 79);
  EXPECT_EQ(lines[over]["Text"]["GETREADY"], "GAME OVER");
  // Counts the records strictly between the two: over at 500 and title at 698 would give 197.
  EXPECT_EQ(title - over - 1, 197u);
  EXPECT_EQ(lines[title]["Text"]["Mshp"], "3");
  EXPECT_EQ(lines[title]["GameStarted"], 0);
}

TEST(Scenario, PassingTenThousandPointsAwardsAShip) {
  const auto lines = Play("extra_ship.txt", "--round 32");
  size_t award = 0;
  for (size_t i = 0; i < lines.size() && !award; ++i) {
    if (lines[i]["ExtendCount"] == 1) award = i;
  }
  ASSERT_GT(award, 0u);
  // Points come in steps, so the mark may be jumped over; the records on either side must straddle
  // it.
  EXPECT_LT(std::stol(lines[award - 1]["Text"]["Score"].get<std::string>()), 10000);
  EXPECT_GE(std::stol(lines[award]["Text"]["Score"].get<std::string>()), 10000);
  auto ships = [&](size_t i) { return std::stol(lines[i]["Text"]["Mshp"].get<std::string>()); };
  EXPECT_EQ(ships(award), ships(award - 1) + 1);
  // The quotes and comma in the pattern require the rewind to come directly before the play, in
  // the same record.
  EXPECT_NE(lines[award]["Sounds"].dump().find("ExtendSnd prev\",\"ExtendSnd play"),
            std::string::npos);
}

TEST(Scenario, TheSameScriptGivesTheSameTrace) {
  const auto a = Play("round_clear.txt", "--round 7");
  const auto b = Play("round_clear.txt", "--round 7");
  EXPECT_EQ(a, b);
  // Two empty traces would also be equal, so a minimum length is needed.
  EXPECT_GT(a.size(), 300u);
}

}  // namespace
}  // namespace zanthor
