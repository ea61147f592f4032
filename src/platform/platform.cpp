#include "platform/platform.h"

#include "platform/bmp.h"

namespace zanthor {

const char* ChannelName(Channel channel) {
  switch (channel) {
    case Channel::ExtendSnd: return "ExtendSnd";
    case Channel::BombSnd: return "BombSnd";
    case Channel::ShotSnd: return "ShotSnd";
    case Channel::SoulSnd: return "SoulSnd";
    case Channel::kCount: break;
  }
  return "?";
}

const char* SoundCommandWord(SoundCommand command) {
  switch (command) {
    case SoundCommand::Prev: return "prev";
    case SoundCommand::Play: return "play";
    case SoundCommand::Stop: return "stop";
  }
  return "?";
}

void Platform::SetFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder_ = std::move(folder);
}

std::string Platform::PathOf(const char* literal) const {
  std::string path = folder_;
  for (const char* p = literal; *p; ++p) path += (*p == '\\') ? '/' : *p;
  return path;
}

std::string Platform::RecordPathOf(const char* literal) const {
  if (record_folder_.empty()) return PathOf(literal);
  std::string path = record_folder_;
  for (const char* p = literal; *p; ++p) path += (*p == '\\') ? '/' : *p;
  return path;
}

bool Platform::LoadPicture(const char* literal, Surface& into, std::string& error) {
  return LoadBmpFile(PathOf(literal), into, error);
}

}  // namespace zanthor
