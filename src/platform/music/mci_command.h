// The music device's command strings, read the way the game writes them:
//   open "PATH" type sequencer alias NAME
//   play NAME [from 0] | stop NAME | close NAME | status NAME mode
// The path of an open command runs from the first double quote to the last
// `" type sequencer alias ` of the string, the words the game puts after it; so a path
// holding double quotes (or those very words) is read whole, and can never change the
// alias or what the command does. Anything else is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zanthor {

enum class MciVerb : uint8_t { Open, Play, Stop, Close, StatusMode, Unknown };

struct MciCommand {
  MciVerb verb = MciVerb::Unknown;
  std::string_view name;    // the device alias: letters, digits and underscores
  std::string_view path;    // open only: the file, between the quotes
  bool from_start = false;  // play only: "from 0" was given
};

// Error codes the device answers with.
constexpr uint32_t kMciOk = 0;
constexpr uint32_t kMciErrorUnrecognizedCommand = 261;
constexpr uint32_t kMciErrorHardware = 262;  // no sound device, or no way to play MIDI
constexpr uint32_t kMciErrorNotOpen = 263;   // no device of that name is open
constexpr uint32_t kMciErrorFileNotFound = 275;
constexpr uint32_t kMciErrorDuplicateAlias = 289;
constexpr uint32_t kMciErrorInvalidFile = 296;  // the file is there but cannot be played

bool ParseMciCommand(std::string_view text, MciCommand& out);

// Writes a reply word as the device does: at most reply_length - 1 characters and a
// terminating NUL, nothing when no reply is wanted (no buffer or a length of 0).
void WriteMciReply(std::string_view word, char* reply, uint32_t reply_length);

}  // namespace zanthor
