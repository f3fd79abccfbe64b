/*
 * Sends every generated picture to a caller's sink with its bitmap id and the channel count its
 * file should have. There are 33 calls in a fixed order: the skin, four faces for each of six
 * buttons, six icon sizes and the two dialog icons. Each picture is a temporary bound to the
 * sink's const reference and lives only for that call, so a sink that needs it later must copy it.
 */
#include "art/QuorrelArt.h"
#include "resources/ResourceIds.h"

#include <array>

namespace art {
namespace {

// The four ids of one button, one per Face, and the label and symbol those four faces share.
struct FaceSet
{
    int normal, hover, pressed, disabled;
    const char* label;
    Symbol symbol;
};

constexpr std::array<FaceSet, 6> kFaceSets = {{
    {res::IDB_START, res::IDB_START_HOVER, res::IDB_START_PRESSED, res::IDB_START_DISABLED, "AUTOPLAY",
     Symbol::Play},
    {res::IDB_STOP, res::IDB_STOP_HOVER, res::IDB_STOP_PRESSED, res::IDB_STOP_DISABLED, "STOP", Symbol::Stop},
    {res::IDB_PLAYHINT, res::IDB_PLAYHINT_HOVER, res::IDB_PLAYHINT_PRESSED, res::IDB_PLAYHINT_DISABLED,
     "PLAY HINT", Symbol::Step},
    {res::IDB_SHOWHINT, res::IDB_SHOWHINT_HOVER, res::IDB_SHOWHINT_PRESSED, res::IDB_SHOWHINT_DISABLED,
     "SHOW HINT", Symbol::Eye},
    {res::IDB_COLLAPSE, res::IDB_COLLAPSE_HOVER, res::IDB_COLLAPSE_PRESSED, res::IDB_COLLAPSE_DISABLED,
     "COLLAPSE", Symbol::Up},
    {res::IDB_EXPAND, res::IDB_EXPAND_HOVER, res::IDB_EXPAND_PRESSED, res::IDB_EXPAND_DISABLED, "EXPAND",
     Symbol::Down},
}};

// Each pair is {size, id}, in that order, because the structured binding in MakeArt reads them
// that way.
constexpr std::array<std::array<int, 2>, 6> kIcons = {{{16, res::IDB_APP_ICON_16},
                                                       {32, res::IDB_APP_ICON_32},
                                                       {48, res::IDB_APP_ICON_48},
                                                       {64, res::IDB_APP_ICON_64},
                                                       {128, res::IDB_APP_ICON_128},
                                                       {256, res::IDB_APP_ICON_256}}};

} // namespace

void MakeArt(const ArtSink& sink)
{
    // 3 channels for opaque pictures, 4 for those with alpha, as the ArtSink contract in the
    // header states.
    sink(res::IDB_PANEL_SKIN, DrawSkin(), 3);
    for (const FaceSet& set : kFaceSets) {
        sink(set.normal, DrawButtonFace(set.label, set.symbol, Face::Normal), 3);
        sink(set.hover, DrawButtonFace(set.label, set.symbol, Face::Hover), 3);
        sink(set.pressed, DrawButtonFace(set.label, set.symbol, Face::Pressed), 3);
        sink(set.disabled, DrawButtonFace(set.label, set.symbol, Face::Disabled), 3);
    }
    for (const auto& [size, id] : kIcons)
        sink(id, DrawAppIcon(size), 4);
    sink(res::IDI_OPEN_FOLDER, DrawOpenFolderIcon(), 4);
    sink(res::IDI_PLAY_SOUND, DrawPlaySoundIcon(), 4);
}

} // namespace art
