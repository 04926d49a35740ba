/*
 * Passes a preset to the host parameter by parameter, and other state changes as one notification.
 */
#include "Instrument.h"

#include "presets/Sound.h"

void Instrument::applyPreset(int n)
{
    const tq::Snapshot sound = tq::sound(n);
    currentPreset.exchange(n);
    for (std::size_t j = 0; j < sound.size(); ++j)
    {
        auto* parameter = params[j];
        parameter->beginChangeGesture();
        // The host takes normalised values: a matrix depth of 0, in a range of -1 to 1, goes out
        // as 0.5.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(sound[j]));
        parameter->endChangeGesture();
    }
}

void Instrument::reportStateChange()
{
    audioProcessor.updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged(true));
}
