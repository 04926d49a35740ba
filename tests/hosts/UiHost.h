#pragma once

// An X11 LV2 UI host of our own, for tests that open and close a plug-in's editor again and
// again as a DAW does (jalv shows its UI once per process). It keeps a top-level parent window,
// takes the UI descriptor from the plug-in's own shared object, and offers the features a
// JUCE editor needs: ui:parent, ui:resize (both ways), ui:idleInterface, urid:map and
// instance-access. Everything here runs on the calling thread, which is the editor's message
// thread while a UI is open; the plug-in's run() may go on meanwhile on another thread.
//
// Setup failures throw std::runtime_error with a one-line message.

#include <cstdint>
#include <functional>
#include <string>

// Before Xlib, whose macros (Bool among them) would break the LV2 atom headers.
#include "Lv2Host.h"

#include <X11/Xlib.h>
#include <lilv/lilv.h>
#include <lv2/ui/ui.h>

namespace uihost
{
struct Size
{
    int width = 0;
    int height = 0;
};

// The size limits a window gives in its X11 size hints (WM_NORMAL_HINTS), where hosts that
// embed X11 windows read them; zero where it gives none.
struct Limits
{
    Size minimum;
    Size maximum;
};

struct Point
{
    int x = 0;
    int y = 0;
};

class UiHost
{
public:
    UiHost(lv2host::World& world, const LilvPlugin* plugin, LilvInstance* instance);
    ~UiHost();
    UiHost(const UiHost&) = delete;
    UiHost& operator=(const UiHost&) = delete;

    // Instantiates the UI inside the parent window; close() cleans it up. Opening an open UI
    // or closing a closed one does nothing.
    void open();
    void close();
    bool isOpen() const { return ui != nullptr; }

    // Lets the UI and the X server work for this long: the UI's idle callback every 10 ms.
    void idle(int milliseconds);
    // The same until `done` holds, at most timeoutMilliseconds; whether it came to hold.
    bool idleUntil(const std::function<bool()>& done, int timeoutMilliseconds);

    // As a host whose window the user resized: the parent window takes the size, and the UI
    // hears it through its own ui:resize interface.
    void resize(int width, int height);
    // The size the UI last asked the host for through the host's ui:resize feature, and the
    // limits its window gave at that moment.
    Size requested() const { return lastRequest; }
    Limits limitsAtRequest() const { return requestLimits; }
    // The limits the UI's window gives now.
    Limits limits() const;

    // Windows inside the parent: the UI's own while it is open, none once it closed.
    int children() const;
    Size widgetSize() const;
    // Where the UI's window is on the screen, for pointer events at its points.
    Point onScreen() const;
    // Colour 0xRRGGBB shown at a point of the UI's window, as the X server has it on screen.
    std::uint32_t pixel(int x, int y) const;

private:
    void drainEvents();
    // The UI's window: also while it is being instantiated, the one window inside the parent.
    Window uiWindow() const;

    LilvInstance* instance;
    lv2host::World& world;
    Display* x11 = nullptr;
    Window parentWindow = 0;
    Window pluginWindow = 0;

    void* library = nullptr;  // the plug-in's shared object, opened once more for its UI
    const LV2UI_Descriptor* descriptor = nullptr;
    std::string pluginUri;
    std::string bundlePath;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* uiResize = nullptr;

    LV2UI_Resize hostResize {};
    Size lastRequest;
    Limits requestLimits;
};
} // namespace uihost
