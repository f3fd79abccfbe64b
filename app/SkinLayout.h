#pragma once
// Where everything sits on the main window's skin, in client pixels of the expanded window.
// The artwork generator draws the skin from these places and the window lays itself out by
// them, so the two cannot drift apart. Pure constants: no Qt.

namespace skin {

struct Box
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    constexpr int Right() const { return left + width; } // exclusive
    constexpr int Bottom() const { return top + height; }
    constexpr Box Moved(int dx, int dy) const { return {left + dx, top + dy, width, height}; }
};

inline constexpr int kWidth = 227;
inline constexpr int kHeight = 328;

// The display panel (rows 0 to 181) and the statistics panel (182 to 224): the board view
// covers both across the full width, the top kBoardHeight rows.
inline constexpr int kDisplayBottom = 182;
inline constexpr int kStatsTop = 182;
inline constexpr int kStatsBottom = 225;
inline constexpr int kBoardHeight = 232;
inline constexpr Box kDisplayPlate{82, 0, 63, 13};
inline constexpr Box kStatsPlate{90, 177, 47, 12};
inline constexpr Box kStatsBar1{4, 189, 219, 15}; // rows 189 to 203
inline constexpr Box kStatsBar2{4, 209, 219, 16}; // rows 209 to 224

// The upper bar holds two columns (games, best) either side of a divider; the lower bar holds
// the tokens alone, across its width, since that count grows fastest.
inline constexpr int kStatsDividerX = 113;
// The statistics lines the board view writes (right and bottom exclusive): each reaches to a
// pixel short of the divider or the bar's rim.
inline constexpr Box kGamesLine{9, 188, kStatsDividerX - 1 - 9, 18};
inline constexpr Box kTokensLine{9, 209, kStatsBar2.Right() - 3 - 9, 18};
inline constexpr Box kBestLine{118, 189, kStatsBar1.Right() - 3 - 118, 18};

// The button panel: a field framed by light lines, and the four button places.
inline constexpr int kFieldTop = 232;
inline constexpr int kFieldBottom = 302; // exclusive
inline constexpr int kButtonWidth = 98;
inline constexpr int kButtonHeight = 29;
inline constexpr Box kShowHintButton{10, 235, kButtonWidth, kButtonHeight};
inline constexpr Box kPlayHintButton{10, 270, kButtonWidth, kButtonHeight};
inline constexpr Box kStartButton{119, 235, kButtonWidth, kButtonHeight};
inline constexpr Box kCollapseButton{119, 270, kButtonWidth, kButtonHeight};

// The status strip with its two text slots, placed from the client size (w, h). Each slot is
// the strip's own rows, so text centred in it stays clear of the frame below.
inline constexpr int kStatusTop = 308;
inline constexpr int kStatusBottom = 323; // exclusive; a frame line follows to the last row
inline constexpr int kClockLeft = 158;
inline constexpr int kSlotHeight = kStatusBottom - kStatusTop;
constexpr Box StatusSlot(int w, int h)
{
    return {9, h - (kHeight - kStatusTop), w - 60 - 9, kSlotHeight};
}
constexpr Box ClockSlot(int w, int h)
{
    return {kClockLeft, h - (kHeight - kStatusTop), w - kClockLeft, kSlotHeight};
}

// Collapsing hides the board and shows the skin from this row on.
inline constexpr int kCollapseOffset = 234;

// Texts: the status line in Arial of 13 pixels, this colour; statistics bold, in their own.
inline constexpr int kSlotFontPixels = 13;
inline constexpr unsigned kSlotTextRgb = 0x4A3903;  // red 74, green 57, blue 3
inline constexpr unsigned kStatsTextRgb = 0x320020; // red 50, green 0, blue 32

} // namespace skin
