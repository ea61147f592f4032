// Where a run finds its pictures, sounds and tune, and where it keeps its record: the one
// home of that decision, from the folders the run has.
//
// --folder names the folder for both. Without it the executable's own folder serves when it
// holds the game's pictures (a source build, the Windows zip); else the first of the
// installation's data folders that holds them, with the record in the user's data folder
// (an installed game's share folder is not the player's to write); else the executable's
// folder all the same (the missing picture then names it). A record kept anywhere but the
// user's data folder has that folder for its fallback, where it moves when its own place
// cannot hold it; it has none when it lives there already or no such folder can be named.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/record/record_store.h"

namespace zanthor {

// The folders a run has to choose from.
struct RunFolders {
  std::string folder_option;  // --folder; empty without it
  std::string executable_folder;
  std::vector<std::string> installed_data_folders;  // in the order they are tried
  std::string user_data_folder;                     // empty when none can be named
};

// What a run uses.
struct RunPlaces {
  std::string folder;   // the pictures, sounds and tune
  RecordPlaces record;  // the record's own place and its fallback
};

// The choice; `holds_game(folder)` tells whether a folder holds the game's pictures.
RunPlaces ChooseRunPlaces(const RunFolders& folders,
                          const std::function<bool(const std::string& folder)>& holds_game);

// This run's folders as the system names them.
RunFolders SystemFolders(const std::string& folder_option);
// The choice for this run: the system's folders, and the files that are in them.
RunPlaces PlacesOfRun(const std::string& folder_option);

}  // namespace zanthor
