// The effects' mixer: the channels' commands (rewind, play, pause) and their sum.
#include "lib/sound_engine/mix/effect_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zanthor {
namespace {

using Op = EffectMixer::Command;
constexpr size_t kShot = 2, kBomb = 1, kSoul = 3;

// What a channel adds onto a silent buffer of `n` samples.
std::vector<int32_t> MixOf(EffectMixer& mixer, size_t n) {
  std::vector<int32_t> out(n, 0);
  mixer.Mix(out.data(), n);
  return out;
}

TEST(EffectMixer, CommandsRewindPlayAndPauseAChannel) {
  EffectMixer mixer;
  mixer.Load(kShot, {1, 2, 3, 4, 5, 6, 7, 8});
  using V = std::vector<int32_t>;
  struct Step {
    const char* what;
    std::vector<Op> commands;
    size_t mix;
    V want;
  };
  const std::vector<Step> steps = {
      {"nothing before a play", {}, 2, {0, 0}},
      {"play sounds it from its start", {Op::Play}, 3, {1, 2, 3}},
      {"stop pauses it", {Op::Stop}, 2, {0, 0}},
      {"play goes on from there", {Op::Play}, 2, {4, 5}},
      {"play while it sounds changes nothing", {Op::Play}, 1, {6}},
      {"rewound, it is cut off", {Op::Rewind}, 2, {0, 0}},
      {"and plays from its start again", {Op::Play}, 2, {1, 2}},
      {"to its end, then silence", {}, 8, {3, 4, 5, 6, 7, 8, 0, 0}},
      {"after its end neither stop nor play sounds it", {Op::Stop, Op::Play}, 2, {0, 0}},
      {"rewinding brings it back", {Op::Rewind, Op::Play}, 2, {1, 2}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (Op c : step.commands) mixer.Send(kShot, c);
    EXPECT_EQ(MixOf(mixer, step.mix), step.want);
  }
}

TEST(EffectMixer, ChannelsAddOntoTheSum) {
  EffectMixer mixer;
  mixer.Load(kShot, {30000, -30000, 100, 5});
  mixer.Load(kBomb, {30000, -30000, -300});
  mixer.Load(kSoul, {});  // no sound: its commands do nothing
  for (size_t c : {kShot, kBomb, kSoul}) {
    mixer.Send(c, Op::Play);
  }
  std::vector<int32_t> out = {10, 10, 10, 10, 10};  // the tune, mixed in first
  mixer.Mix(out.data(), out.size());
  EXPECT_EQ(out, (std::vector<int32_t>{60010, -59990, -190, 15, 10}));  // the limiter's to tame
  EXPECT_FALSE(mixer.Sounding(kShot));
  EXPECT_FALSE(mixer.Sounding(kSoul));

  // A sound loaded anew is rewound and silent until played.
  mixer.Load(kShot, {7, 7});
  EXPECT_EQ(MixOf(mixer, 2), (std::vector<int32_t>{0, 0}));
  mixer.Send(kShot, Op::Play);
  EXPECT_EQ(MixOf(mixer, 2), (std::vector<int32_t>{7, 7}));
}

}  // namespace
}  // namespace zanthor
