#pragma once

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Panel.h"

// Synthesized mouse events at design-space points, delivered straight to the panel's handlers
// as the framework would after undoing the window's scaling.
class Mouse
{
public:
    explicit Mouse(Panel& p) : panel(p) {}

    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    static inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    static inline const juce::ModifierKeys shift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

    void press(juce::Point<int> at, juce::ModifierKeys mods = left)
    {
        down = at;
        panel.mouseDown(event(at, mods, false));
    }

    void drag(juce::Point<int> at, juce::ModifierKeys mods = left) { panel.mouseDrag(event(at, mods, true)); }

    // A move with the button down that the framework does not count as a drag yet.
    void jiggle(juce::Point<int> at) { panel.mouseDrag(event(at, left, false)); }

    void release(juce::Point<int> at, bool dragged, juce::ModifierKeys mods = left)
    {
        panel.mouseUp(event(at, mods, dragged));
    }

    void click(juce::Point<int> at, juce::ModifierKeys mods = left)
    {
        press(at, mods);
        release(at, false, mods);
    }

    void move(juce::Point<int> at) { panel.mouseMove(event(at, {}, false)); }
    void leave() { panel.mouseExit(event({ -1, -1 }, {}, false)); }

private:
    juce::MouseEvent event(juce::Point<int> at, juce::ModifierKeys mods, bool dragged) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                juce::MouseInputSource::defaultTiltY, &panel, &panel, now, down.toFloat(), now, 1,
                                dragged);
    }

    Panel& panel;
    juce::Point<int> down;
};

// Whether every begin of a parameter is closed by its end before it begins again, and nothing
// is left open; "end" without a begin is a fault too.
inline bool balanced(const std::vector<std::string>& gestures)
{
    std::vector<bool> open(96, false);
    for (const auto& g : gestures)
    {
        const bool begin = g.rfind("begin ", 0) == 0;
        const int index = std::stoi(g.substr(begin ? 6 : 4));
        if (open[static_cast<size_t>(index)] == begin)
            return false;
        open[static_cast<size_t>(index)] = begin;
    }
    for (const bool o : open)
        if (o)
            return false;
    return true;
}

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);  // the framework's own loop step
}

// Delivers the messages waiting on the message thread, as the host's event loop would; a
// dismissed menu's window, for one, is deleted by such a message.
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// Popup menus shown and not yet dismissed. A dismissed menu window lingers until the message
// loop deletes it, but it leaves the modal stack at once.
inline int openMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}
