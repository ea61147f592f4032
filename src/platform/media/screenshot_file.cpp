/*
 * Finds the folder for screenshots and writes them there under a name not yet in use.
 * WriteScreenshot hands the system's folders to WriteScreenshotIn, which tries the pictures folder
 * first and the data folder second, each through WriteNewPngFile. The folder search only names a
 * folder; making it is left to the `make` callback just before writing. The reason the first
 * folder failed is carried along, to end up in `note` if the second one works and in `error` if it
 * does not.
 */
#include "platform/media/screenshot_file.h"

#include <cstdio>

#include "platform/media/png.h"
#include "platform/record/record_file.h"
#include "platform/system/files.h"

namespace zanthor {
namespace {

constexpr size_t kMaxUserDirsBytes = 64 * 1024;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return goes too, so that a line ending in CR LF still ends in its closing quote.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

// Reads line by line and skips whatever does not fit. With home "/home/u", the line
// XDG_PICTURES_DIR="$HOME/Pics/" gives "/home/u/Pics/", then "/home/u/Pics" once the trailing
// slash is dropped.
std::string PicturesDirFromUserDirs(std::string_view text, std::string_view home) {
  std::string found;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR";
    if (line.substr(0, kKey.size()) != kKey) continue;
    line = Trim(line.substr(kKey.size()));
    // This also turns away longer keys that merely begin with the same letters.
    if (line.empty() || line.front() != '=') continue;
    line = Trim(line.substr(1));
    // A lone quote is both front and back of its line; the length test keeps it from reaching the
    // size() - 2 below.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    std::string path;
    constexpr std::string_view kHome = "$HOME";
    if (line.substr(0, kHome.size()) == kHome) {
      path = std::string(home) + std::string(line.substr(kHome.size()));
    } else if (!line.empty() && line.front() == '/') {
      path = std::string(line);
    } else {
      continue;  // the format allows only these two forms
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    found = path;  // the last setting wins, as when the file is sourced
  }
  return found;
}

std::string PicturesFolder(const std::function<const char*(const char*)>& getenv,
                           const std::function<bool(const std::string&)>& is_folder) {
  const char* env = getenv("XDG_PICTURES_DIR");
  if (env && *env && is_folder(env)) return env;
  const char* home_env = getenv("HOME");
  const std::string home = home_env ? home_env : "";
  const char* config_env = getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated as if it were unset.
  std::string config = config_env && *config_env == '/' ? config_env : "";
  if (config.empty() && !home.empty()) config = home + "/.config";
  // An existing folder was accepted above in whatever form it was given, but only an absolute path
  // may be proposed for making.
  std::string first_named = env && *env == '/' ? env : "";
  if (!config.empty()) {
    // A small file of settings: anything else in its place is passed over.
    std::string text, error;
    if (ReadWholeFile(config + "/user-dirs.dirs", kMaxUserDirsBytes, text, error)) {
      const std::string dir = PicturesDirFromUserDirs(text, home);
      if (!dir.empty() && is_folder(dir)) return dir;
      // `dir` may be empty when the file has no usable setting; the choice then falls to the
      // Pictures folder under home.
      if (first_named.empty()) first_named = dir;
    }
  }
  const std::string pictures = home.empty() ? std::string() : home + "/Pictures";
  if (!pictures.empty() && is_folder(pictures)) return pictures;
  // None is there yet: the one the settings name first, to be made.
  return first_named.empty() ? pictures : first_named;
}

bool WriteScreenshotIn(const Surface& picture, const std::string& name, const std::string& pictures,
                       const std::string& data, const MakeFolder& make, std::string& path,
                       std::string& note, std::string& error) {
  note.clear();
  std::string why;
  if (pictures.empty()) {
    why = "no pictures folder is named";
  } else if (!make(pictures, why)) {
    why = "the pictures folder " + pictures + " cannot be made: " + why;
  } else if (WriteNewPngFile(pictures, name, picture, path, why)) {
    return true;
  } else {
    // `why` holds the callee's reason until it is wrapped here, so each message names both the
    // folder and the cause.
    why = "it cannot be written in " + pictures + ": " + why;
  }
  // The user's data folder is the player's own, wherever the game is installed.
  if (data.empty()) {
    error = why + "; " + NoUserDataFolder();
    return false;
  }
  // `make` has to succeed before the write is tried; whichever of the two fails has put its reason
  // in `error`.
  if (!make(data, error) || !WriteNewPngFile(data, name, picture, path, error)) {
    error = why + "; nor in " + data + ": " + error;
    return false;
  }
  note = why;
  return true;
}

bool WriteScreenshot(const Surface& picture, const std::string& name, std::string& path,
                     std::string& note, std::string& error) {
  return WriteScreenshotIn(picture, name, UserPicturesFolder(), UserDataFolder(), MakeFolders, path,
                           note, error);
}

bool WriteNewPngFile(const std::string& folder, const std::string& name, const Surface& picture,
                     std::string& path, std::string& error) {
  const std::string png = EncodePng(picture);
  if (png.empty()) {
    error = "cannot compress the picture";
    return false;
  }
  // The name is expected to end in a four-character ".png": "a.png" gives the stem "a", and the
  // second try is "a-2.png".
  const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
  for (int n = 1; n < 1000; ++n) {
    path = folder + kPathSeparator + (n == 1 ? name : stem + "-" + std::to_string(n) + ".png");
    bool taken = false;
    if (WriteNewFile(path, png, taken, error)) return true;
    // Only a taken name leads on to the next number. Any other failure ends the search at once,
    // with its reason in `error`.
    if (!taken) return false;
    // Taken, by a file or a link: the next name.
  }
  error = "every name is taken";
  return false;
}

// tm_year counts from 1900 and tm_mon from 0, so 99 and 0 print as "199901". Two pictures in one
// second get the same name, which WriteNewPngFile then numbers.
std::string ScreenshotName(const std::tm& t) {
  char name[64];
  std::snprintf(name, sizeof name, "zanthor-%04d%02d%02d-%02d%02d%02d.png", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

}  // namespace zanthor
