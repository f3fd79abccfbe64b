#pragma once
// What must be settled before the QApplication exists.

// The window's skin is pixel art laid out in fixed pixels: Qt scales it by the display's
// Xft.dpi to a whole-number factor only (1 below 168 dpi, 2 from 168 to 263, and so on: the
// nearest whole number, a half rounding down), so every skin pixel stays a crisp block and
// 120 or 144 dpi keep the unscaled layout. A user's own scale settings are honoured when they
// keep the factor whole (QT_SCALE_FACTOR=2, QT_ENABLE_HIGHDPI_SCALING=0) and dropped when they
// could make it fractional (QT_SCALE_FACTOR=1.5, QT_SCALE_FACTOR_ROUNDING_POLICY, and the
// physical dots per inch a monitor reports, which ignore the desktop's setting).
void PrepareQtEnvironment();

// Whether the program's window is a Wayland client. There a program cannot keep its window
// above the others or raise it, and its winId() names no window the desktop lists (the Wayland
// desktop knows the window by its app id, "quorrel", instead).
bool IsWaylandClient();
