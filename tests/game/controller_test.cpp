// Whole sessions: the play controller, the frame loop's rhythm, the round set-up, the
// title, game over and extra ships, read off the trace of each step.
#include <gtest/gtest.h>

#include <fstream>

#include "game_support.h"

namespace zanthor {
namespace {

using test::Session;

TEST(Controller, CtrlStartsARoundAndEscSavesAndQuits) {
  Session s("1 ctrl\n100\n1 esc\n");
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  ASSERT_EQ(lines.size(), 102u);
  // The tick that starts the round ends before the set-up, with the title's state.
  EXPECT_EQ(lines[0]["kind"], "tick");
  EXPECT_EQ(lines[0]["GameStarted"], 1);
  EXPECT_EQ(lines[0]["Visible"]["Spd"], 0);
  EXPECT_EQ(lines[0]["Text"]["GETREADY"], "PUSH [Ctrl] TO START");
  EXPECT_EQ(lines[0]["Mci"].dump(), "[\"stop midifile \",\"close midifile\"]");
  EXPECT_EQ(lines[0]["Master"], "black");
  // The set-up belongs to the first frame: music, pause and the round's picture.
  EXPECT_EQ(lines[1]["kind"], "frame");
  EXPECT_EQ(lines[1]["Sleeps"].dump(), "[0,0]");
  EXPECT_NE(lines[1]["Mci"].dump().find("type sequencer alias midifile"), std::string::npos);
  EXPECT_EQ(lines[1]["Master"], "back");
  EXPECT_EQ(lines[1]["Text"]["POINTdisp"], "");
  EXPECT_EQ(lines[1]["Visible"]["ZANTHOR"], 0);
  EXPECT_EQ(lines[1]["ShipY"], 400);
  // The quit line: saved, music stopped, nothing drawn.
  EXPECT_EQ(lines[101]["kind"], "quit");
  EXPECT_EQ(lines[101]["Drawn"].dump(), "[]");
  EXPECT_EQ(lines[101]["Mci"].dump(), "[\"stop midifile \",\"close midifile\"]");
  std::ifstream record(s.folder() / "vorx.dat", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), 8u);
}

TEST(Controller, CtrlAndEscTogetherQuitBeforeAnyRound) {
  Session s("1 ctrl esc\n");
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["kind"], "quit");
  EXPECT_EQ(lines[0]["GameStarted"], 1);
  EXPECT_EQ(lines[0]["Master"], "black");
}

TEST(Controller, TheTitleWaitsAndAUsedUpScriptQuits) {
  Session s("3\n");
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2]["kind"], "tick");
  EXPECT_EQ(lines[2]["GameStarted"], 0);
  EXPECT_EQ(lines[2]["Mci"].dump(), "[]");  // only the first tick shows the title
  EXPECT_EQ(lines[3]["kind"], "quit");
}

TEST(FrameLoop, FlushesEveryEleventhFrameAcrossRounds) {
  Session s("1 ctrl\n30\n");
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  for (size_t step = 2; step <= 31; ++step) {
    EXPECT_EQ(lines[step - 1]["PumpCount"], static_cast<long>((step - 1) % 11));
  }
}

TEST(FrameLoop, LeftWinsOverRightAndUpOverDown) {
  Session s("1 ctrl\n2 left right up down\n");
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  EXPECT_EQ(lines[1]["KeyLeft"], 1);
  EXPECT_EQ(lines[1]["KeyRight"], 0);
  EXPECT_EQ(lines[1]["KeyUp"], 1);
  EXPECT_EQ(lines[1]["KeyDown"], 0);
  EXPECT_EQ(lines[2]["ShipDir"], 13);
  EXPECT_EQ(lines[2]["ShipX"], 274);
}

TEST(FrameLoop, TheSpeedIsRoundedHalfToEven) {
  struct Case {
    const char* wait;
    const char* sleeps;  // the first frame: the get-ready pause, then the frame's delay
  } cases[] = {{"2.5", "[500,2]"}, {"3.5", "[700,4]"}, {"10", "[2000,10]"}, {"0", "[0,0]"},
               {"0.0025", "[0,0]"}, {"", "[0,0]"}};  // an empty box falls back to its last value
  for (const Case& c : cases) {
    Session s("1 ctrl\n1\n");
    s.OnStep([&](uint64_t step, StepKind, Vorx& game) {
      if (step == 1) game.SetText(ControlId::wait, c.wait);
    });
    ASSERT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Lines()[1]["Sleeps"].dump(), c.sleeps) << c.wait;
  }
}

TEST(RoundStart, ARestartKeepsRemainsAndAGoneSoul) {
  Session s("1 ctrl\n100\n");
  s.OnStep([](uint64_t step, StepKind, Vorx& g) {
    if (step == 2) {
      g.Objects[1].State = 10;  // remains
      g.Objects[1].Kind = 10;
      g.Objects[2].State = 2;   // still exploding
      g.Objects[50].Present = 0;  // the soul flew off
      g.Objects[51].Present = 0;  // the reflector was taken
      g.ShipHit = 10;
      g.EndTimer = 69;  // the restart comes in the next frame
    }
  });
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  const nlohmann::json& after = lines[2];
  EXPECT_EQ(after["Text"]["Mshp"], "2");
  EXPECT_EQ(after["RestartCount"], 1);
  EXPECT_EQ(after["ShipHit"], 0);
  EXPECT_EQ(after["Objects"]["1"].dump().substr(0, 7), "[10,0,1");   // remains stay
  EXPECT_EQ(after["Objects"]["2"].dump().substr(0, 7), "[0,0,1,");  // back to life
  EXPECT_EQ(after["Objects"]["50"].dump().substr(0, 7), "[0,0,0,");  // no soul
  EXPECT_EQ(after["Objects"]["51"].dump().substr(0, 7), "[0,0,1,");  // reflector back
  EXPECT_NE(after["Mci"].dump().find("open"), std::string::npos);  // round 1: music again
}

TEST(RoundStart, TheNextRoundKeepsTheMusicAndTheScore) {
  Session s("1 ctrl\n70\n3\n");
  s.OnStep([](uint64_t step, StepKind, Vorx& g) {
    if (step == 2) {
      for (int i = 1; i <= 20; ++i) g.Objects[i].Present = 0;  // the round is clear
      g.SetText(ControlId::Score, "1234");
    }
  });
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  // Frames 3 to 62 count to 60; step 63 is the tick between the rounds.
  EXPECT_EQ(lines[61]["Text"]["ROUND"], "2");
  EXPECT_EQ(lines[61]["RestartCount"], 200);
  EXPECT_EQ(lines[60]["RestartCount"], 0);
  EXPECT_EQ(lines[62]["kind"], "tick");
  EXPECT_EQ(lines[62]["RestartCount"], 200);
  EXPECT_EQ(lines[63]["Mci"].dump(), "[\"status midifile mode\"]");  // no restart in round 2
  EXPECT_EQ(lines[63]["Text"]["Score"], "1234");
}

TEST(GameOver, TheTailRunsToTwoHundredSetUpsAndTheHighScoreIsTakenFirst) {
  // One ship left: the restart's call ends the game, so the tail is 199 frames.
  Session s("1 ctrl\n400\n");
  uint64_t game_over_step = 0;
  uint64_t title_step = 0;
  s.OnStep([&](uint64_t step, StepKind kind, Vorx& g) {
    if (step == 2) {
      g.SetText(ControlId::Mshp, "1");
      g.SetText(ControlId::Score, "5000");
      g.SetText(ControlId::HighSc, "1600");
      g.ShipHit = 10;
      g.EndTimer = 69;
    }
    if (g.TitlePending == 1 && game_over_step == 0) {
      game_over_step = step;
      g.SetText(ControlId::Score, "9000");  // points in the tail do not count
    }
    if (kind == StepKind::Tick && step > 1 && title_step == 0) title_step = step;
  });
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  ASSERT_EQ(game_over_step, 3u);
  const nlohmann::json& over = lines[game_over_step - 1];
  EXPECT_EQ(over["Text"]["HighSc"], "5000");
  EXPECT_EQ(over["Text"]["GETREADY"], "GAME OVER");
  EXPECT_EQ(over["Visible"]["wait"], 1);
  EXPECT_EQ(over["Master"], "black");
  EXPECT_EQ(title_step - game_over_step - 1, 199u);
  EXPECT_EQ(lines[title_step - 2]["Text"]["Mshp"], "-199");
  // The next tick shows the title with a fresh game.
  const nlohmann::json& title = lines[title_step - 1];
  EXPECT_EQ(title["Text"]["Score"], "0");
  EXPECT_EQ(title["Text"]["Mshp"], "3");
  EXPECT_EQ(title["Text"]["HighSc"], "5000");
  EXPECT_EQ(title["GameStarted"], 0);
}

TEST(GameOver, ThreeShipsLostInRoundOneLeaveATailOf197Frames) {
  // Sitting still in round 1, the ship is shot down three times.
  Session s("1 ctrl\n20000\n");
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  size_t over = 0, title = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!over && lines[i]["TitlePending"] == 1) over = i;
    if (over && !title && lines[i]["kind"] == "tick") title = i;
  }
  ASSERT_GT(over, 0u);
  ASSERT_GT(title, over);
  EXPECT_EQ(title - over - 1, 197u);
  // In round 1 the tail restarts the music in every frame.
  EXPECT_NE(lines[over + 5]["Mci"].dump().find("play midifile from 0"), std::string::npos);
}

TEST(Extend, AKillPastTenThousandAwardsAShip) {
  Session s("1 ctrl\n1\n1 ctrl\n40\n");
  s.OnStep([](uint64_t step, StepKind, Vorx& g) {
    if (step == 2) {
      g.SetText(ControlId::Score, "9800");
      ObjectRecord& e = g.Objects[1];
      e = ObjectRecord{};
      e.Present = 1;
      e.Kind = 1;
      e.X = 260;  // under the target 128 pixels above the ship
      e.Y = 262;
      for (int i = 2; i <= 20; ++i) g.Objects[i].Present = 0;
    }
  });
  ASSERT_EQ(s.Run(), 0);
  const auto lines = s.Lines();
  const nlohmann::json& burst = lines[3 + 31 - 1];  // launched in step 3, bursts in its 32nd frame
  EXPECT_EQ(burst["ShotState"], 0);
  EXPECT_EQ(burst["Text"]["Score"], "10100");
  EXPECT_EQ(burst["Text"]["Mshp"], "4");
  EXPECT_EQ(burst["ExtendCount"], 1);
  EXPECT_EQ(burst["Sounds"], nlohmann::json::array({"ExtendSnd prev", "ExtendSnd play",
                                                     "SoulSnd stop", "ShotSnd stop",
                                                     "BombSnd prev", "BombSnd play"}));
}

TEST(Title, TheFirstTitleCanStartAtAChosenRound) {
  Session s("1 ctrl\n1\n");
  ASSERT_EQ(s.Run(51), 0);
  const auto lines = s.Lines();
  EXPECT_EQ(lines[0]["Text"]["ROUND"], "51");
  // Stage 11 with every Slowness lowered by 8.
  const std::string first = lines[1]["Objects"]["1"].dump();
  const auto list = StageList(11);
  const std::string expect = "[0,0,1," + std::to_string(list[0]) + "," +
                             std::to_string(list[1]) + "," + std::to_string(list[2] - 8) + ",";
  EXPECT_EQ(first.substr(0, expect.size()), expect);
}

}  // namespace
}  // namespace zanthor
