#include "settings/Language.h"

#include <juce_data_structures/juce_data_structures.h>

void rememberLanguage(bool english)
{
    // Without an existing home directory there is nowhere the file belongs; creating one (or
    // writing below "/" for an empty HOME) would be worse than not remembering.
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (home == juce::File() || ! home.isDirectory())
        return;

    juce::PropertiesFile::Options options;
    options.applicationName = "TORVALA";
    options.folderName = ".config/Zembrak";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";

    // The file is read first, so its other keys survive; an unchanged value is not rewritten.
    juce::PropertiesFile file(options);
    if (! file.isValidFile())
        return;  // a file that exists but does not parse is someone's data: leave it as it is
    file.setValue("sprak", english ? "en" : "sv");
    file.saveIfNeeded();
}
