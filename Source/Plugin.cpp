#include "Plugin.h"

#include "editor/Window.h"
#include "presets/Sound.h"
#include "presets/Tables.h"

namespace
{
juce::String parameterName(int index)
{
    if (index < 32)
        return juce::String::fromUTF8(tq::names[static_cast<size_t>(index)]);
    return juce::String::fromUTF8(tq::sources[static_cast<size_t>((index - 32) / 8)]) + " > "
         + juce::String::fromUTF8(tq::targets[static_cast<size_t>(index % 8)]);
}
} // namespace

Reactor::Reactor()
    : juce::AudioProcessor(BusesProperties().withOutput("Stereo", juce::AudioChannelSet::stereo(), true))
{
    const tq::Snapshot defaults = tq::sound(0);
    for (int i = 0; i < 96; ++i)
    {
        const float low = i < 32 ? 0.0f : -1.0f;
        auto* parameter = new juce::AudioParameterFloat(juce::ParameterID("r" + juce::String(i), 1),
                                                        parameterName(i),
                                                        juce::NormalisableRange<float>(low, 1.0f),
                                                        defaults[static_cast<size_t>(i)]);
        params[static_cast<size_t>(i)] = parameter;
        addParameter(parameter);
    }
    for (auto& slot : scope)
        slot.store(0.0f);
}

Reactor::~Reactor()
{
    echo.clear();
    echo.shrink_to_fit();
}

const juce::String Reactor::getName() const { return "OVRA"; }
bool Reactor::acceptsMidi() const { return true; }
bool Reactor::producesMidi() const { return false; }
bool Reactor::isMidiEffect() const { return false; }
double Reactor::getTailLengthSeconds() const { return 140.0; }
bool Reactor::hasEditor() const { return true; }
juce::AudioProcessorEditor* Reactor::createEditor() { return new Window(*this); }

bool Reactor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void Reactor::releaseResources() {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Reactor();
}
