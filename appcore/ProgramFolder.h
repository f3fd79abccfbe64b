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
