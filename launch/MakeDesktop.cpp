#include "launch/MakeDesktop.h"

#include "QuorrelConfig.h"
#include "platform/picture/PictureDesktop.h"
#include "sim/desktop/SimDesktop.h"
#if WITH_X11
#include "platform/x11/X11Desktop.h"
#endif

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {

// "FILE[,title[,class]]": the class is whatever follows the last comma once there are two,
// so a title may contain commas; the file name may not.
std::unique_ptr<Desktop> MakePicture(std::string_view setting, std::string& error)
{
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

// "sim" or "sim:SEED": the reference game on the simulated desktop, seed 1 unless given.
std::unique_ptr<Desktop> MakeSim(std::string_view setting, std::string& error)
{
    sim::SimDesktopOptions options;
    if (!setting.empty()) {
        const std::string_view seed = setting.substr(1);
        const auto [end, failure] =
            std::from_chars(seed.data(), seed.data() + seed.size(), options.rules.seed);
        if (setting[0] != ':' || seed.empty() || failure != std::errc{} || end != seed.data() + seed.size()) {
            error = "QUORREL_DESKTOP=sim:SEED needs a whole number from 0 to 4294967295 as the seed, not \"" +
                    std::string(setting.substr(setting[0] == ':' ? 1 : 0)) + "\"";
            return nullptr;
        }
    }
    return std::make_unique<sim::SimDesktop>(options);
}

} // namespace

std::unique_ptr<Desktop> MakeDesktop(std::string& error)
{
    const char* env = std::getenv("QUORREL_DESKTOP");
    const std::string_view choice = env ? env : "";
    if (choice.starts_with("picture:")) return MakePicture(choice.substr(8), error);
    if (choice == "sim" || choice.starts_with("sim:")) return MakeSim(choice.substr(3), error);
    if (!choice.empty() && choice != "x11") {
        error = "QUORREL_DESKTOP must be x11, sim[:SEED] or picture:FILE[,title[,class]], not \"" +
                std::string(choice) + "\"";
        return nullptr;
    }
#if WITH_X11
    return X11Desktop::Open(nullptr, error);
#else
    error = "this build has no X11 desktop; set QUORREL_DESKTOP=picture:FILE to read a picture";
    return nullptr;
#endif
}
