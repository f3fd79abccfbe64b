#pragma once
// Chooses the desktop backend for the tools and the program. It lives above every backend (the
// simulated desktop sits with the reference game in sim/), so no layer below points up to it.
#include "platform/Desktop.h"

#include <memory>
#include <string>

// How the simulated desktop's clock runs unless QUORREL_DESKTOP's pace= says otherwise: the tools
// play on virtual time (whole games in milliseconds); the window, whose timers are real, paces
// it on the wall clock so the game moves as a person would watch it.
enum class SimPace { Virtual, Real };

// The desktop to use, from QUORREL_DESKTOP:
//   picture:FILE[,title[,class]]  one picture file as the screen, one window covering it
//   sim[:SEED][,lag=MS][,faults=on][,pace=real|virtual]
//                                 the reference game on the simulated desktop, its presses
//                                 shown late, a user's faults on a schedule, its clock virtual
//                                 or the wall clock
//   x11 or unset                  the X11 backend when a display is reachable
//   win32 or unset (on Windows)   the Win32 backend
// Otherwise null, with a one-line reason in `error`. Without a pace, the tools' virtual time.
std::unique_ptr<Desktop> MakeDesktop(std::string& error);
std::unique_ptr<Desktop> MakeDesktop(std::string& error, SimPace pace);

// The windowing system a desktop reads: X11, Wayland, or none (a picture, the simulation). The
// program's own window is made a client of the same one, so that it is one of the desktop's
// windows and the game search can leave it out.
enum class WindowSystem { None, X11, Wayland };
WindowSystem WindowSystemOf(const Desktop& desktop);
