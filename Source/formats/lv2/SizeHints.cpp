// With the X headers come the framework's declarations of its X11 window system (the display
// it has open) and of the Xlib functions it loads at run time, which are used here in place of
// a second connection and a link to Xlib.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "formats/lv2/SizeHints.h"

#include "Plugin.h"
#include "formats/lv2/Editors.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

namespace
{
// What the hints are to say, and about which native window.
struct Hints
{
    XSizeHints hints {};
    ::Window window = 0;
    ::Display* display = nullptr;
};

// The display the framework's windows are on, if it has one open.
::Display* frameworkDisplay()
{
    const auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

// The hints for the editor's native window: the editor's limits, scaled as the editor is inside
// the window (a host may give it a scale) and then to the screen's pixels, as the framework
// gives the window's position and size, which go along as they are. None while there is no
// native window or display.
std::optional<Hints> hintsFor(juce::AudioProcessorEditor& editor, juce::Component* window)
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    const auto* constrainer = editor.getConstrainer();
    auto* display = frameworkDisplay();
    if (peer == nullptr || constrainer == nullptr || display == nullptr)
        return std::nullopt;

    const auto scale = peer->getPlatformScaleFactor();
    const auto pixels = [&](int width, int height) {
        const auto area = window->getLocalArea(&editor, juce::Rectangle<int>(width, height)).toDouble() * scale;
        return juce::Point<int>(std::max(1, juce::roundToInt(area.getWidth())),
                                std::max(1, juce::roundToInt(area.getHeight())));
    };
    const auto least = pixels(constrainer->getMinimumWidth(), constrainer->getMinimumHeight());
    const auto most = pixels(constrainer->getMaximumWidth(), constrainer->getMaximumHeight());
    const auto bounds = (peer->getBounds().toDouble() * scale).toNearestInt();

    Hints wanted;
    wanted.display = display;
    wanted.window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle()));
    auto& hints = wanted.hints;
    hints.flags = USPosition | USSize | PMinSize | PMaxSize;
    hints.x = bounds.getX();
    hints.y = bounds.getY();
    hints.width = bounds.getWidth();
    hints.height = bounds.getHeight();
    hints.min_width = least.x;
    hints.min_height = least.y;
    hints.max_width = most.x;
    hints.max_height = most.y;
    return wanted;
}

// Whether the window's hints give these limits (the position and size are the framework's).
bool holdLimits(const Hints& wanted)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // Stored as flags, x, y, width, height, minimum width and height, maximum width and height...
    const juce::XWindowSystemUtilities::GetXProperty stored(wanted.display, wanted.window, XA_WM_NORMAL_HINTS, 0, 9,
                                                           false, XA_WM_SIZE_HINTS);
    if (!stored.success || stored.actualFormat != 32 || stored.numItems != 9)
        return false;
    const auto* fields = reinterpret_cast<const long*>(stored.data);
    const auto& h = wanted.hints;
    const long limits[] { h.min_width, h.min_height, h.max_width, h.max_height };
    return (fields[0] & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize)
           && std::equal(std::begin(limits), std::end(limits), fields + 5);
}

void store(Hints wanted)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSetWMNormalHints(wanted.display, wanted.window, &wanted.hints);
    // Done once the server has them, so that a host asked for a size next reads these.
    x11->xSync(wanted.display, False);
}
} // namespace

SizeHints::SizeHints(juce::AudioProcessorEditor& owner) : editor(owner)
{
    editor.addComponentListener(this);
}

SizeHints::~SizeHints()
{
    editor.removeComponentListener(this);
    if (window != nullptr && window != &editor)
        window->removeComponentListener(this);
}

std::unique_ptr<Companion> SizeHints::make(juce::AudioProcessorEditor& editor)
{
    return std::make_unique<SizeHints>(editor);
}

void SizeHints::componentParentHierarchyChanged(juce::Component&)
{
    follow();
}

// The framework has rewritten the hints by the time its listeners hear of the change.
void SizeHints::componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized)
{
    if (&component == window.getComponent() && (wasMoved || wasResized))
        write();
}

void SizeHints::follow()
{
    if (editor.processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;
    auto* top = editor.getTopLevelComponent();
    if (top != window.getComponent())
    {
        if (window != nullptr && window != &editor)
            window->removeComponentListener(this);
        window = top;
        if (top != &editor)
            top->addComponentListener(this);
    }
    write();
    startTimer(250);
}

void SizeHints::write() const
{
    if (const auto wanted = hintsFor(editor, window.getComponent()))
        store(*wanted);
}

void SizeHints::timerCallback()
{
    if (const auto wanted = hintsFor(editor, window.getComponent()); wanted && !holdLimits(*wanted))
        store(*wanted);
}

void giveEditorsSizeHints()
{
    Reactor::giveEditorsCompanion(SizeHints::make);
}
