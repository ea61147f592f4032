/*
 * Decides which folder a run takes its files from and where its record lives. PlacesOfRun collects
 * the candidate folders through SystemFolders and gives them to ChooseRunPlaces with a test for
 * the game's picture; the first candidate that fits, in a fixed order, wins.
 */
#include "platform/record/record_place.h"

#include "platform/system/files.h"
#include "platform/system/program_folder.h"

namespace zanthor {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == kPathSeparator;
}

// Trailing separators go first, so "/games//" gives "/games" and then one separator before the
// name; a lone root keeps its own.
std::string RecordIn(std::string folder) {
  while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  if (folder.size() == 1 && IsSeparator(folder[0])) return folder + "vorx.dat";  // the root
  return folder + kPathSeparator + "vorx.dat";
}

// The record in the folder, with the user's data folder to fall back on.
RecordPlaces RecordBeside(const std::string& folder, const std::string& user_data_folder) {
  RecordPlaces places;
  places.path = RecordIn(folder);
  places.user_data_folder = user_data_folder;
  if (!user_data_folder.empty()) places.fallback = RecordIn(user_data_folder);
  // A fallback equal to the first place would only repeat it, so it is left empty.
  if (places.fallback == places.path) places.fallback.clear();
  return places;
}

}  // namespace

RunPlaces ChooseRunPlaces(const RunFolders& f,
                          const std::function<bool(const std::string& folder)>& holds_game) {
  // The option is taken as given, without asking holds_game.
  if (!f.folder_option.empty()) {
    return {f.folder_option, RecordBeside(f.folder_option, f.user_data_folder)};
  }
  if (holds_game(f.executable_folder)) {
    return {f.executable_folder, RecordBeside(f.executable_folder, f.user_data_folder)};
  }
  for (const std::string& share : f.installed_data_folders) {
    if (!holds_game(share)) continue;
    // Beside installed data the record goes straight to the user's folder, with no fallback; the
    // path stays empty when there is no such folder.
    RecordPlaces record;
    record.user_data_folder = f.user_data_folder;
    if (!f.user_data_folder.empty()) record.path = RecordIn(f.user_data_folder);
    return {share, record};
  }
  return {f.executable_folder, RecordBeside(f.executable_folder, f.user_data_folder)};
}

RunFolders SystemFolders(const std::string& folder_option) {
  RunFolders folders;
  folders.folder_option = folder_option;
  // With the option set, ChooseRunPlaces returns before it reads these two.
  if (folder_option.empty()) {
    folders.executable_folder = ExecutableFolder();
    folders.installed_data_folders = InstalledDataFolders(folders.executable_folder);
  }
  folders.user_data_folder = UserDataFolder();
  return folders;
}

RunPlaces PlacesOfRun(const std::string& folder_option) {
  return ChooseRunPlaces(SystemFolders(folder_option), [](const std::string& folder) {
    return IdentityOf(folder + kPathSeparator + "vorx.bmp").exists;
  });
}

}  // namespace zanthor
