/*
 * Connects the game's own file names and music commands to the system. Paths are the run's folder
 * followed by the game's literal with its backslashes converted; pictures are cached and read
 * again when their file's stamp changes. UsePlaces belongs before the first picture is loaded,
 * because a cache entry keeps the path it was made with.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/media/bmp.h"
#include "platform/music/mci_command.h"
#include "platform/system/files.h"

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

// Trailing slashes are dropped because the game's literals have to bring their own leading
// separator; a bare "/" stays.
void Platform::UsePlaces(const RunPlaces& places) {
  std::string folder = places.folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder_ = std::move(folder);
  record_.KeepAt(places.record);
}

namespace {

// The game writes its file names with backslashes.
void AppendNative(std::string& path, std::string_view game_path) {
  for (char c : game_path) path += c == '\\' ? kPathSeparator : c;
}

}  // namespace

std::string Platform::PathOf(std::string_view literal) const {
  std::string path = folder_;
  AppendNative(path, literal);
  return path;
}

// The run's folder is copied unchanged, as a backslash in it may be part of a real name; only the
// rest is converted. With folder "/g/z" and separator '/', "/g/z\m\a.mid" becomes "/g/z/m/a.mid".
// Requiring a backslash after the prefix keeps "/g/z2" from matching.
void Platform::MusicPath(std::string_view mci_path, std::string& file) const {
  const std::string_view folder = folder_;
  file.clear();
  if (mci_path.size() > folder.size() && mci_path.substr(0, folder.size()) == folder &&
      mci_path[folder.size()] == '\\') {
    file += folder;
    mci_path.remove_prefix(folder.size());
  }
  AppendNative(file, mci_path);
}

void Platform::SetMusicBackEnd(MusicBackEnd& back_end) {
  // The mapper holds `this`, so this object must stay where it is while the device is in use.
  music_ = std::make_unique<MusicDevice>(
      back_end, [this](std::string_view mci_path, std::string& file) { MusicPath(mci_path, file); });
}

uint32_t Platform::SendMusicCommand(const char* command, char* reply, uint32_t reply_length) {
  return music_ ? music_->Command(command, reply, reply_length) : kMciErrorHardware;
}

bool Platform::LoadPicture(const char* literal, Surface& into, std::string& error) {
  CachedPicture* entry = nullptr;
  for (CachedPicture& c : pictures_) {
    if (c.literal == literal) entry = &c;
  }
  if (!entry) {
    entry = &pictures_.emplace_back();
    entry->literal = literal;
    entry->path = PathOf(literal);
  }
  FileStamp stamp;
  if (!StampOf(entry->path, stamp, error)) {
    // Clearing the stamp makes the file be read afresh when it is back, even if it returns with
    // the stamp it had.
    entry->stamp = FileStamp{};
    return false;
  }
  if (!(stamp == entry->stamp)) {
    if (!LoadBmpFile(entry->path, entry->picture, error)) {
      entry->stamp = FileStamp{};
      return false;
    }
    // Stored only after a successful decode, so the stamp describes the picture that is held.
    entry->stamp = stamp;
  }
  // Same size, same buffer: the copy reuses what `into` already holds.
  into.Resize(entry->picture.width, entry->picture.height);
  std::copy(entry->picture.pixels.begin(), entry->picture.pixels.end(), into.pixels.begin());
  return true;
}

}  // namespace zanthor
