#include "standalone/Frame.h"

#include "standalone/Holder.h"
#include "editor/Palette.h"
#include "standalone/Stage.h"

Frame::Frame(juce::StandalonePluginHolder& pluginHolder)
    // Off the desktop until it is complete: on it, every change of style below would replace
    // the native window with a new one while the application starts.
    : juce::DocumentWindow(JucePlugin_Name, palette::ink, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           false),
      holder(pluginHolder)
{
    keys.addListener(&holder.player.getMidiMessageCollector());
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    juce::Component::addAndMakeVisible(options);
    options.onClick = [this] { showOptions(); };
    options.setTriggeredOnMouseDown(true);

    // Resizable from its border and by the window manager; the stage lays the panel out at any
    // size, and below the panel's smallest width it would no longer be readable.
    setResizable(true, false);
    setContentOwned(new Stage(*holder.processor, keys), true);
    const auto border = getContentComponentBorder();
    setResizeLimits(795 + border.getLeftAndRight(), Stage::panelHeight(795) + Stage::keysHeight(795) + border.getTopAndBottom(),
                    16384, 16384);
    centreWithSize(getWidth(), getHeight());
    addToDesktop();
    setVisible(true);
}

Frame::~Frame()
{
    clearContentComponent();
    keys.removeListener(&holder.player.getMidiMessageCollector());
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
