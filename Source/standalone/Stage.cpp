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
    // The computer's A plays middle C (MIDI note 60), as on the keys' labels.
    keyboard.setKeyPressBaseOctave(5);
    // The panel's own colours: cream keys, ink sharps, amber for a key held down.
    keyboard.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, palette::textBright);
    keyboard.setColour(juce::MidiKeyboardComponent::blackNoteColourId, palette::ink);
    keyboard.setColour(juce::MidiKeyboardComponent::keySeparatorLineColourId, palette::rim);
    keyboard.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, palette::accent);
    keyboard.setColour(juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, palette::accentSoft.withAlpha(0.4f));
    keyboard.setColour(juce::MidiKeyboardComponent::textLabelColourId, palette::rim);
    keyboard.setColour(juce::MidiKeyboardComponent::shadowColourId, palette::ink.withAlpha(0.3f));
    addAndMakeVisible(keyboard);
    notice.setColour(juce::Label::backgroundColourId, palette::ink);
    notice.setColour(juce::Label::textColourId, palette::accent);
    notice.setJustificationType(juce::Justification::centred);
    notice.setMinimumHorizontalScale(0.6f);
    addChildComponent(notice);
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

int Stage::panelHeight(int editorWidth)
{
    return juce::roundToInt(editorWidth * 690.0 / 1060.0);
}

Stage::Arrangement Stage::arrange(int width, int height)
{
    // The panel and its keyboard grow together with the width, so the widest that fits is
    // found from an estimate by single steps.
    const auto fits = [&](int w) { return w <= width && panelHeight(w) + keysHeight(w) <= height; };
    int w = juce::jmax(0, juce::jmin(width, static_cast<int>(height / (690.0 / 1060.0 + 0.1))));
    while (w > 0 && !fits(w))
        --w;
    while (fits(w + 1))
        ++w;
    const int panel = panelHeight(w), keys = keysHeight(w);
    const int x = (width - w) / 2, y = (height - panel - keys) / 2;
    return { { x, y, w, panel }, { x, y + panel, w, keys } };
}

void Stage::resized()
{
    const auto arrangement = arrange(getWidth(), getHeight());
    if (editor != nullptr)
    {
        const juce::ScopedValueSetter<bool> ours(arranging, true);
        editor->setBounds(arrangement.editor);
    }
    keyboard.setBounds(arrangement.keys);
    keyboard.setKeyWidth(static_cast<float>(arrangement.keys.getWidth()) / whiteKeys);
    keyboard.setLowestVisibleKey(lowestKey);
    notice.setBounds(arrangement.keys);
    notice.setFont(juce::Font(static_cast<float>(arrangement.keys.getHeight()) * 0.28f));
}

void Stage::showNotice(const juce::String& text)
{
    notice.setText(text, juce::dontSendNotification);
    notice.setVisible(text.isNotEmpty());
}

// The panel's corner resizer changed the editor: the stage becomes the panel and its keyboard,
// and the window around it follows.
void Stage::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (arranging || !wasResized)
        return;
    setSize(component.getWidth(), component.getHeight() + keysHeight(component.getWidth()));
    resized();
}
