/*
 * Exercises rememberLanguage, which keeps the chosen language as one key in a settings file under
 * the home folder. Each test starts in a temporary home, makes a choice and reads the file back
 * with the framework's XML parser, or looks at its raw bytes. Between them they require that other
 * keys survive, that an unchanged choice does not touch the file, and that a place which cannot be
 * written is left as it was.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include "settings/Language.h"
#include "support/TemporaryHome.h"

namespace
{
class Settings : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without its temporary home.
    void SetUp() override { ASSERT_TRUE(temporary.exists()); }

    // Replaces HOME for the whole process, not just for this object.
    static void useHome(const juce::String& path) { setenv("HOME", path.toRawUTF8(), 1); }

    juce::File file() const { return temporary.settingsFile(); }

    // The keys and values of the file, in file order, as "name=value".
    juce::StringArray values() const
    {
        juce::StringArray out;
        auto xml = juce::XmlDocument::parse(file());
        // A missing, unreadable or foreign file gives an empty list, which then fails the
        // comparison with the expected keys.
        if (xml == nullptr || ! xml->hasTagName("PROPERTIES"))
            return out;
        for (auto* e : xml->getChildIterator())
            out.add(e->getTagName() + ":" + e->getStringAttribute("name") + "=" + e->getStringAttribute("val"));
        return out;
    }

    TemporaryHome temporary;
    // Refers into temporary, so it has to be declared after it.
    const juce::File& home = temporary.path();
};
} // namespace

TEST_F(Settings, FirstChoiceCreatesTheFamilyFile)
{
    // Not even the parent folder exists yet, so the first choice has to create that too.
    ASSERT_FALSE(home.getChildFile(".config").exists());
    rememberLanguage(true);
    ASSERT_TRUE(file().existsAsFile());
    EXPECT_EQ(values(), juce::StringArray("VALUE:sprak=en"));

    rememberLanguage(false);
    EXPECT_EQ(values(), juce::StringArray("VALUE:sprak=sv"));
}

TEST_F(Settings, TheSameChoiceLeavesTheFileUntouched)
{
    rememberLanguage(true);
    // Rewriting the same bytes would leave the content equal, so an old modification time is
    // planted to reveal it. Months count from 0, so this is January.
    const juce::Time old(2001, 0, 1, 12, 0);
    ASSERT_TRUE(file().setLastModificationTime(old));
    juce::MemoryBlock before;
    ASSERT_TRUE(file().loadFileAsData(before));

    rememberLanguage(true);
    juce::MemoryBlock after;
    ASSERT_TRUE(file().loadFileAsData(after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(file().getLastModificationTime(), old);
}

TEST_F(Settings, OtherKeysSurvive)
{
    ASSERT_TRUE(file().getParentDirectory().createDirectory());
    ASSERT_TRUE(file().replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"farg\" val=\"koppar\"/>\n  <VALUE name=\"sprak\" val=\"sv\"/>\n"
                                       "  <VALUE name=\"zoom\" val=\"1.5\"/>\n</PROPERTIES>\n"));
    rememberLanguage(true);
    auto now = values();
    // Sorted because the order of keys in the rewritten file is not part of the promise.
    now.sort(false);
    EXPECT_EQ(now, juce::StringArray({ "VALUE:farg=koppar", "VALUE:sprak=en", "VALUE:zoom=1.5" }));
}

TEST_F(Settings, WhatCannotBeWrittenStaysAsItWas)
{
    // A plain file where the folder should be: the folder cannot be made.
    const auto blocker = home.getChildFile(".config");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    rememberLanguage(true);
    EXPECT_TRUE(blocker.existsAsFile());
    EXPECT_EQ(blocker.loadFileAsString(), "not a folder");

    // A file that is not ours to parse is left alone rather than replaced by one key.
    ASSERT_TRUE(blocker.deleteFile());
    ASSERT_TRUE(file().getParentDirectory().createDirectory());
    ASSERT_TRUE(file().replaceWithText("garbage, not XML"));
    rememberLanguage(false);
    EXPECT_EQ(file().loadFileAsString(), "garbage, not XML");
}

TEST_F(Settings, AMissingOrReadOnlyHomeIsIgnored)
{
    // /proc refuses new folders even for root, so this holds whoever runs the test.
    useHome("/proc");
    rememberLanguage(true);
    EXPECT_FALSE(juce::File("/proc/.config").exists());

    const auto missing = home.getChildFile("gone");
    useHome(missing.getFullPathName());
    rememberLanguage(true);
    EXPECT_FALSE(missing.exists());

    // The machine may already have this file at its root, so the state before the call is compared
    // with the state after it.
    const bool rootHadIt = juce::File("/.config/Zembrak/TORVALA.settings").exists();
    useHome("");
    rememberLanguage(true);
    EXPECT_EQ(juce::File("/.config/Zembrak/TORVALA.settings").exists(), rootHadIt);
}
