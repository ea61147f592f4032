// The game's music over the headless platform: the tune of a folder however it is spelled,
// and the game's check of the device's mode word.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/vorx.h"
#include "midi_files.h"
#include "platform/headless/headless_platform.h"
#include "platform/music/mci_command.h"
#include "temp_folder.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

using test::OpenCommand;
using test::TempFolder;

// The game's folder stands in the open command as it is spelled, however odd: blanks,
// double quotes, backslashes, even the command's own words. The device opens the tune in
// that folder all the same.
TEST(MusicDevice, FindsTheTuneInAnyFolderTheGamePlaysFrom) {
  for (const char* name :
       {"with blanks", "with \"quote", "back\\slash", "a\" type sequencer alias x"}) {
    const TempFolder folder(name);
    fs::copy_file(fs::path(ZANTHOR_BUILD_DIR) / "bgm.mid", folder / "bgm.mid");
    HeadlessPlatform headless(nullptr, nullptr, {});
    headless.SetFolder(folder.string());
    Vorx game(headless);
    EXPECT_EQ(headless.SendMusicCommand(OpenCommand(folder.string()).c_str(), nullptr, 0), kMciOk)
        << name;
    EXPECT_EQ(headless.SendMusicCommand("play midifile from 0", nullptr, 0), kMciOk) << name;
    char reply[16] = "";
    EXPECT_EQ(headless.SendMusicCommand("status midifile mode", reply, 15), kMciOk) << name;
    EXPECT_STREQ(reply, "playing") << name;
  }
}

// Answers the status query with a given word and code, and keeps every command.
class ScriptedMusicPlatform : public HeadlessPlatform {
 public:
  ScriptedMusicPlatform(const char* word, uint32_t code)
      : HeadlessPlatform(nullptr, nullptr, {}), word_(word), code_(code) {}
  uint32_t SendMusicCommand(const char* command, char* reply, uint32_t reply_length) override {
    sent.emplace_back(command);
    if (std::strcmp(command, "status midifile mode") != 0) return kMciOk;
    if (word_ != nullptr) WriteMciReply(word_, reply, reply_length);
    return code_;
  }
  std::vector<std::string> sent;

 private:
  const char* word_;
  uint32_t code_;
};

TEST(KeepMusicPlaying, RestartsOnlyWhenTheFirstSevenLettersSayStopped) {
  struct Case {
    const char* word;  // null: the reply buffer is left as the game filled it
    uint32_t code;
    bool restarts;
  };
  const Case cases[] = {
      {"stopped", kMciOk, true},
      {"STOPPED", kMciOk, true},
      {"Stopped.", kMciOk, true},
      {"stoppedx", kMciOk, true},
      {"stop", kMciOk, false},
      {"playing", kMciOk, false},
      {" stopped", kMciOk, false},
      {nullptr, kMciOk, false},
      {"stopped", kMciErrorNotOpen, false},
      {"stopped", kMciErrorHardware, true},  // only "not open" ends the check
  };
  for (const Case& c : cases) {
    ScriptedMusicPlatform platform(c.word, c.code);
    Vorx game(platform);
    game.KeepMusicPlaying();
    ASSERT_FALSE(platform.sent.empty());
    EXPECT_EQ(platform.sent.front(), "status midifile mode");
    const bool restarted = platform.sent.size() == 2 && platform.sent[1] == "play midifile from 0";
    EXPECT_EQ(restarted, c.restarts) << (c.word ? c.word : "(blanks)") << " code " << c.code;
    EXPECT_LE(platform.sent.size(), 2u);
  }
}

}  // namespace
}  // namespace zanthor
