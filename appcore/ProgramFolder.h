#pragma once
// The folder of the running program, and file names resolved against it. Names are UTF-8.
#include <string>

// The folder of the running executable, without a trailing separator; empty when it cannot be read.
std::string GetProgramFolder();

// Makes GetProgramFolder answer the given folder (tests); an empty folder ends the override.
void OverrideProgramFolder(std::string folder);

// An absolute name is returned unchanged; any other name, directory part included, is taken
// inside the folder. Doubled separators in the result collapse to one. On Linux a name is
// absolute when it starts with "/". On Windows "/" and "\" both separate folders, the joint is
// a "\", and a name is taken as it is when it has a drive ("D:\x.wav", "D:x.wav") or starts
// with a separator (the root of the drive, or a network share "\\server\share\x.wav", whose
// leading pair stays).
std::string MakeFullPath(const std::string& folder, const std::string& name);

// The sound file named in the settings, resolved against the program folder. On Windows this
// is MakeFullPath. On Linux a name with a "/" was written here and is taken as it is: a
// backslash in it is part of a file name ("/home/u/a\b.wav"). A name without one may come from
// Windows, where a backslash separates folders ("sub\a.wav" is "sub/a.wav"). A name with a
// drive letter ("C:\Sounds\a.wav", "D:a.wav") or one that starts with a backslash (the root of
// a Windows drive, a network share "\\server\...") cannot exist there. Empty when there is
// nothing to play: such a name, or an empty one.
std::string ResolveSoundFile(const std::string& folder, const std::string& name);
