#include "standalone/Frame.h"
#include "standalone/Holder.h"
#include "standalone/JackMessages.h"
#include "standalone/Screen.h"

#include <cstdio>

// The standalone OVRA: the plug-in played through JUCE's standalone holder in a window of its
// own. Its devices, the MIDI inputs and the last sound are kept in ~/.config/Zembrak/OVRA.settings.
class App : public juce::JUCEApplication
{
public:
    App()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config/Zembrak";
        settings.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        // Without a display there is no window to play from, and the framework would fail
        // only once it makes one.
        if (const auto problem = screen::displayProblem())
        {
            std::fprintf(stderr, "%s: %s\n", getApplicationName().toLowerCase().toRawUTF8(), problem->c_str());
            setApplicationReturnValue(1);
            quit();
            return;
        }
        jackmessages::filterChatter();
        // Every MIDI input is opened as it appears: a keyboard plugged in plays at once.
        holder = std::make_unique<juce::StandalonePluginHolder>(settings.getUserSettings(), false, juce::String(),
                                                                nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                true);
        frame = std::make_unique<Frame>(*holder);
    }

    void shutdown() override
    {
        frame = nullptr;
        holder = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (holder != nullptr)
            holder->savePluginState();
        // A dialog still open (the device settings, a file chooser) closes first.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<Frame> frame;
};

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new App();
}
