// The music device: the game's command strings read and refused, and the one state machine
// that answers them over a back end that plays the tune.
#include "platform/music/music_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "midi_files.h"
#include "platform/music/mci_command.h"

namespace zanthor {
namespace {

using test::OpenCommand;

struct ParseCase {
  const char* text;
  bool ok;
  MciVerb verb = {};
  const char* name = "";
  const char* path = "";
  bool from_start = false;
};

TEST(MciCommand, ReadsTheGamesStringsAndRefusesAnythingElse) {
  const ParseCase cases[] = {
      {"open \"/games/my zanthor\\bgm.mid\" type sequencer alias midifile", true, MciVerb::Open,
       "midifile", "/games/my zanthor\\bgm.mid", false},
      {"play midifile from 0", true, MciVerb::Play, "midifile", "", true},
      {"play midifile", true, MciVerb::Play, "midifile", "", false},
      {"stop midifile ", true, MciVerb::Stop, "midifile", "", false},
      {"close midifile", true, MciVerb::Close, "midifile", "", false},
      {"status midifile mode", true, MciVerb::StatusMode, "midifile", "", false},
      // A folder holding double quotes, or the command's own words, is read whole as the
      // path: the game's own words come last.
      {"open \"/games/a\"b\\bgm.mid\" type sequencer alias midifile", true, MciVerb::Open,
       "midifile", "/games/a\"b\\bgm.mid", false},
      {"open \"/x\" type sequencer alias other \"\\bgm.mid\" type sequencer alias midifile", true,
       MciVerb::Open, "midifile", "/x\" type sequencer alias other \"\\bgm.mid", false},
      {"open \"/x\" type sequencer alias midi\"file", false},
      {"open \"/x\" type sequencer alias midi file", false},
      {"open \"\" type sequencer alias midifile", false},
      {"open \"/x\\bgm.mid\"type sequencer alias midifile", false},
      {"open \"/x\\bgm.mid\" type sequencer alias", false},
      {"open \"/x\\bgm.mid type sequencer alias midifile", false},
      {"play \"midifile\" from 0", false},
      {"play midifile from 5", false},
      {"status midifile position", false},
      {"seek midifile to start", false},
      {"", false},
  };
  for (const ParseCase& c : cases) {
    MciCommand out;
    ASSERT_EQ(ParseMciCommand(c.text, out), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(out.verb, c.verb) << c.text;
    EXPECT_EQ(out.name, c.name) << c.text;
    EXPECT_EQ(out.path, c.path) << c.text;
    EXPECT_EQ(out.from_start, c.from_start) << c.text;
  }
}

TEST(MciCommand, ReplyIsCutToTheBufferAndEnded) {
  char reply[8];
  std::memset(reply, '#', sizeof reply);
  WriteMciReply("stopped", reply, 5);
  EXPECT_STREQ(reply, "stop");
  WriteMciReply("stopped", reply, 0);  // no reply wanted: the buffer stays as it was
  EXPECT_STREQ(reply, "stop");
}

// A back end that keeps what the device asked of it.
struct LoggingTune final : MusicBackEnd {
  uint32_t Load(const std::string& path) override {
    log += "load " + path + ";";
    return path.find("missing") == std::string::npos ? kMciOk : kMciErrorFileNotFound;
  }
  void PlayFromStart() override { log += "start;"; }
  void Resume() override { log += "resume;"; }
  void Pause() override { log += "pause;"; }
  bool Ended() const override { return ended; }
  std::string log;
  bool ended = false;
};

TEST(MusicDevice, AnswersTheGamesStringsAsOneDevice) {
  LoggingTune tune;
  MusicDevice device(
      tune, [](std::string_view p, std::string& file) { file = "<" + std::string(p) + ">"; });
  struct Step {
    const char* command;
    uint32_t code;
    const char* reply;  // the mode word, for a status query
    const char* asked;  // what the back end was asked
  };
  const Step steps[] = {
      {"status midifile mode", kMciErrorNotOpen, "", ""},  // nothing open yet
      {"play midifile from 0", kMciErrorNotOpen, "", ""},
      {"stop midifile ", kMciErrorNotOpen, "", ""},
      {"close midifile", kMciErrorNotOpen, "", ""},
      {"open \"/g/missing\\bgm.mid\" type sequencer alias midifile", kMciErrorFileNotFound, "",
       "load </g/missing\\bgm.mid>;"},
      {"status midifile mode", kMciErrorNotOpen, "", ""},
      {"open \"/g\\bgm.mid\" type sequencer alias midifile", kMciOk, "", "load </g\\bgm.mid>;"},
      {"status midifile mode", kMciOk, "stopped", ""},  // opened, not yet played
      {"open \"/g\\bgm.mid\" type sequencer alias midifile", kMciErrorDuplicateAlias, "", ""},
      {"status bgm mode", kMciErrorNotOpen, "", ""},  // a name that is not open
      {"play midifile", kMciOk, "", "start;"},        // at its start: from the beginning
      {"status midifile mode", kMciOk, "playing", ""},
      {"stop midifile ", kMciOk, "", "pause;"},
      {"status midifile mode", kMciOk, "stopped", ""},
      {"play midifile", kMciOk, "", "resume;"},  // on from where it stopped
      {"play midifile from 0", kMciOk, "", "start;"},
      {"seek midifile to start", kMciErrorUnrecognizedCommand, "", ""},
      {"close midifile", kMciOk, "", "pause;"},
      {"status midifile mode", kMciErrorNotOpen, "", ""},
      {"close midifile", kMciErrorNotOpen, "", ""},
  };
  for (const Step& step : steps) {
    tune.log.clear();
    char reply[16] = "";
    EXPECT_EQ(device.Command(step.command, reply, 15), step.code) << step.command;
    EXPECT_STREQ(reply, step.reply) << step.command;
    EXPECT_EQ(tune.log, step.asked) << step.command;
  }
  // A tune played to its end says so.
  device.Command("open \"/g\\bgm.mid\" type sequencer alias midifile", nullptr, 0);
  device.Command("play midifile from 0", nullptr, 0);
  tune.ended = true;
  char reply[16] = "";
  EXPECT_EQ(device.Command("status midifile mode", reply, 15), kMciOk);
  EXPECT_STREQ(reply, "stopped");
}

}  // namespace
}  // namespace zanthor
