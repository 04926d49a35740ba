/*
 * Listens to plug-in parameters and keeps what each callback reported, together with the thread
 * that made it. Callbacks may arrive on several threads at once, so one lock guards the list both
 * while an entry is added and while it is copied out.
 */
#pragma once

#include <string>
#include <thread>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

// What the host hears of one parameter: gestures and values, and on which thread each came.
class Recorder : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int index, float value) override { add(index, "value", value); }
    // A gesture carries no value, so its entry holds 0.0.
    void parameterGestureChanged(int index, bool starting) override { add(index, starting ? "begin" : "end", 0.0f); }

    struct Entry
    {
        int index;
        std::string what;
        float value;
        bool onMessageThread;
        std::thread::id thread;
    };

    std::vector<Entry> entries() const
    {
        const juce::ScopedLock lock(guard);
        return list;
    }

private:
    void add(int index, const char* what, float value)
    {
        const juce::ScopedLock lock(guard);
        list.push_back({ index, what, value, juce::MessageManager::getInstance()->isThisTheMessageThread(),
                         std::this_thread::get_id() });
    }

    juce::CriticalSection guard;
    std::vector<Entry> list;
};
