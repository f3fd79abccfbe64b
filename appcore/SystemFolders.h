#pragma once
// What the operating system says about the program's folders: one implementation per system
// (SystemFoldersPosix.cpp, SystemFoldersWin32.cpp). Names are UTF-8.
#include <string>

// The running program's file; empty when the system does not say.
std::string ExecutablePath();

// The folder for a user's own settings file: "$XDG_CONFIG_HOME/Quorrel" or
// "~/.config/Quorrel" on Linux, "%APPDATA%\Quorrel" on Windows. Empty when unknown.
std::string UserSettingsFolder();

// Whether this user may create a file in the folder.
bool CanCreateFilesIn(const std::string& folder);
