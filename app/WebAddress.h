#pragma once
// Addresses that leave the program for the user's browser: the rooms of the settings file and
// the About box's links. Only web addresses go: http or https with a host, so a settings file
// cannot make the program open a local file, run a script or start some other handler.
#include <string>

class QUrl;

// The address `text` as a web address, or an invalid QUrl when it is none.
QUrl WebAddress(const std::string& text);
// Opens `text` in the user's browser when it is a web address; whether it was handed on.
bool OpenWebAddress(const std::string& text);
