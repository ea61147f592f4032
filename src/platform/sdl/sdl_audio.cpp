#include "platform/sdl/sdl_audio.h"

#include "platform/mci_command.h"

namespace zanthor {

SdlAudio::SdlAudio() = default;
SdlAudio::~SdlAudio() = default;
void SdlAudio::OpenChannel(Channel, const std::string&) {}
void SdlAudio::ChannelCommand(Channel, SoundCommand) {}
uint32_t SdlAudio::SendMusicCommand(const char*, char*, uint32_t) { return kMciErrorNotOpen; }

}  // namespace zanthor
