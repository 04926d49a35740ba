#include "standalone/Frame.h"

#include "Plugin.h"
#include "standalone/Holder.h"
#include "editor/Palette.h"
#include "standalone/JackMessages.h"
#include "standalone/Screen.h"
#include "standalone/Stage.h"

namespace
{
// Below the panel's smallest width it would no longer be readable, except on a screen too
// small for it, where a smaller panel is better than one that does not fit.
constexpr int smallestPanel = 795;

// What the window says while no audio device is open, in the panel's language: the title's
// short form (plain ASCII: the window system's name of a window passes through the process's
// locale, which is often C) and the line in the keyboard's place. The menu it names is in
// English.
juce::String noDeviceTitle(bool english)
{
    return english ? "no audio device" : "ingen ljudenhet";
}

juce::String noDeviceNotice(bool english)
{
    return english ? "No audio device is open. Choose one in Options > Audio/MIDI Settings..."
                   : juce::String::fromUTF8("Ingen ljudenhet \xc3\xa4r \xc3\xb6ppen. V\xc3\xa4lj en i Options > Audio/MIDI Settings...");
}
} // namespace

Frame::Frame(juce::StandalonePluginHolder& pluginHolder)
    // Off the desktop until it is complete: on it, every change of style below would replace
    // the native window with a new one while the application starts.
    : juce::DocumentWindow(JucePlugin_Name, palette::ink, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           false),
      holder(pluginHolder),
      jackMidi(holder.player.getMidiMessageCollector())
{
    keys.addListener(&holder.player.getMidiMessageCollector());
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    juce::Component::addAndMakeVisible(options);
    options.onClick = [this] { showOptions(); };
    options.setTriggeredOnMouseDown(true);

    // Resizable from its border and by the window manager; the stage lays the panel out at any
    // size.
    setResizable(true, false);
    stage = new Stage(*holder.processor, keys);
    setContentOwned(stage, true);
    fitWorkArea();
    holder.deviceManager.addChangeListener(this);
    changeListenerCallback(nullptr);
    // The language is the panel's own, switched there, so it is looked at a few times a second.
    startTimerHz(4);
    addToDesktop();
    setVisible(true);
}

Frame::~Frame()
{
    stopTimer();
    holder.deviceManager.removeChangeListener(this);
    jackMidi.close();
    clearContentComponent();
    keys.removeListener(&holder.player.getMidiMessageCollector());
}

void Frame::fitWorkArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    if (display == nullptr)
        return centreWithSize(getWidth(), getHeight());
    // The framework's own area for the screen is all of it; the window manager knows which part
    // its panels leave free. Its pixels are the screen's, the framework's are scaled ones.
    auto area = display->userArea;
    if (const auto work = screen::workArea())
    {
        const auto free = (juce::Rectangle<double>(work->x, work->y, work->width, work->height) / display->scale).toNearestIntEdges();
        if (const auto both = area.getIntersection(free); !both.isEmpty())
            area = both;
    }
    const auto border = getContentComponentBorder();
    const int widest =
        Stage::arrange(area.getWidth() - border.getLeftAndRight(), area.getHeight() - border.getTopAndBottom()).editor.getWidth();
    const int width = juce::jmin(getWidth() - border.getLeftAndRight(), widest);
    if (width <= 0)
        return centreWithSize(getWidth(), getHeight());
    const auto windowSize = [&](int panelWidth) {
        return juce::Point<int>(panelWidth + border.getLeftAndRight(),
                                Stage::panelHeight(panelWidth) + Stage::keysHeight(panelWidth) + border.getTopAndBottom());
    };
    const auto smallest = windowSize(juce::jmin(smallestPanel, width));
    setResizeLimits(smallest.x, smallest.y, 16384, 16384);
    const auto size = windowSize(width);
    setBounds(area.withSizeKeepingCentre(size.x, size.y));
}

void Frame::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The framework's JACK device silences the library when it opens; its real errors should
    // reach the terminal.
    jackmessages::filterChatter();
    timerCallback();
}

void Frame::timerCallback()
{
    followDevice();
    const auto* reactor = dynamic_cast<const Reactor*>(holder.processor.get());
    const bool english = reactor != nullptr && reactor->english.load();
    auto* device = holder.deviceManager.getCurrentAudioDevice();
    const auto text = device != nullptr && device->isOpen() ? juce::String() : noDeviceNotice(english);
    if (text == notice)
        return;
    notice = text;
    stage->showNotice(notice);
    setName(notice.isEmpty() ? juce::String(JucePlugin_Name) : JucePlugin_Name ": " + noDeviceTitle(english));
}

void Frame::followDevice()
{
    auto* device = holder.deviceManager.getCurrentAudioDevice();
    if (device != nullptr && device->isOpen() && device->getTypeName() == "JACK")
        jackMidi.open();
    else
        jackMidi.close();
}

void Frame::closeButtonPressed()
{
    holder.savePluginState();
    juce::JUCEApplication::quit();
}

void Frame::resized()
{
    juce::DocumentWindow::resized();
    options.setBounds(8, 6, 60, getTitleBarHeight() - 8);
}

void Frame::showOptions()
{
    juce::PopupMenu menu;
    menu.addItem(1, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem(2, "Save current state...");
    menu.addItem(3, "Load a saved state...");
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(options),
                       [safe = juce::Component::SafePointer<Frame>(this)](int result) {
                           if (safe == nullptr)
                               return;
                           switch (result)
                           {
                               case 1: safe->holder.showAudioSettingsDialog(); break;
                               case 2: safe->holder.askUserToSaveState(); break;
                               case 3: safe->holder.askUserToLoadState(); break;
                               default: break;
                           }
                       });
}
