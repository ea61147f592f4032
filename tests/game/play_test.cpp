// The rules of play, phase by phase, on a game set up as at the start of round 1.
#include <gtest/gtest.h>

#include "game_support.h"

namespace zanthor {
namespace {

// Each test gets a fresh game, and the tests call single phases such as EnemyPass or LostShip
// directly, so nothing runs between those calls that the test does not do itself. State that one
// phase leaves for another, such as ShotState or the draw lists, has to be set or cleared by hand.
class PlayTest : public ::testing::Test {
 protected:
  test::GameFixture f;
  // A reference into f, so f must stay declared above it: members are initialised in declaration
  // order.
  Vorx& g = f.game;

  void SetUp() override {
    g.TitlePending = 0;
    g.ShowTitle();
    g.StartGame();
    // An empty playfield unless a test places enemies.
    for (int i = 1; i <= 55; ++i) g.Objects[i] = ObjectRecord{};
    EmptyLists();
  }
  // Element 0 of a list is its count, so zeroing it empties the list while the old entries stay
  // behind it. Tests that look at one frame's drawing call this before the phase, or they would
  // read sprites of earlier frames.
  void EmptyLists() {
    g.BackList[0] = 0;
    g.SortedList[0] = 0;
    g.FrontList[0] = 0;
  }
  // The slot is wiped first, so a second call for the same slot replaces the enemy, and references
  // from the first call then show the new one. State starts at its default; a test that wants a
  // wreck or an explosion sets it after this call.
  ObjectRecord& Enemy(int slot, uint8_t kind, int16_t x, int16_t y, int16_t vx = 0,
                      int16_t vy = 0) {
    ObjectRecord& e = g.Objects[slot];
    e = ObjectRecord{};
    e.Present = 1;
    e.Kind = kind;
    e.Slowness = 64;
    e.X = x;
    e.Y = y;
    e.VX = vx;
    e.VY = vy;
    return e;
  }
  // The sprites of a list, in order.
  std::vector<int> Sprites(const FixedArray<int16_t, 0, 765>& list) {
    std::vector<int> out;
    // Entries are three values wide and start at index 1, the sprite first: entries 1, 2 and 3
    // have theirs at 1, 4 and 7.
    for (int k = 1; k <= list[0]; ++k) out.push_back(list[3 * k - 2]);
    return out;
  }
};

// The table fits s = (dx² + dy²) / 10000, n = s rounded, m = n / 2 + 3 rounded, and velocity =
// offset * 8 / m, with halves going to even. For 150,50: s is 2.5, n is 2, m is 4, so the velocity
// is 300,100. For 490,70 the double lies just above 24.5, so n is 25 and m 16, giving 245; an
// exact 24.5 would give n 24, m 15 and 261.
TEST_F(PlayTest, BulletSpeedFollowsTheDistance) {
  struct Case {
    int dx, dy;    // offset from the bullet's start to the ship-centred position
    int vx, vy;
  } cases[] = {
      {100, 0, 200, 0},   // s 1, n 1, m 4 (3.5 to even)
      {300, 0, 300, 0},   // s 9, n 9, m 8 (7.5 to even)
      {50, 0, 133, 0},    // s 0.25, n 0, m 3
      {150, 50, 300, 100},
      {490, 70, 245, 35},  // s just above 24.5 in double precision
      {-100, -300, -100, -300},  // s 10, n 10, m 8
      {0, 0, 0, 0},
  };
  g.ShipX = 280;
  g.ShipY = 400;
  for (const Case& c : cases) {
    // Frees the slots so that each launch lands in slot 1, the one read below.
    for (int j = 1; j <= kBulletSlots; ++j) g.Bullets[j].Active = 0;
    ObjectRecord e;
    e.Slowness = 48;
    // The bullet starts 24 to the right of the enemy, so the aim point is ShipX + 8. With dx 100
    // the enemy stands at 164, the bullet starts at 188 and the aim is 288.
    e.X = static_cast<int16_t>(g.ShipX - 16 - c.dx);
    e.Y = static_cast<int16_t>(g.ShipY - 16 - c.dy);
    g.LaunchBullet(e);
    const BulletRecord& b = g.Bullets[1];
    EXPECT_EQ(b.VX, c.vx) << c.dx << "," << c.dy;
    EXPECT_EQ(b.VY, c.vy) << c.dx << "," << c.dy;
    EXPECT_EQ(b.X, e.X + 24);
    EXPECT_EQ(b.Slowness, 48);
  }
}

TEST_F(PlayTest, BulletLaunchTakesTheFirstFreeSlotAndNeverOverwrites) {
  for (int j = 1; j <= kBulletSlots; ++j) g.Bullets[j].Active = 1;
  g.Bullets[40].Active = 0;
  g.Bullets[41].Active = 0;
  ObjectRecord e;
  e.Slowness = 64;
  g.LaunchBullet(e);
  EXPECT_EQ(g.Bullets[40].Active, 1);
  EXPECT_EQ(g.Bullets[41].Active, 0);
  g.Bullets[41].Active = 1;
  const BulletRecord before = g.Bullets[70];
  g.LaunchBullet(e);  // all busy: nothing happens
  EXPECT_EQ(g.Bullets[70].VX, before.VX);
}

// The part of a pixel left over is carried to the next frame, which is why a constant velocity
// gives a single step of 2 among steps of 1. The steps are compared one by one, since a total
// would not show in which frame the extra pixel comes.
TEST_F(PlayTest, EnemiesMoveBySubPixels) {
  ObjectRecord& e = Enemy(1, 1, 100, 100, 40, 0);
  int moves[8];
  for (int& m : moves) {
    const int x = e.X;
    g.EnemyPass();
    m = e.X - x;
  }
  const int expect[8] = {1, 1, 1, 1, 2, 1, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(moves[i], expect[i]) << "frame " << i + 1;
}

// Enemies are held to x 0 to 512 and y 0 to 384. At an edge the velocity gets the sign that points
// inwards: 510 moving at 128 stops at 512 and leaves with -128.
TEST_F(PlayTest, WallsTurnTheVelocityInwards) {
  struct Case {
    int16_t x, y, vx, vy;
    int16_t ex, ey, evx, evy;
  } cases[] = {
      {510, 100, 128, 0, 512, 100, -128, 0},
      {1, 100, -128, 0, 0, 100, 128, 0},
      {100, 383, 0, 96, 100, 384, 0, -96},
      {100, 0, 0, -100, 0 + 100, 0, 0, 100},
      {530, 0, 0, 32, 512, 0, 0, 32},  // a start beyond the edge comes back, vertical speed kept
  };
  for (const Case& c : cases) {
    ObjectRecord& e = Enemy(1, 1, c.x, c.y, c.vx, c.vy);
    g.EnemyPass();
    EXPECT_EQ(e.X, c.ex);
    EXPECT_EQ(e.Y, c.ey);
    EXPECT_EQ(e.VX, c.evx);
    EXPECT_EQ(e.VY, c.evy);
  }
}

// The two are 63 pixels apart and moving towards each other, which still counts as close. VY is
// not zero, so a wrong turn on the level axis would show.
TEST_F(PlayTest, CloseEnemiesTurnAwayFromEachOther) {
  ObjectRecord& a = Enemy(1, 1, 100, 200, 16, -8);
  ObjectRecord& b = Enemy(2, 1, 163, 200, -16, 8);
  g.EnemyPass();
  EXPECT_EQ(a.VX, -16);  // away on x
  EXPECT_EQ(b.VX, 16);
  EXPECT_EQ(a.VY, -8);   // level: y unchanged
  EXPECT_EQ(b.VY, 8);
}

TEST_F(PlayTest, SeparationIgnoresInactiveNeighboursButTurnsAnyPresentEnemy) {
  ObjectRecord& a = Enemy(1, 1, 100, 200, 16, 0);
  ObjectRecord& wreck = Enemy(2, 10, 130, 200, -4, 0);
  // State 10 with Kind 10 is what a finished explosion leaves behind.
  wreck.State = 10;
  g.EnemyPass();
  EXPECT_EQ(a.VX, 16);      // the remains do not push
  EXPECT_EQ(wreck.VX, 4);   // but they are turned by the active enemy
}

TEST_F(PlayTest, SteeringClimbsTowardsTheShipWithinSixtyFour) {
  g.ShipX = 500;
  g.ShipY = 0;
  ObjectRecord& e = Enemy(1, 2, 100, 100, 64, -100);
  g.EnemyPass();
  EXPECT_EQ(e.VX, 64);    // 65 is out of range: the step is undone
  EXPECT_EQ(e.VY, -100);  // beyond the range: left as it is
  // This reuses slot 1, so e and h are now the same record and e's old values are gone.
  ObjectRecord& h = Enemy(1, 2, 300, 100, 0, 0);
  g.ShipX = 100;
  g.ShipY = 100;
  g.EnemyPass();
  EXPECT_EQ(h.VX, -1);
  EXPECT_EQ(h.VY, 0);
}

// On each axis a hit needs an offset from -55 to 23; -56 and 24 already miss.
TEST_F(PlayTest, TheBurstHitsEnemiesOverlappingTheTargetCentre) {
  struct Case {
    int dx, dy;
    bool hit;
  } cases[] = {{-56, 0, false}, {-55, 0, true}, {23, 23, true}, {24, 0, false},
               {0, -56, false}, {0, -55, true}, {0, 24, false}};
  for (const Case& c : cases) {
    // Repeated for each case because the score must be back at 0: the check expects exactly 300
    // after a hit, not a running sum. It has to come before the shot and the enemy are placed, as
    // it blanks the object slots.
    SetUp();
    g.ShotState = 2;
    g.TargetX = 200;
    g.TargetY = 200;
    ObjectRecord& e = Enemy(1, 1, static_cast<int16_t>(200 + c.dx), static_cast<int16_t>(200 + c.dy));
    g.EnemyPass();
    EXPECT_EQ(e.State == 1, c.hit) << c.dx << "," << c.dy;
    EXPECT_EQ(g.TextOf(ControlId::Score).view(), c.hit ? "300" : "0");
  }
}

TEST_F(PlayTest, OneBurstCanDestroySeveralEnemies) {
  g.ShotState = 2;
  g.TargetX = 200;
  g.TargetY = 200;
  Enemy(1, 1, 190, 190);
  Enemy(2, 24, 210, 190);
  g.EnemyPass();
  // 300 for the enemy of kind 1 and 1600 for the one of kind 24.
  EXPECT_EQ(g.TextOf(ControlId::Score).view(), "1900");
  EXPECT_EQ(g.Objects[1].State, 1);
  EXPECT_EQ(g.Objects[2].State, 1);
  // Each kill: explosion image 4 queued in the front list.
  EXPECT_EQ(Sprites(g.FrontList), (std::vector<int>{4, 4}));
}

TEST_F(PlayTest, AnExplosionShowsFourImagesThenLeavesRemains) {
  ObjectRecord& e = Enemy(1, 3, 100, 100);
  e.State = 1;
  std::vector<int> images;
  for (int frame = 0; frame < 18; ++frame) {
    EmptyLists();
    g.EnemyPass();
    const auto s = Sprites(g.FrontList);
    // 0 stands for a frame in which no explosion image was queued.
    images.push_back(s.empty() ? 0 : s[0]);
  }
  const std::vector<int> expect = {4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 0, 0};
  EXPECT_EQ(images, expect);
  EXPECT_EQ(e.State, 10);
  EXPECT_EQ(e.Kind, 10);
  EXPECT_EQ(g.SortedList[1], 20);  // drawn as the remains, key 0
}

TEST_F(PlayTest, TheSoulChainsItsKills) {
  // Kinds 1, 1 and 2 in the soul's way: the chain is worth 300, 600, then 1600.
  g.ShipX = 100;
  g.ShipY = 200;
  g.FaceDX = 1;
  g.FaceDY = 0;
  ObjectRecord& soul = g.Objects[50];
  soul.Present = 1;
  soul.X = 100;
  soul.Y = 200;
  Enemy(1, 1, 150, 180);
  Enemy(2, 1, 260, 180);
  Enemy(3, 2, 400, 180);
  std::vector<std::string> shown;
  // The frame limit makes a soul that never leaves fail the checks below instead of hanging the
  // test.
  for (int frame = 0; frame < 120 && soul.Present == 1; ++frame) {
    g.SoulPhase();
    // The ship has to stand on the soul only for the first call, which sets it flying along
    // FaceDX, to the right. The three enemies wait at x 150, 260 and 400, so they are met in that
    // order.
    g.ShipX = 0;  // the ship moves away after the touch
    // Only changes are kept. The box shows the running sum of the chain: 300, then 300 + 600 =
    // 900, then 900 + 1600 = 2500.
    if (shown.empty() || shown.back() != g.TextOf(ControlId::POINTdisp).view()) {
      shown.emplace_back(g.TextOf(ControlId::POINTdisp).view());
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"", "300", "900", "2500"}));
  EXPECT_EQ(g.TextOf(ControlId::Score).view(), "2500");
  EXPECT_EQ(g.ChainValue, 1600);
  EXPECT_TRUE(g.Control(ControlId::POINTdisp).visible);
  EXPECT_EQ(soul.Present, 0);  // flew off the right edge
}

TEST_F(PlayTest, TheReflectorTurnsEveryEnemyAndBulletSlot) {
  g.ShipX = 200;
  g.ShipY = 200;
  ObjectRecord& r = g.Objects[51];
  r.Present = 1;
  r.X = 224;
  r.Y = 176;
  Enemy(1, 2, 0, 0, 10, -20);
  g.Objects[7].VX = 3;  // an absent slot turns too
  g.Bullets[1] = {1, 64, 10, 10, 0, 0, 50, -60};
  // Slot 70 is not active, yet its velocity turns as well: the reflector does not look at Active
  // or Present.
  g.Bullets[70] = {0, 64, 10, 10, 0, 0, -5, 0};
  g.ReflectorPhase();
  EXPECT_EQ(g.Objects[1].VX, -10);
  EXPECT_EQ(g.Objects[1].VY, 20);
  EXPECT_EQ(g.Objects[7].VX, -3);
  EXPECT_EQ(g.Bullets[1].VX, -50);
  EXPECT_EQ(g.Bullets[1].VY, 60);
  EXPECT_EQ(g.Bullets[70].VX, 5);
  EXPECT_EQ(r.Present, 0);
  EXPECT_EQ(g.SortedList[1], 22);  // still drawn in the frame it is taken
}

// The wreck takes 9 frames to reach ShipHit 10, then EndTimer counts 70 more up to the restart,
// which makes 79.
TEST_F(PlayTest, TheShipExplodesAndRestartsInFrameSeventyNine) {
  g.ShipHit = 1;  // hit in frame h
  std::vector<int> images;
  int restart_frame = 0;
  for (int frame = 1; frame <= 90 && restart_frame == 0; ++frame) {
    EmptyLists();
    // Read before the call, because a change in RestartCount is how the loop notices the restart.
    const int16_t restarts = g.RestartCount;
    g.LostShip();
    if (g.RestartCount != restarts) restart_frame = frame;
    const auto s = Sprites(g.FrontList);
    if (frame <= 12) images.push_back(s.empty() ? 0 : s[0]);
  }
  EXPECT_EQ(images, (std::vector<int>{4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 7, 7}));
  EXPECT_EQ(restart_frame, 79);
  EXPECT_EQ(g.TextOf(ControlId::Mshp).view(), "2");
  EXPECT_EQ(g.ShipHit, 0);
  EXPECT_EQ(g.FrontList[0], 0);  // the restart drops what was queued
}

// The clear count and the wreck's hold share EndTimer, and the restart comes when it reaches 70.
// With 30 already counted, 40 frames of hold remain.
TEST_F(PlayTest, AHitDuringTheClearCountShortensTheHold) {
  for (int frame = 0; frame < 30; ++frame) g.RoundClearTest();
  EXPECT_EQ(g.EndTimer, 30);
  g.ShipHit = 1;
  int held = 0;
  while (g.ShipHit != 0 && held < 100) {
    g.RoundClearTest();  // does not count while the ship explodes
    g.LostShip();
    if (g.ShipHit == 10) ++held;
  }
  EXPECT_EQ(held, 40);
}

TEST_F(PlayTest, TheRoundEndsOnTheSixtiethClearFrame) {
  int frames = 0;
  // Ending the round sets RestartCount to 200, so the loop stops on the very call that moves on to
  // round 2.
  while (g.RestartCount < 200) {
    g.EnemiesLeft = 0;
    g.RoundClearTest();
    ++frames;
  }
  EXPECT_EQ(frames, 60);
  EXPECT_EQ(g.TextOf(ControlId::ROUND).view(), "2");
}

// Each pressed axis moves 3 pixels, on diagonals too, and the ship stays within x 0 to 544 and y
// up to 416: 543,415 becomes 544,416. Direction and facing follow the keys even when the edge
// stops the move, as in the row that starts at x 0.
TEST_F(PlayTest, ShipSteersInEightDirectionsWithinThePlayfield) {
  struct Case {
    int left, up, right, down;
    int16_t x, y, ex, ey, dir, dx, dy;
  } cases[] = {
      {1, 0, 0, 0, 100, 100, 97, 100, 11, -1, 0},  {0, 1, 0, 0, 100, 100, 100, 97, 9, 0, -1},
      {0, 0, 1, 0, 100, 100, 103, 100, 10, 1, 0},  {0, 0, 0, 1, 100, 100, 100, 103, 8, 0, 1},
      {1, 1, 0, 0, 100, 100, 97, 97, 13, -1, -1},  {1, 0, 0, 1, 100, 100, 97, 103, 14, -1, 1},
      {0, 1, 1, 0, 100, 100, 103, 97, 15, 1, -1},  {0, 0, 1, 1, 100, 100, 103, 103, 16, 1, 1},
      {1, 0, 0, 0, 0, 200, 0, 200, 11, -1, 0},     {0, 0, 1, 1, 543, 415, 544, 416, 16, 1, 1},
  };
  for (const Case& c : cases) {
    g.ShipX = c.x;
    g.ShipY = c.y;
    g.KeyLeft = static_cast<int16_t>(c.left);
    g.KeyUp = static_cast<int16_t>(c.up);
    g.KeyRight = static_cast<int16_t>(c.right);
    g.KeyDown = static_cast<int16_t>(c.down);
    g.KeyFire = 0;
    g.ShipAndShot();
    EXPECT_EQ(g.ShipX, c.ex);
    EXPECT_EQ(g.ShipY, c.ey);
    EXPECT_EQ(g.ShipDir, c.dir);
    EXPECT_EQ(g.FaceDX, c.dx);
    EXPECT_EQ(g.FaceDY, c.dy);
  }
}

TEST_F(PlayTest, EveryShotNeedsItsOwnPressAndBurstsInItsThirtySecondFrame) {
  g.KeyFire = 1;
  int burst_frame = 0;
  for (int frame = 1; frame <= 40; ++frame) {
    g.ShipAndShot();
    if (g.ShotState == 2) {
      burst_frame = frame;
      g.ShotState = 0;  // as the frame's end does
    }
  }
  EXPECT_EQ(burst_frame, 32);
  EXPECT_EQ(g.TargetY, 400 - 128);
  EXPECT_EQ(g.ShotState, 0);  // Ctrl still held: no second shot
  g.KeyFire = 0;
  // The release must be seen by a call of its own. Without this one the key would look held all
  // along and the next press would launch nothing.
  g.ShipAndShot();
  g.KeyFire = 1;
  g.ShipAndShot();
  EXPECT_EQ(g.ShotState, 1);
}

TEST_F(PlayTest, AWreckNeitherSteersNorFiresButItsShotFliesOn) {
  g.KeyFire = 1;
  g.ShipAndShot();
  g.ShipHit = 3;
  g.KeyLeft = 1;
  // The launch frame and these 31 make 32, the same flight time as for a ship that is not hit.
  for (int i = 0; i < 31; ++i) g.ShipAndShot();
  EXPECT_EQ(g.ShipX, 280);
  EXPECT_EQ(g.ShotState, 2);
}

// Offsets from -7 to 23 hit. VX 1000 carries the bullet several pixels to the right in the frame,
// so a test of the new place would turn the miss at -8 into a hit and the hit at 23 into a miss.
// The bullet stays active after it hits.
TEST_F(PlayTest, BulletsHitTheShipsCentreFromTheirOldPlace) {
  struct Case {
    int16_t dx, dy;
    bool hit;
  } cases[] = {{-8, 0, false}, {-7, 0, true}, {23, 23, true}, {24, 0, false}, {0, -8, false}};
  for (const Case& c : cases) {
    g.ShipHit = 0;
    g.ShipX = 200;
    g.ShipY = 200;
    g.Bullets[1] = {1, 64, static_cast<int16_t>(200 + c.dx), static_cast<int16_t>(200 + c.dy), 0, 0,
                    1000, 0};
    g.BulletPass();
    EXPECT_EQ(g.ShipHit == 1, c.hit) << c.dx << "," << c.dy;
    EXPECT_EQ(g.Bullets[1].Active, 1);
  }
}

TEST_F(PlayTest, ABulletLeavingIsDrawnOnceMore) {
  g.Bullets[1] = {1, 64, 560, 100, 0, 0, 129, 0};
  EmptyLists();
  g.BulletPass();
  EXPECT_EQ(g.Bullets[1].X, 561);
  EXPECT_EQ(g.Bullets[1].Active, 0);
  EXPECT_EQ(Sprites(g.FrontList), std::vector<int>{12});
}

// With a count of 0 the next ship is due at 10000, with a count of n at n times 40000. One call
// awards at most one ship: 45000 with a count of 0 raises it only to 1.
TEST_F(PlayTest, ExtraShipsAtTenThousandAndEveryFortyThousand) {
  struct Case {
    const char* score;
    int32_t count_before;
    bool award;
  } cases[] = {{"9999", 0, false}, {"10000", 0, true}, {"39999", 1, false},
               {"40000", 1, true}, {"45000", 0, true}, {"79999", 2, false}, {"80000", 2, true}};
  for (const Case& c : cases) {
    g.SetText(ControlId::Score, c.score);
    g.SetText(ControlId::Mshp, "3");
    g.ExtendCount = c.count_before;
    g.CheckExtend();
    EXPECT_EQ(g.ExtendCount, c.count_before + (c.award ? 1 : 0)) << c.score;
    EXPECT_EQ(g.TextOf(ControlId::Mshp).view(), c.award ? "4" : "3") << c.score;
  }
  g.SetText(ControlId::Score, "10000");
  g.ExtendCount = 0;
  g.CheckExtend();
  g.CheckExtend();  // the next threshold is 40000
  EXPECT_EQ(g.ExtendCount, 1);
}

// From round 11 on the stages repeat every 40 rounds, and each repeat adds 8 to the bonus up to
// 24. Round 91 is 80 past 11, two repeats, so it is stage 11 with bonus 16. Round 32767, the
// largest an int16_t holds, is 32756 past 11, which leaves 36 after whole repeats: stage 47, bonus
// still 24.
TEST(Stages, RoundsBeyondFiftyReplayStagesElevenToFifty) {
  struct Case {
    int16_t round, stage, bonus;
  } cases[] = {{1, 1, 0},   {50, 50, 0}, {51, 11, 8},  {90, 50, 8},
               {91, 11, 16}, {131, 11, 24}, {32767, 47, 24}};
  for (const Case& c : cases) {
    const StageChoice s = ChooseStage(c.round);
    EXPECT_EQ(s.stage, c.stage) << c.round;
    EXPECT_EQ(s.wrap_bonus, c.bonus) << c.round;
  }
}

}  // namespace
}  // namespace zanthor
