/*
 * Attaches itself as a listener to each of the reactor's parameters on construction and detaches
 * on destruction, so the reactor must outlive it. The callbacks append one text entry per
 * notification to a public log, which tests read, clear, or filter through gestures().
 */
#pragma once

#include <string>
#include <vector>

#include "Plugin.h"

// Logs, in order, every gesture begin and end and every value change of the 96 parameters:
// "begin 30", "set 30 0.5" (normalised value), "end 30".
class Recorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit Recorder(Reactor& r) : reactor(r)
    {
        for (auto* p : reactor.params)
            p->addListener(this);
    }

    ~Recorder() override
    {
        for (auto* p : reactor.params)
            p->removeListener(this);
    }

    // Keeps log order; rfind with position 0 matches "set" only at the start of an entry.
    std::vector<std::string> gestures() const
    {
        std::vector<std::string> only;
        for (const auto& e : log)
            if (e.rfind("set", 0) != 0)
                only.push_back(e);
        return only;
    }

    std::vector<std::string> log;

private:
    void parameterValueChanged(int index, float normalised) override
    {
        log.push_back("set " + std::to_string(index) + " " + juce::String(normalised, 6).toStdString());
    }

    void parameterGestureChanged(int index, bool starting) override
    {
        log.push_back((starting ? "begin " : "end ") + std::to_string(index));
    }

    Reactor& reactor;
};
