/*
 * Reads QUORREL_DESKTOP and builds the matching desktop: one picture file, the simulated reference
 * game with its options, or the native backend that the build flags and the session's display
 * variables allow. Each maker either returns a ready desktop or returns null after putting a
 * one-line reason, naming the bad setting, into `error`. WindowSystemOf later tells the native
 * backends apart by their dynamic type.
 */
#include "launch/MakeDesktop.h"

#include "QuorrelConfig.h"
#include "platform/picture/PictureDesktop.h"
#include "sim/desktop/SimDesktop.h"
#if WITH_X11
#include "platform/x11/X11Desktop.h"
#endif
#if WITH_WAYLAND
#include "platform/wayland/WaylandDesktop.h"
#include "platform/wayland/WlrAccess.h"
#endif
#if WITH_WAYLAND && WITH_WAYLAND_PORTAL
#include "platform/wayland/portal/PortalAccess.h"
#endif
#ifdef _WIN32
#include "platform/win32/Win32Desktop.h"
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// "FILE[,title[,class]]": the class is whatever follows the last comma once there are two,
// so a title may contain commas; the file name may not.
std::unique_ptr<Desktop> MakePicture(std::string_view setting, std::string& error)
{
    // The first comma ends the file name and the last comma starts the class: "shot.png,My,
    // Game,Browser" gives file "shot.png", title "My, Game" and class "Browser"; "shot.png,Tab"
    // keeps the class "Picture".
    std::string_view file = setting, title = "Picture", className = "Picture";
    if (const auto first = setting.find(','); first != std::string_view::npos) {
        file = setting.substr(0, first);
        title = setting.substr(first + 1);
        if (const auto last = title.rfind(','); last != std::string_view::npos) {
            className = title.substr(last + 1);
            title = title.substr(0, last);
        }
    }
    auto desktop = std::make_unique<PictureDesktop>();
    if (!desktop->LoadScreen(std::string(file), std::string(title), std::string(className))) {
        error = "cannot read the picture \"" + std::string(file) + "\" named in QUORREL_DESKTOP";
        return nullptr;
    }
    return desktop;
}

// A whole number from `low` to `high`, all of `text`.
template <typename Number> bool ReadNumber(std::string_view text, Number& value, Number low, Number high)
{
    Number read{};
    // from_chars takes no leading spaces or '+', and it reports a value too large for Number as a
    // failure, so " 5", "+5" and "99999999999" as a uint32_t are all refused; the end check
    // refuses "12ms".
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() || read < low ||
        read > high)
        return false;
    value = read;
    return true;
}

// "sim[:SEED][,lag=MS][,faults=on|off][,pace=real|virtual][,scale=F][,sharp=on|off]", the
// options in any order after the seed: the reference game on the simulated desktop, seed 1
// unless given.
std::unique_ptr<Desktop> MakeSim(std::string_view setting, SimPace pace, std::string& error)
{
    sim::SimDesktopOptions options;
    options.paced = pace == SimPace::Real;
    // With no comma the whole setting is the seed part: "sim:42,lag=5" arrives as ":42,lag=5" with
    // seed ":42", while "sim" and "sim,lag=5" leave the seed empty and the default in place.
    const std::size_t comma = std::min(setting.find(','), setting.size());
    if (const std::string_view seed = setting.substr(0, comma); !seed.empty()) {
        // A bare "sim:" reaches ReadNumber with empty text and is refused, and the message then
        // shows the empty seed.
        if (seed[0] != ':' ||
            !ReadNumber<std::uint32_t>(seed.substr(1), options.rules.seed, 0, 4294967295u)) {
            error = "QUORREL_DESKTOP=sim:SEED needs a whole number from 0 to 4294967295 as the seed, not \"" +
                    std::string(seed.substr(seed[0] == ':' ? 1 : 0)) + "\"";
            return nullptr;
        }
    }
    // Each flag lets its option through once; a repeat such as "lag=5,lag=6" falls to the last
    // branch and is refused there.
    bool lagGiven = false, faultsGiven = false, paceGiven = false, scaleGiven = false, sharpGiven = false;
    std::string_view rest = setting.substr(comma);
    while (!rest.empty()) {
        // Rest only ever starts at a comma, because both `comma` and `next` stop on one or at the
        // end; a trailing comma leaves an empty option, which the last branch refuses.
        rest.remove_prefix(1); // the comma
        const std::size_t next = std::min(rest.find(','), rest.size());
        const std::string_view option = rest.substr(0, next);
        rest.remove_prefix(next);
        if (option.starts_with("lag=") && !lagGiven) {
            lagGiven = true;
            if (!ReadNumber<std::uint32_t>(option.substr(4), options.lagMs, 0, 60000)) {
                error = "QUORREL_DESKTOP=sim,lag=MS needs a whole number of milliseconds from 0 to 60000, "
                        "not \"" +
                        std::string(option.substr(4)) + "\"";
                return nullptr;
            }
        } else if (option.starts_with("faults=") && !faultsGiven) {
            faultsGiven = true;
            const std::string_view value = option.substr(7);
            if (value != "on" && value != "off") {
                error = "QUORREL_DESKTOP=sim,faults= takes on or off, not \"" + std::string(value) + "\"";
                return nullptr;
            }
            options.faults = value == "on";
        } else if (option.starts_with("pace=") && !paceGiven) {
            paceGiven = true;
            const std::string_view value = option.substr(5);
            if (value != "real" && value != "virtual") {
                error = "QUORREL_DESKTOP=sim,pace= takes real or virtual, not \"" + std::string(value) + "\"";
                return nullptr;
            }
            // An explicit pace= overrides the pace the caller chose.
            options.paced = value == "real";
        } else if (option.starts_with("scale=") && !scaleGiven) {
            scaleGiven = true;
            const std::string value(option.substr(6));
            char* end = nullptr;
            // The range test is written negated so that a NaN from "nan", which fails every
            // comparison, is refused too.
            options.scale = std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size() || !(options.scale >= 1 && options.scale <= 3)) {
                error = "QUORREL_DESKTOP=sim,scale=F needs a factor from 1 to 3, not \"" + value + "\"";
                return nullptr;
            }
        } else if (option.starts_with("sharp=") && !sharpGiven) {
            sharpGiven = true;
            const std::string_view value = option.substr(6);
            if (value != "on" && value != "off") {
                error = "QUORREL_DESKTOP=sim,sharp= takes on or off, not \"" + std::string(value) + "\"";
                return nullptr;
            }
            options.sharpPage = value == "on";
        } else {
            error = "QUORREL_DESKTOP=sim takes the options lag=MS, faults=on, pace=real or virtual, scale=F and "
                    "sharp=on, each once, not \"" +
                    std::string(option) + "\"";
            return nullptr;
        }
    }
    // `w` aliases options.window, so after the assignment it reads the new window. Its left and
    // top stay the same, so the screen keeps the old margin past the new right and bottom edges.
    // For example, a window at left 10 that is 800 wide becomes 1200 wide at scale 1.5, ending at
    // 1210, on a screen at least 1220 wide.
    if (options.scale != 1.0) {
        // The browser window is that much larger, on a screen large enough for it.
        const Rect& w = options.window;
        options.window = {w.left, w.top, w.left + int(std::ceil(w.Width() * options.scale)),
                          w.top + int(std::ceil(w.Height() * options.scale))};
        options.screenWidth = std::max(options.screenWidth, options.window.right + w.left);
        options.screenHeight = std::max(options.screenHeight, options.window.bottom + w.top);
    }
    return std::make_unique<sim::SimDesktop>(options);
}

#if WITH_WAYLAND
// The first way in the session offers. On wlroots compositors the protocols need no approval
// and copy only what is asked for (there the portal has no remote desktop anyway); elsewhere
// the portals, which ask the user once.
std::unique_ptr<Desktop> MakeWayland(std::string& error)
{
    // The wlroots protocols are tried first. When neither way opens, the reasons from both are
    // joined with "; " so the user sees both.
    std::string wlrError;
    if (auto access = OpenWlrAccess(wlrError)) return std::make_unique<WaylandDesktop>(std::move(access));
#if WITH_WAYLAND_PORTAL
    std::string portalError;
    if (auto access = OpenPortalAccess(portalError)) return std::make_unique<WaylandDesktop>(std::move(access));
    error = wlrError + "; " + portalError;
#else
    error = wlrError;
#endif
    return nullptr;
}
#endif

} // namespace

std::unique_ptr<Desktop> MakeDesktop(std::string& error)
{
    return MakeDesktop(error, SimPace::Virtual);
}

std::unique_ptr<Desktop> MakeDesktop(std::string& error, SimPace pace)
{
    // An unset variable and an empty one both choose the native default.
    const char* env = std::getenv("QUORREL_DESKTOP");
    const std::string_view choice = env ? env : "";
    // Only the text after "sim" is passed on, so MakeSim sees ":SEED...", ",option..." or nothing;
    // a name such as "simx" matches none of these forms and ends in the error below.
    if (choice.starts_with("picture:")) return MakePicture(choice.substr(8), error);
    if (choice == "sim" || choice.starts_with("sim:") || choice.starts_with("sim,"))
        return MakeSim(choice.substr(3), pace, error);
#ifdef _WIN32
    if (!choice.empty() && choice != "win32") {
        error = "QUORREL_DESKTOP must be win32, sim[:SEED][,lag=MS][,faults=on][,pace=real|virtual][,scale=F]"
                "[,sharp=on] or picture:FILE[,title[,class]], not \"" +
                std::string(choice) + "\"";
        return nullptr;
    }
    // On Windows every path returns by this point, so the X11 and Wayland choice below applies
    // only to other builds.
    return Win32Desktop::Open(error);
#endif
    if (!choice.empty() && choice != "x11" && choice != "wayland") {
        error = "QUORREL_DESKTOP must be x11, wayland, sim[:SEED][,lag=MS][,faults=on][,pace=real|virtual][,scale=F]"
                "[,sharp=on] or "
                "picture:FILE[,title[,class]], "
                "not \"" +
                std::string(choice) + "\"";
        return nullptr;
    }
    // Wayland when asked for, or when the session is Wayland with no X display to fall back on.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // Wayland is chosen by itself only when WAYLAND_DISPLAY is non-empty and DISPLAY is unset or
    // empty; a session that has both reads through X11.
    const bool wayland = choice == "wayland" || (choice.empty() && set("WAYLAND_DISPLAY") && !set("DISPLAY"));
    if (wayland) {
#if WITH_WAYLAND
        return MakeWayland(error);
#else
        error = "this build has no Wayland desktop; start Quorrel in an X11 session or with XWayland (DISPLAY)";
        return nullptr;
#endif
    }
#if WITH_X11
    return X11Desktop::Open(nullptr, error);
#else
    error = "this build has no X11 desktop; set QUORREL_DESKTOP=picture:FILE to read a picture";
    return nullptr;
#endif
}

// Picture, simulated and Win32 desktops all give None, since only the X11 and Wayland types are
// tested; the cast of `desktop` to void keeps the parameter used in builds with neither backend.
WindowSystem WindowSystemOf(const Desktop& desktop)
{
#if WITH_X11
    if (dynamic_cast<const X11Desktop*>(&desktop)) return WindowSystem::X11;
#endif
#if WITH_WAYLAND
    if (dynamic_cast<const WaylandDesktop*>(&desktop)) return WindowSystem::Wayland;
#endif
    (void)desktop;
    return WindowSystem::None;
}
