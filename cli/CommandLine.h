#pragma once
// What every quorrel-cli command shares about its arguments: one parser (CLI11), so --help and
// bad arguments look the same in every command.
#include "cli/Commands.h"
#include "platform/Desktop.h"

#include <CLI/CLI.hpp>

#include <string>

// Parses `args` into `app`: -1 when the command goes on; otherwise the exit code, after the
// help on stdout (0) or one line "quorrel-cli NAME: what was wrong (see --help)" on stderr (2).
int ParseArguments(CLI::App& app, const Args& args);

// "L,T,R,B": four whole numbers, nothing else.
bool ParseRect(const std::string& text, Rect& rect);

// Checks that an option's value is such a rectangle (name the value "L,T,R,B" with type_name).
CLI::Validator RectText();
