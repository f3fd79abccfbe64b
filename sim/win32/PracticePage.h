#pragma once
// The practice page as a browser window shows it on a display of some scale: the reference
// game on the caller's clock, its page drawn at page pixels and enlarged, smoothed, to device
// pixels as a browser shows a canvas kept at CSS pixels. Presses come in device pixels and
// reach the game at the page pixel they fall on, as the page posts them. Free of any window
// system (and of the engine's headers, whose colour type <windows.h> defines its own way), so
// the Win32 window around it stays thin.
#include "platform/Desktop.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sim {

class PracticePage
{
  public:
    // What the command line sets (the game's own rules otherwise).
    struct Options
    {
        std::uint32_t seed = 1;
        int triplesPerGame = 8;
        double scale = 1.0; // the display's, 1 to 2
    };

    PracticePage(const Options& options, std::uint32_t now);
    ~PracticePage();
    PracticePage(const PracticePage&) = delete;
    PracticePage& operator=(const PracticePage&) = delete;

    // The page in device pixels: bottom-up rows of 4 bytes a pixel (blue, green, red, unused).
    int Width() const;
    int Height() const;
    const std::uint8_t* Bits() const;

    // Moves the game on to `now` and redraws what changed: the device rectangle, if any.
    std::optional<Rect> Update(std::uint32_t now);
    // A press of the primary button at a device pixel of the page.
    void Press(Point device, std::uint32_t now);

    // {"games":n,"tokens":n,"best":n,"stray_clicks":[[x,y],...]}, the game's totals.
    std::string TotalsJson() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace sim
