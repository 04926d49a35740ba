#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// Points HOME at a fresh folder for as long as it lives, then puts the real one back and removes
// the folder, so that no test writes the family settings file into the user's own home.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* h = std::getenv("HOME"))
            saved = h;
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (saved)
            setenv("HOME", saved->c_str(), 1);
        else
            unsetenv("HOME");
        folder.deleteRecursively();
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const juce::File& path() const { return folder; }
    bool exists() const { return folder.isDirectory(); }
    juce::File settingsFile() const { return folder.getChildFile(".config/Zembrak/TORVALA.settings"); }

private:
    std::optional<std::string> saved;
    const juce::File folder = juce::File::createTempFile("home");
};
