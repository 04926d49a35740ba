#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Survival.h"

#if defined(OVRA_ASAN)
// A plug-in that asks for more than 4 GiB at once gets no memory, as it would from a host with
// a limit, instead of the sanitizer ending the process: what the plug-in does then is the test.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=4096"; }
#endif

// The framework started once for the whole binary, as a host application starts it: the thread
// that runs the tests is the host's message thread. A case that must not take the binary down
// with it runs in a child process that starts the binary afresh, not in a fork of a process that
// has threads of its own.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
