#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Reactor;

// The plug-in window the host opens.
class Window : public juce::AudioProcessorEditor
{
public:
    explicit Window(Reactor& processor);
    ~Window() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    Reactor& reactor;
};
