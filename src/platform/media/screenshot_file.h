// Where F12 puts a picture of the window: the user's pictures folder (on Linux as the XDG
// user directories name it, else ~/Pictures), made when it is missing; else the user's data
// folder. Never the program's folder, which an installed game's player cannot write. The
// picture is named after the moment it was taken.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "lib/surfaces/surface.h"

namespace zanthor {

// XDG_PICTURES_DIR as a user-dirs.dirs file sets it ("$HOME/..." or an absolute path);
// empty when the file does not set it.
std::string PicturesDirFromUserDirs(std::string_view file_text, std::string_view home);

// The pictures folder: $XDG_PICTURES_DIR, else the user-dirs.dirs file of
// $XDG_CONFIG_HOME (or ~/.config), else ~/Pictures; the first of them that is a folder, and
// when none is, the first of them named (to be made). Empty when none is named (no HOME).
// `getenv` and `is_folder` are the system's, or a test's.
std::string PicturesFolder(const std::function<const char*(const char*)>& getenv,
                           const std::function<bool(const std::string&)>& is_folder);

// The user's pictures folder as this system names it: on Linux the PicturesFolder above
// with the process's environment, on Windows the Pictures known folder
// (pictures_folder_posix.cpp, pictures_folder_windows.cpp). Empty when there is none.
std::string UserPicturesFolder();

// Makes a folder (and those above it) when it is missing; false with the reason.
using MakeFolder = std::function<bool(const std::string& folder, std::string& error)>;

// Writes a screenshot named `name` (ScreenshotName) into `pictures`, made when missing;
// when that folder cannot be made or written, into `data` (made when missing) instead, with
// `note` saying why (empty when the pictures folder took it). `path` says where it went;
// false, with the reason, when neither folder took it.
bool WriteScreenshotIn(const Surface& picture, const std::string& name, const std::string& pictures,
                       const std::string& data, const MakeFolder& make, std::string& path,
                       std::string& note, std::string& error);
// The same into the system's folders: the user's pictures folder, else the user's data
// folder (record_file.h).
bool WriteScreenshot(const Surface& picture, const std::string& name, std::string& path,
                     std::string& note, std::string& error);

// "zanthor-YYYYMMDD-HHMMSS.png" for a local time.
std::string ScreenshotName(const std::tm& local_time);

// Writes the picture as a PNG file of that name in the folder, or with "-2", "-3", ...
// before its ".png" when the name is taken: a file of the name is never written over (nor
// anything a link of the name points to). `path` says where it went.
bool WriteNewPngFile(const std::string& folder, const std::string& name, const Surface& picture,
                     std::string& path, std::string& error);

}  // namespace zanthor
