#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// The framework is started once for the whole benchmark binary, as a host process does.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
