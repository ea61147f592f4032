// The background music: one MIDI tune under the device name "midifile", restarted at
// every set-up of round 1, looped by a check at the end of every frame, silenced on the
// title.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "game/vorx.h"

namespace zanthor {

void Vorx::StartMusic() {
  MciSendString("stop midifile ", nullptr, 0);
  MciSendString("close midifile", nullptr, 0);
  // The path stands between double quotes, so a folder with blanks works. The command is
  // built in place: this runs every frame of a game lost in round 1.
  char command[4200];
  const int n = std::snprintf(command, sizeof command,
                              "open \"%s\\bgm.mid\" type sequencer alias midifile",
                              platform_.Folder().c_str());
  if (n > 0 && static_cast<size_t>(n) < sizeof command) {
    MciSendString(command, nullptr, 0);
  }
  MciSendString("play midifile from 0", nullptr, 0);
}

void Vorx::StopMusic() {
  MciSendString("stop midifile ", nullptr, 0);
  MciSendString("close midifile", nullptr, 0);
}

void Vorx::KeepMusicPlaying() {
  char reply[17];
  std::memset(reply, ' ', 16);
  reply[16] = '\0';
  const uint32_t result = MciSendString("status midifile mode", reply, 15);
  if (result == kMciErrorInvalidDeviceName) return;
  char mode[8];
  for (int i = 0; i < 7; ++i) {
    mode[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(reply[i])));
  }
  mode[7] = '\0';
  if (std::strcmp(mode, "STOPPED") == 0) {
    MciSendString("play midifile from 0", nullptr, 0);
  }
}

}  // namespace zanthor
