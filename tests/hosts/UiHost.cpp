/*
 * Embeds a plug-in's X11 editor in a plain top-level window and drives it by hand. The constructor
 * finds the UI through lilv, loads its shared object and maps the parent window; open() hands that
 * window and the host's features to the descriptor. After that idleUntil() gives the editor its
 * turns, so what resize() or a pointer changes may show in the size and pixel queries only after
 * some idling. Requests come back through hostResize, possibly while open() is still inside
 * instantiate.
 */
#include "UiHost.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xutil.h>
#include <dlfcn.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/urid/urid.h>

namespace uihost
{
namespace
{
// The plug-in's window belongs to another client, which may destroy it at any moment; a query
// that races with that gets an error event, which must not end the test.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// The JUCE editor reaches its processor through instance-access and writes to no port.
void ignoreWrite(LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}
} // namespace

UiHost::UiHost(lv2host::World& w, const LilvPlugin* plugin, LilvInstance* pluginInstance)
    : instance(pluginInstance), world(w)
{
    const LilvUI* x11Ui = nullptr;
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    LILV_FOREACH (uis, i, uis)
    {
        const LilvUI* candidate = lilv_uis_get(uis, i);
        // No break here: with several X11 UIs the last one wins.
        if (lilv_ui_is_a(candidate, world.node(LV2_UI__X11UI)))
            x11Ui = candidate;
    }
    if (x11Ui == nullptr)
    {
        lilv_uis_free(uis);
        throw std::runtime_error("the plug-in has no X11 UI");
    }
    // Copied before lilv_uis_free(), because the node and its string belong to the collection.
    const std::string uiUri = lilv_node_as_uri(lilv_ui_get_uri(x11Ui));
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(x11Ui)), nullptr);
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(x11Ui)), nullptr);
    const std::string binaryPath = binary != nullptr ? binary : "";
    bundlePath = bundle != nullptr ? bundle : "";
    lilv_free(binary);
    lilv_free(bundle);
    lilv_uis_free(uis);
    pluginUri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));

    // RTLD_NOW makes a missing symbol fail here instead of in the middle of a call. If the object
    // is already loaded, dlopen only raises its reference count, which the destructor's dlclose
    // gives back.
    library = dlopen(binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error("cannot open the UI's shared object " + binaryPath);
    using DescriptorFunction = const LV2UI_Descriptor* (*)(std::uint32_t);
    auto* find = reinterpret_cast<DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    // Indices run from 0 until the function returns null. Without the symbol the loop is skipped
    // and ends in the same error as an unmatched URI.
    for (std::uint32_t i = 0; find != nullptr && descriptor == nullptr; ++i)
    {
        const LV2UI_Descriptor* d = find(i);
        if (d == nullptr)
            break;
        if (uiUri == d->URI)
            descriptor = d;
    }
    if (descriptor == nullptr)
    {
        dlclose(library);
        throw std::runtime_error("no lv2ui_descriptor for <" + uiUri + "> in " + binaryPath);
    }

    x11 = XOpenDisplay(nullptr);
    if (x11 == nullptr)
    {
        dlclose(library);
        throw std::runtime_error("no X display (DISPLAY is not set or the server is gone)");
    }
    // Xlib's default handler exits the process on an error event. The handler is global, so it
    // covers every display connection in the process.
    XSetErrorHandler(ignoreError);
    parentWindow = XCreateSimpleWindow(x11, DefaultRootWindow(x11), 0, 0, 1060, 690, 0, 0, 0);
    XStoreName(x11, parentWindow, "UI host");
    XSelectInput(x11, parentWindow, StructureNotifyMask);
    XMapWindow(x11, parentWindow);
    // Waits until the server has created the window, since the editor may use its id over a
    // connection of its own.
    XSync(x11, False);

    hostResize.handle = this;
    hostResize.ui_resize = [](LV2UI_Feature_Handle handle, int width, int height) {
        auto& self = *static_cast<UiHost*>(handle);
        self.lastRequest = { width, height };
        // Asked for now, while the editor may still be inside instantiate: limits() then finds its
        // window through uiWindow().
        self.requestLimits = self.limits();
        // A negative size would turn into a huge unsigned one and X forbids zero, so such a
        // request is recorded but not applied.
        if (width > 0 && height > 0)
            XResizeWindow(self.x11, self.parentWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(self.x11);
        return 0;
    };
}

UiHost::~UiHost()
{
    // The UI goes first, as its cleanup runs code from the library and its window sits in the
    // parent. The library goes last.
    close();
    XDestroyWindow(x11, parentWindow);
    XCloseDisplay(x11);
    dlclose(library);
}

void UiHost::open()
{
    if (ui != nullptr)
        return;
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parentWindow)) };
    const LV2_Feature resizeFeature { LV2_UI__resize, &hostResize };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature mapFeature { LV2_URID__map, world.mapFeature() };
    const LV2_Feature unmapFeature { LV2_URID__unmap, world.unmapFeature() };
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance) };
    const LV2_Feature* features[] { &parentFeature, &resizeFeature, &idleFeature, &mapFeature,
                                    &unmapFeature, &instanceFeature, nullptr };
    LV2UI_Widget widgetHandle = nullptr;
    ui = descriptor->instantiate(descriptor, pluginUri.c_str(), bundlePath.c_str(), ignoreWrite, this,
                                 &widgetHandle, features);
    if (ui == nullptr)
        throw std::runtime_error("the plug-in refused to instantiate its UI");
    pluginWindow = static_cast<Window>(reinterpret_cast<std::uintptr_t>(widgetHandle));
    idleInterface = descriptor->extension_data != nullptr
                        ? static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface))
                        : nullptr;
    uiResize = descriptor->extension_data != nullptr
                   ? static_cast<const LV2UI_Resize*>(descriptor->extension_data(LV2_UI__resize))
                   : nullptr;
}

void UiHost::close()
{
    if (ui == nullptr)
        return;
    descriptor->cleanup(ui);
    // idleUntil() goes on draining events once this is null, so a caller can wait for the window
    // to vanish.
    ui = nullptr;
    pluginWindow = 0;
    idleInterface = nullptr;
    uiResize = nullptr;
}

void UiHost::drainEvents()
{
    while (XPending(x11) > 0)
    {
        XEvent event;
        XNextEvent(x11, &event);
    }
}

bool UiHost::idleUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        // The condition is tested after the idle call and before the deadline, so even a timeout
        // of 0 gives the UI one turn, and a condition met in the last round counts.
        if (ui != nullptr && idleInterface != nullptr)
            idleInterface->idle(ui);
        drainEvents();
        if (done && done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void UiHost::idle(int milliseconds)
{
    idleUntil({}, milliseconds);
}

void UiHost::resize(int width, int height)
{
    XResizeWindow(x11, parentWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(x11);
    if (ui != nullptr && uiResize != nullptr)
        uiResize->ui_resize(static_cast<LV2UI_Feature_Handle>(ui), width, height);
}

int UiHost::children() const
{
    Window root = 0, parentOfParent = 0, *list = nullptr;
    unsigned count = 0;
    // -1 tells a failed query from a parent with no children.
    if (XQueryTree(x11, parentWindow, &root, &parentOfParent, &list, &count) == 0)
        return -1;
    if (list != nullptr)
        XFree(list);
    return static_cast<int>(count);
}

Size UiHost::widgetSize() const
{
    XWindowAttributes attributes {};
    if (pluginWindow == 0 || XGetWindowAttributes(x11, pluginWindow, &attributes) == 0)
        return {};
    return { attributes.width, attributes.height };
}

Window UiHost::uiWindow() const
{
    // pluginWindow is set only after instantiate returns. Before that a sole child of the parent
    // is taken; with two or more the choice would be a guess, so the result is 0.
    if (pluginWindow != 0)
        return pluginWindow;
    Window root = 0, parentOfParent = 0, *list = nullptr, found = 0;
    unsigned count = 0;
    if (XQueryTree(x11, parentWindow, &root, &parentOfParent, &list, &count) != 0 && list != nullptr)
    {
        if (count == 1)
            found = list[0];
        XFree(list);
    }
    return found;
}

Limits UiHost::limits() const
{
    XSizeHints hints {};
    long given = 0;
    const Window window = uiWindow();
    if (window == 0 || XGetWMNormalHints(x11, window, &hints, &given) == 0)
        return {};
    Limits limits;
    if ((hints.flags & PMinSize) != 0)
        limits.minimum = { hints.min_width, hints.min_height };
    if ((hints.flags & PMaxSize) != 0)
        limits.maximum = { hints.max_width, hints.max_height };
    return limits;
}

Point UiHost::onScreen() const
{
    Point p;
    Window child = 0;
    XTranslateCoordinates(x11, pluginWindow, DefaultRootWindow(x11), 0, 0, &p.x, &p.y, &child);
    return p;
}

std::uint32_t UiHost::pixel(int x, int y) const
{
    XWindowAttributes attributes {};
    // XGetImage fails with an error on an unmapped window or a point outside it, so both are ruled
    // out first.
    if (pluginWindow == 0 || XGetWindowAttributes(x11, pluginWindow, &attributes) == 0
        || attributes.map_state != IsViewable || x < 0 || y < 0 || x >= attributes.width || y >= attributes.height)
        return 0xff000000u;  // no colour: the window is not on screen there
    XImage* image = XGetImage(x11, pluginWindow, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xff000000u;
    // Masked to 24 bits, a real colour can never equal the 0xff000000 returned on failure.
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return value;
}
} // namespace uihost
