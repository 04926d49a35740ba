#pragma once

#include <optional>
#include <string>

// What the X server says about the desktop, asked on a short connection of our own: the
// framework takes a display it cannot open for granted and fails later, and it reports the
// whole screen as the usable area, where a window manager's panels and docks take part of it.
namespace screen
{
struct Area
{
    int x, y, width, height;  // screen pixels
};

// Why the display named by DISPLAY cannot be used ("cannot open the display \":99\""), or
// nothing when it can.
std::optional<std::string> displayProblem();

// The work area of the current desktop as the window manager publishes it (_NET_WORKAREA), or
// nothing where no window manager does.
std::optional<Area> workArea();
} // namespace screen
