#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

class Reactor;

// The whole editor surface in the 1060 x 690 design space: it draws everything itself and
// handles the mouse itself. The window scales it with a component transform, so paint and the
// mouse handlers work in design units only.
class Panel : public juce::Component, public juce::Timer
{
public:
    explicit Panel(Reactor& processor);
    ~Panel() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // Opens the preset menu against the preset name; returns at once.
    void menu();

    // Value text of parameter index (0 to 95) at real value v. Reads no member.
    static juce::String value(int index, float v);

    // Ends the change gesture a press opened, if any: pad 30 then 31, or the one parameter.
    // An ended gesture is reported to the host as a change of state.
    void endGesture();

    // Writes preset n (0 to 15) into every parameter, each in its own gesture, and reports the
    // change of state.
    void applyPreset(int n);

    // Moves the current sound one step away from where it is, each change in its own gesture,
    // and reports the change of state.
    void mutate();

    // Shows and stores the language, records it in the settings file and tells the host.
    void chooseLanguage(bool english);

    // The control index of the X/Y pad, which drives its two parameters together.
    static constexpr int padIndex = 96;

    Reactor& processor;

    // Written only by the mouse handlers and the destructor; paint reads them.
    int dragIndex = -1;        // -1 none, 0 to 95 a parameter, padIndex the X/Y pad
    int hoverIndex = -1;       // -1 none, 0 to 95 a parameter
    float dragStartValue = 0;  // real value of the pressed parameter at the press

    // State of MUTATE's random walk; never 0.
    std::uint32_t mutateSeed;

private:
    // Sets parameter index to real value v, clamped, inside a gesture already open.
    void write(int index, float v);
    void writePad(juce::Point<int> p);
    // Tells the host that the instance's state changed (the framework's non-parameter notice).
    void reportEdit();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Panel)
};
