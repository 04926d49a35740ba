#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Backdrop.h"
#include "editor/Scene.h"

class Instrument;

// The whole editor surface in the 1060 x 690 design space: it draws everything itself and
// handles the mouse itself. The window scales it with a component transform, so paint and the
// mouse handlers work in design units only. Thirty times a second it reads everything it shows
// from the processor and repaints the parts that changed.
class Panel : public juce::Component, public juce::Timer
{
public:
    explicit Panel(Instrument& processor);
    ~Panel() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // The frame of the scene read last: the cached backdrop with the overlay drawn over it, or
    // the whole frame drawn step by step in a context the backdrop cannot serve.
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // Reads the scene afresh and repaints every area (design units) in which its frame differs
    // from the last one; returns those areas.
    juce::RectangleList<int> refresh();

    // Bytes the cached backdrop holds (it goes with the panel).
    size_t cacheBytes() const { return backdrop.bytes(); }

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

    Instrument& processor;

    // Written only by the mouse handlers and the destructor; paint reads them.
    int dragIndex = -1;        // -1 none, 0 to 95 a parameter, padIndex the X/Y pad
    int hoverIndex = -1;       // -1 none, 0 to 95 a parameter
    float dragStartValue = 0;  // real value of the pressed parameter at the press

    // State of MUTATE's random walk; never 0.
    std::uint32_t mutateSeed;

private:
    Scene scene;
    Backdrop backdrop;

    // Sets parameter index to real value v, clamped, inside a gesture already open.
    void write(int index, float v);
    void writePad(juce::Point<int> p);
    // Tells the host that the instance's state changed (the framework's non-parameter notice).
    void reportEdit();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Panel)
};
