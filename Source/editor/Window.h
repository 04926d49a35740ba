#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Panel.h"

class Reactor;

// The plug-in window the host opens: one Panel, uniformly scaled and centred, with ink bars
// on the sides that have room left over when a host forces another shape.
class Window : public juce::AudioProcessorEditor
{
public:
    explicit Window(Reactor& owner);
    ~Window() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    Panel panel;

private:
    Reactor& reactor;
};
