// Sound over SDL2_mixer: four effect channels and the music device's command strings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zanthor {

class SdlAudio {
 public:
  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void OpenChannel(Channel channel, const std::string& path);
  void ChannelCommand(Channel channel, SoundCommand command);
  uint32_t SendMusicCommand(const char* command, char* reply, uint32_t reply_length);
};

}  // namespace zanthor
