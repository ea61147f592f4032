/*
 * Runs parsed commands against the back end and tracks one open tune. An open must come first, and
 * the later commands must give its alias; after a close a new open is needed.
 */
#include "platform/music/music_device.h"

#include "platform/music/mci_command.h"

namespace zanthor {

uint32_t MusicDevice::Command(const char* text, char* reply, uint32_t reply_length) {
  MciCommand c;
  if (text == nullptr || !ParseMciCommand(text, c)) return kMciErrorUnrecognizedCommand;
  if (c.verb == MciVerb::Open) {
    if (open_) return kMciErrorDuplicateAlias;
    native_path_(c.path, file_);
    // The state changes only once the load has succeeded, so a failed open can simply be repeated.
    if (const uint32_t error = back_end_.Load(file_); error != kMciOk) return error;
    open_ = true;
    alias_.assign(c.name);
    playing_ = false;
    at_start_ = true;
    return kMciOk;
  }
  if (!open_ || c.name != alias_) return kMciErrorNotOpen;
  switch (c.verb) {
    case MciVerb::Play:
      if (c.from_start || at_start_) {
        back_end_.PlayFromStart();
      } else {
        back_end_.Resume();
      }
      playing_ = true;
      at_start_ = false;
      break;
    case MciVerb::Stop:
      back_end_.Pause();
      playing_ = false;
      break;
    case MciVerb::Close:
      back_end_.Pause();
      playing_ = false;
      open_ = false;
      break;
    case MciVerb::StatusMode:
      // A tune that ran out still has `playing_` set, so the back end is asked as well.
      WriteMciReply(playing_ && !back_end_.Ended() ? "playing" : "stopped", reply, reply_length);
      break;
    default:
      return kMciErrorUnrecognizedCommand;
  }
  return kMciOk;
}

}  // namespace zanthor
