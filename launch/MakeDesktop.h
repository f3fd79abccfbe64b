#pragma once
// Chooses the desktop backend for the tools and the program. It lives above every backend (the
// simulated desktop sits with the reference game in sim/), so no layer below points up to it.
#include "platform/Desktop.h"

#include <memory>
#include <string>

// The desktop to use, from QUORREL_DESKTOP:
//   picture:FILE[,title[,class]]  one picture file as the screen, one window covering it
//   sim[:SEED][,lag=MS][,faults=on]  the reference game on the simulated desktop, in virtual
//                                 time, its presses shown late, a user's faults on a schedule
//   x11 or unset                  the X11 backend when a display is reachable
// Otherwise null, with a one-line reason in `error`.
std::unique_ptr<Desktop> MakeDesktop(std::string& error);
