#pragma once
// The restore token a portal hands back so that the next session can skip the consent dialog,
// kept beside the settings. The token grants screen and input access: the file is the user's
// alone (0600), and it is replaced whole, so a crash never leaves half a token.
#include <string>

// $XDG_CONFIG_HOME/Quorrel/portal-restore-token, or $HOME/.config/Quorrel/... ; "" when
// neither variable is set.
std::string DefaultPortalTokenPath();
// The token in the file, "" when there is none or it cannot be read.
std::string ReadPortalToken(const std::string& path);
// Writes the token (temp file + rename, mode 0600), creating the directory; an empty token
// removes the file. False, with `error` set, when it cannot.
bool WritePortalToken(const std::string& path, const std::string& token, std::string& error);
