#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Panel.h"
#include "editor/Companion.h"

class Instrument;

// The window's size rules. The framework's constrainer fits every size it is asked for to the
// aspect ratio and the limits, and its LV2 client passes the host's window size through it: a
// host window of 1900 x 875 became an editor of 1900 x 1237 that the host cut off at the
// bottom. This one applies them only while the corner resizer is dragged; a size that comes
// from anywhere else (the host, the window around the editor) is taken as it is, and the
// window shows the panel in it with bars.
class Shape : public juce::ComponentBoundsConstrainer
{
public:
    void resizeStart() override { dragging = true; }
    void resizeEnd() override { dragging = false; }
    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;

private:
    bool dragging = false;
};

// The plug-in window the host opens: one Panel, uniformly scaled and centred, with ink bars
// on the sides that have room left over when a host forces another shape.
class Window : public juce::AudioProcessorEditor
{
public:
    explicit Window(Instrument& owner);
    ~Window() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Keeps what the format that opened the editor adds to it.
    void keep(std::unique_ptr<Companion> c) { companion = std::move(c); }

    Panel panel;

private:
    Instrument& instrument;
    Shape shape;  // the base and its corner resizer point to it
    std::unique_ptr<Companion> companion;  // the format's, if it needs one
};
