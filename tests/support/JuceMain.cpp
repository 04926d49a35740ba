#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// The framework is started once for the whole binary, as a host process would do it.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
