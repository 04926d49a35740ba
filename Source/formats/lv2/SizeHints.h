#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Companion.h"

// Tells an LV2 host the editor's size limits through the plug-in window's X11 size hints
// (WM_NORMAL_HINTS). LV2's UI extension passes a host only the size the editor asks for, and
// a host that embeds X11 windows (through suil) takes the window's minimum-size hint as the
// minimum of its own window, and otherwise the last size asked for: without this, a window
// opened at 1060 wide could never be made narrower.
//
// The framework's LV2 wrapper gives its window no limits, and whenever it places the window
// it writes the hints afresh with the position and size alone: on every move or resize, and
// when it makes a new back buffer for the window (at the first paint, and after a few idle
// seconds). So the limits are written as soon as the window exists, while the host is still
// instantiating the editor and before it first reads them; again after every move or resize,
// and before the wrapper passes an editor's own new size to the host (which reads the hints
// then); and a check four times a second puts them back after a rewrite nothing announces.
//
// Only the LV2 editor is concerned: the standalone's window is ours and sets its own limits.
// Kept apart from the editor because the X headers it needs define a type named Window.
class SizeHints : public Companion, private juce::ComponentListener, private juce::Timer
{
public:
    // Follows the editor's place in the component tree; the limits are its constrainer's.
    explicit SizeHints(juce::AudioProcessorEditor& editor);
    ~SizeHints() override;
    SizeHints(const SizeHints&) = delete;
    SizeHints& operator=(const SizeHints&) = delete;

    // Writes the limits now, if the editor is in a window of the LV2 wrapper's.
    void write() const;
    void editorResized() override { write(); }

    // What the LV2 format gives every editor it opens.
    static std::unique_ptr<Companion> make(juce::AudioProcessorEditor& editor);

private:
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    // Listens to the component that owns the native window, whichever it is now.
    void follow();

    juce::AudioProcessorEditor& editor;
    juce::Component::SafePointer<juce::Component> window;
};
