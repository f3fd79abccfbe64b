#pragma once
// The way into wlroots compositors (sway, Hyprland, river, labwc...): frames through
// zwlr_screencopy_manager_v1 into shared memory (no GPU needed), input through
// zwlr_virtual_pointer_v1 (and zwp_virtual_keyboard_v1 for the zoom reset), the window list
// through zwlr_foreign_toplevel_manager_v1.
#include "platform/wayland/WaylandAccess.h"

#include <memory>
#include <string>

// Connects to $WAYLAND_DISPLAY; null, with a one-line reason, when the compositor offers no
// screen copy or no virtual pointer.
std::unique_ptr<WaylandAccess> OpenWlrAccess(std::string& error);
