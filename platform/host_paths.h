// Folders of the host: the system's temporary folder, the program's folder, the user's folders.
#pragma once

#include <string>

namespace host {

// $TMPDIR when set and non-empty, else "/tmp"; no trailing separator.
std::string SystemTempFolder();
// Folder of the running program file.
std::string ProgramFolder();
// $XDG_CONFIG_HOME/kestrom, or ~/.config/kestrom.
std::string UserConfigFolder();
// $XDG_DATA_HOME/<application>, or ~/.local/share/<application>: the per-user application data folder.
std::string UserDataFolder(const std::string &application);
// Creates a folder with its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string &path, unsigned mode = 0777);
// Deletes a folder with all its content; true when it no longer exists.
bool RemoveTree(const std::string &path);
bool FolderExists(const std::string &path);
// A folder of this process's own below `parent` (named by the process id), so that two running instances never
// share scratch files; folders there of processes that no longer run are removed first. Empty on failure.
std::string MakeInstanceFolder(const std::string &parent);
// Removes an instance folder with its content, then its parent when no other instance's folder is left in it.
void RemoveInstanceFolder(const std::string &folder);

}  // namespace host
