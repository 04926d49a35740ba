#include "standalone/Stage.h"

#include "editor/Palette.h"

namespace
{
// Five octaves, C2 to C7 (MIDI notes 36 to 96): 36 white keys across the panel's width.
constexpr int lowestKey = 36;
constexpr int highestKey = 96;
constexpr float whiteKeys = 36.0f;
} // namespace

Stage::Stage(juce::AudioProcessor& owner, juce::MidiKeyboardState& keys)
    : processor(owner),
      keyboard(keys, juce::MidiKeyboardComponent::horizontalKeyboard),
      editor(owner.createEditorIfNeeded())
{
    keyboard.setAvailableRange(lowestKey, highestKey);
    keyboard.setScrollButtonsVisible(false);
    keyboard.setOctaveForMiddleC(4);
    // The panel's own colours: cream keys, ink sharps, amber for a key held down.
    keyboard.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, palette::textBright);
    keyboard.setColour(juce::MidiKeyboardComponent::blackNoteColourId, palette::ink);
    keyboard.setColour(juce::MidiKeyboardComponent::keySeparatorLineColourId, palette::rim);
    keyboard.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, palette::accent);
    keyboard.setColour(juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, palette::accentSoft.withAlpha(0.4f));
    keyboard.setColour(juce::MidiKeyboardComponent::textLabelColourId, palette::rim);
    keyboard.setColour(juce::MidiKeyboardComponent::shadowColourId, palette::ink.withAlpha(0.3f));
    addAndMakeVisible(keyboard);
    if (editor != nullptr)
    {
        addAndMakeVisible(*editor);
        editor->addComponentListener(this);
        componentMovedOrResized(*editor, false, true);
    }
}

Stage::~Stage()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener(this);
        processor.editorBeingDeleted(editor.get());
        editor = nullptr;
    }
}

int Stage::keysHeight(int editorWidth)
{
    return juce::roundToInt(editorWidth * 0.1);
}

void Stage::resized()
{
    const int top = editor != nullptr ? editor->getHeight() : 0;
    keyboard.setBounds(0, top, getWidth(), getHeight() - top);
    keyboard.setKeyWidth(static_cast<float>(getWidth()) / whiteKeys);
    keyboard.setLowestVisibleKey(lowestKey);
}

void Stage::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (wasResized)
        setSize(component.getWidth(), component.getHeight() + keysHeight(component.getWidth()));
}
