#pragma once

// The VST3 SDK's interfaces, as the framework's wrapper declares them (and defines their ids,
// in its own translation unit).
#include <juce_audio_processors/juce_audio_processors.h>
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

namespace vst3
{
using namespace Steinberg;
}
