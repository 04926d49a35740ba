#include "formats/XConnection.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

// The framework's own window system and libX11 bindings, and with them the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// libX11 ends the process over a broken connection twice over: its default handler of I/O
// errors exits, and when a handler returns, the connection's exit handler (libX11 1.7 on)
// exits. The first is the process's, so ours takes the framework's connection only and passes
// any other on to the handler it replaced; the second is the framework's connection's own.
namespace
{
std::mutex installing;
XIOErrorHandler replacedHandler = nullptr;      // while ours is installed
std::atomic<Display*> frameworkConnection { nullptr };

int onBrokenConnection(Display* display)
{
    if (display != frameworkConnection.load())
        return replacedHandler(display);
    std::fputs("OVRA: the X server went away; playing on, with no editor from now on\n", stderr);
    return 0;
}

// Called by libX11 in place of exit(); every request on the connection now returns at once.
void letGoOfServer(Display* display, void*)
{
    auto* x11 = juce::X11Symbols::getInstance();
    // The framework would poll the socket, at its end, for ever.
    juce::LinuxEventLoop::unregisterFdCallback(x11->xConnectionNumber(display));
    // libX11 locked the display for a process about to end; the framework locks it to close it.
    x11->xUnlockDisplay(display);
}

// Gives the process its handler back when the framework shuts down, after the last instance
// and before it closes the connection: the host may unload this library after that. The
// framework's teardown then talks to the server once more, and a server that went away unseen
// (no event arrived since) would be found there, by the process's handler, which exits. So a
// round trip under ours finds it first; once libX11 has marked the connection broken, no
// request on it reaches a handler again.
struct HandlerRestorer : juce::DeletedAtShutdown
{
    ~HandlerRestorer() override
    {
        const std::lock_guard<std::mutex> lock(installing);
        auto* x11 = juce::X11Symbols::getInstance();
        if (Display* display = frameworkConnection.load())
        {
            const juce::XWindowSystemUtilities::ScopedXLock displayLock;
            x11->xSync(display, False);
        }
        if (const auto current = x11->xSetIOErrorHandler(replacedHandler); current != onBrokenConnection)
            x11->xSetIOErrorHandler(current);  // installed after ours: not ours to remove
        frameworkConnection = nullptr;
    }
};
} // namespace

void outliveXServer()
{
    // A standalone application is the X client itself, and the framework quits it when its
    // server goes; only a plug-in lives in a process that is not its own.
    const auto format = juce::PluginHostType::getPluginLoadedAs();
    if (format != juce::AudioProcessor::wrapperType_LV2 && format != juce::AudioProcessor::wrapperType_VST3)
        return;
    // Instantiation waited for the framework's message thread to connect. Once the handlers are
    // set here, before the host has the instance, no lost server ends the process.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const std::lock_guard<std::mutex> lock(installing);
    if (display == nullptr || display == frameworkConnection.load())
        return;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);  // loaded by the framework
    if (library == nullptr)
        return;
    using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    if (auto* setExitHandler = reinterpret_cast<SetExitHandler>(dlsym(library, "XSetIOErrorExitHandler")))
    {
        const juce::XWindowSystemUtilities::ScopedXLock displayLock;
        setExitHandler(display, letGoOfServer, nullptr);
        frameworkConnection = display;
        replacedHandler = juce::X11Symbols::getInstance()->xSetIOErrorHandler(onBrokenConnection);
        new HandlerRestorer();
    }
    dlclose(library);
}
