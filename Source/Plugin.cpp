#include "Plugin.h"

#include "Parameters.h"
#include "formats/XConnection.h"
#include "editor/Window.h"
#include "presets/Sound.h"

Reactor::Reactor()
    : juce::AudioProcessor(BusesProperties().withOutput("Stereo", juce::AudioChannelSet::stereo(), true)),
      Instrument(static_cast<juce::AudioProcessor&>(*this))
{
    // In index order: the host's parameter order is the index order.
    const auto& table = tq::parameters();
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const tq::Parameter& p = table[i];
        // A host that shows values (a VST3 host's controls) shows the panel's text, unit and all,
        // and takes a value typed in that form back; text it cannot read leaves the value as it is.
        const int index = static_cast<int>(i);
        const auto text = [index](float v, int) { return juce::String::fromUTF8(tq::valueText(index, v).c_str()); };
        const auto value = [this, index, low = p.low, high = p.high](const juce::String& typed) {
            const auto read = tq::valueFromText(index, typed.toStdString());
            return read ? juce::jlimit(low, high, static_cast<float>(*read)) : params[static_cast<std::size_t>(index)]->get();
        };
        auto* parameter = new juce::AudioParameterFloat(juce::ParameterID(p.id, 1), juce::String::fromUTF8(p.name.c_str()),
                                                        juce::NormalisableRange<float>(p.low, p.high), p.fallback,
                                                        juce::AudioParameterFloatAttributes().withStringFromValueFunction(text).withValueFromStringFunction(value));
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
namespace
{
std::atomic<CompanionMaker> editorCompanion { nullptr };
}

void Reactor::giveEditorsCompanion(CompanionMaker maker) { editorCompanion.store(maker); }

juce::AudioProcessorEditor* Reactor::createEditor()
{
    // A format whose framework connects to the X server only for its first window (VST3 may)
    // gets the guard here; where it was set as the plug-in was made, this does nothing.
    outliveXServer();
    auto* window = new Window(*this);
    if (const auto maker = editorCompanion.load())
        window->keep(maker(*window));
    return window;
}

bool Reactor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    // Mono, surround and a disabled main output are all refused; input buses are not examined.
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void Reactor::releaseResources() {}

namespace
{
// Not thread_local: a host unloads the library, and a thread's storage of an unloaded library
// is left for the C library and the sanitizers' thread scanners to trip over.
std::atomic<Reactor*> lastMade { nullptr };
}

Reactor* Reactor::takeLastMade() { return lastMade.exchange(nullptr); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    outliveXServer();
    auto* reactor = new Reactor();
    lastMade = reactor;
    return reactor;
}
