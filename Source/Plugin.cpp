/*
 * Turns the parameter table into host parameters, answers the host's fixed queries and creates
 * instances. The constructor fills every slot of params, and preset loading, block processing and
 * state handling then dereference those pointers without a null check.
 */
#include "Plugin.h"

#include "Parameters.h"
#include "XConnection.h"
#include "editor/Window.h"
#include "presets/Sound.h"

Reactor::Reactor()
    : juce::AudioProcessor(BusesProperties().withOutput("Stereo", juce::AudioChannelSet::stereo(), true))
{
    // In index order: the host's parameter order is the index order.
    const auto& table = tq::parameters();
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const tq::Parameter& p = table[i];
        auto* parameter = new juce::AudioParameterFloat(juce::ParameterID(p.id, 1), juce::String::fromUTF8(p.name.c_str()),
                                                        juce::NormalisableRange<float>(p.low, p.high), p.fallback);
        // addParameter hands ownership to the base class, so params keeps plain pointers that must
        // not be deleted here.
        params[i] = parameter;
        addParameter(parameter);
    }
}

Reactor::~Reactor() = default;

const juce::String Reactor::getName() const { return "OVRA"; }
bool Reactor::acceptsMidi() const { return true; }
bool Reactor::producesMidi() const { return false; }
bool Reactor::isMidiEffect() const { return false; }
double Reactor::getTailLengthSeconds() const { return 140.0; }
bool Reactor::hasEditor() const { return true; }
juce::AudioProcessorEditor* Reactor::createEditor() { return new Window(*this); }

bool Reactor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    // Mono, surround and a disabled main output are all refused; input buses are not examined.
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void Reactor::releaseResources() {}

void Reactor::applyPreset(int n)
{
    const tq::Snapshot sound = tq::sound(n);
    currentPreset.exchange(n);
    for (std::size_t j = 0; j < sound.size(); ++j)
    {
        auto* parameter = params[j];
        parameter->beginChangeGesture();
        // Presets hold real units but the host takes 0 to 1: a matrix depth of -0.5 is sent as
        // 0.25, while controls keep their value.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(sound[j]));
        parameter->endChangeGesture();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Runs for each instance, and returns early once its handlers are set for the current display.
    outliveXServer();
    return new Reactor();
}
