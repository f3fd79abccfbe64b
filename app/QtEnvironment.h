#pragma once
// What must be settled before the QApplication exists.

// The window is laid out in fixed pixels, as its skin is: Qt's scaling for high pixel
// densities (which follows Xft.dpi) stays off, so 120 or 144 dpi keep the layout.
void PrepareQtEnvironment();
