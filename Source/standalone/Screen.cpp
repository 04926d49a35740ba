#include "standalone/Screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
struct Closer
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, Closer>;

// The framework would take an unset or empty DISPLAY for ":0.0", which may be anyone's
// server; a program started without a display has none to open.
const char* displayName()
{
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0' ? name : nullptr;
}

// CARDINALs of a root window property: count values from the first, or none.
std::optional<std::vector<long>> cardinals(Display* display, const char* property, long count)
{
    const Atom atom = XInternAtom(display, property, True);
    if (atom == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, count, False, XA_CARDINAL, &type,
                                          &format, &items, &after, &data);
    std::optional<std::vector<long>> values;
    // Format 32 comes back as longs, whatever their size.
    if (status == Success && type == XA_CARDINAL && format == 32 && data != nullptr)
        values.emplace(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + items);
    if (data != nullptr)
        XFree(data);
    return values;
}
} // namespace

namespace screen
{
std::optional<std::string> displayProblem()
{
    const char* name = displayName();
    if (name == nullptr)
        return std::string("cannot open the display: DISPLAY is not set");
    if (Connection connection { XOpenDisplay(name) })
        return std::nullopt;
    return "cannot open the display \"" + std::string(name) + "\"";
}

std::optional<Area> workArea()
{
    const char* name = displayName();
    Connection connection { name != nullptr ? XOpenDisplay(name) : nullptr };
    if (connection == nullptr)
        return std::nullopt;
    // Four values for each desktop; the current desktop's apply.
    long desktop = 0;
    if (const auto current = cardinals(connection.get(), "_NET_CURRENT_DESKTOP", 1); current && current->size() == 1)
        desktop = (*current)[0];
    const auto areas = cardinals(connection.get(), "_NET_WORKAREA", 4 * (desktop + 1));
    if (!areas || areas->size() < static_cast<size_t>(4 * (desktop + 1)))
        return std::nullopt;
    const auto* area = areas->data() + 4 * desktop;
    if (area[2] <= 0 || area[3] <= 0)
        return std::nullopt;
    return Area { static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]), static_cast<int>(area[3]) };
}
} // namespace screen
