#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// What a plug-in format keeps beside every editor it opens, for what its hosts need of the
// editor's window beyond the editor itself (an LV2 host reads the size limits from the X
// window). The editor knows no format: it keeps the companion for its lifetime and tells it of
// every size it takes, before the format's wrapper passes that size on to the host.
class Companion
{
public:
    virtual ~Companion() = default;
    virtual void editorResized() = 0;
};

// Made for each new editor by the format that loaded the plug-in, if it needs one.
using CompanionMaker = std::unique_ptr<Companion> (*)(juce::AudioProcessorEditor& editor);
