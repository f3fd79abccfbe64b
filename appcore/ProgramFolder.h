#pragma once
// The folder of the running program, and file names resolved against it.
#include <string>

// The folder of the running executable, without a trailing "/"; empty when it cannot be read.
std::string GetProgramFolder();

// Makes GetProgramFolder answer the given folder (tests); an empty folder ends the override.
void OverrideProgramFolder(std::string folder);

// An absolute name is returned unchanged; any other name, directory part included, is taken
// inside the folder. Doubled "/" in the result collapse to one.
std::string MakeFullPath(const std::string& folder, const std::string& name);

// The sound file named in the settings, resolved against the program folder. A name with a
// "/" was written here and is taken as it is: a backslash in it is part of a file name
// ("/home/u/a\b.wav"). A name without one may come from Windows, where a backslash separates
// folders ("sub\a.wav" is "sub/a.wav"). A name with a drive letter ("C:\Sounds\a.wav",
// "D:a.wav") or one that starts with a backslash (the root of a Windows drive, a network
// share "\\server\...") cannot exist here. Empty when there is nothing to play: such a name,
// or an empty one.
std::string ResolveSoundFile(const std::string& folder, const std::string& name);
