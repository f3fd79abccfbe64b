#pragma once
// The subcommands of quorrel-cli; each gets the arguments after its own name.
#include <string>
#include <vector>

using Args = std::vector<std::string>;

int RunBoard(const Args& args);
int RunText(const Args& args);
int RunWindows(const Args& args);
int RunCapture(const Args& args);
int RunWindow(const Args& args);
int RunPlay(const Args& args);
