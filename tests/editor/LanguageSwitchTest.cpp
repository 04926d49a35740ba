/*
 * Clicks the language switch and follows the choice to the places it reaches: the reactor's flag,
 * the settings file and the host's notice of changed state. It also checks what must stay as it
 * was, namely the parameters, their host names and the language of other instances. The temporary
 * home is created first in both tests, so it outlives the objects that use the settings file.
 */
#include <gtest/gtest.h>

#include "Mouse.h"
#include "Plugin.h"
#include "Recorder.h"
#include "editor/Panel.h"
#include "support/TemporaryHome.h"

namespace
{
// Counts the processor's change notifications by kind.
struct Changes : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
        if (details.parameterInfoChanged || details.programChanged || details.latencyChanged)
            ++otherChanges;
    }
    int stateChanges = 0;
    int otherChanges = 0;
};
} // namespace

TEST(LanguageSwitch, StoresWritesTheFileAndTellsTheHost)
{
    const TemporaryHome home;
    ASSERT_TRUE(home.exists());
    const auto file = home.settingsFile();

    Reactor reactor;
    Changes changes;
    reactor.addListener(&changes);
    Recorder recorder(reactor);
    // Taken before the first click, to be compared with the names after the last.
    juce::StringArray names;
    for (auto* p : reactor.params)
        names.add(p->getName(100));
    Panel panel(reactor);
    Mouse mouse(panel);

    // Parses the file anew on each call; a missing or unreadable file, or one without the entry,
    // gives "(none)" instead of a null access.
    const auto sprak = [&] {
        auto xml = juce::XmlDocument::parse(file);
        auto* e = xml != nullptr ? xml->getChildByAttribute("name", "sprak") : nullptr;
        return e != nullptr ? e->getStringAttribute("val") : juce::String("(none)");
    };

    struct Step
    {
        juce::Point<int> at;
        bool english;
        const char* stored;
    };
    // A change to English, the same choice again, and the way back to Swedish.
    const Step steps[] { { { 285, 27 }, true, "en" }, { { 285, 27 }, true, "en" }, { { 240, 27 }, false, "sv" } };
    int presses = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(++presses);
        if (file.exists())
        {
            // Dated far back so that a rewrite shows even when it falls within the resolution of
            // the file's timestamp.
            ASSERT_TRUE(file.setLastModificationTime(juce::Time(2001, 0, 1, 12, 0)));
        }
        const auto old = file.getLastModificationTime();
        mouse.click(s.at);
        EXPECT_EQ(reactor.english.load(), s.english);
        EXPECT_EQ(sprak(), s.stored);
        // The second press counts too: the host is told although the file is left alone.
        EXPECT_EQ(changes.stateChanges, presses);
        if (presses == 2)
        {
            EXPECT_EQ(file.getLastModificationTime(), old);  // the same choice is not rewritten
        }
    }
    EXPECT_EQ(changes.otherChanges, 0);
    EXPECT_TRUE(recorder.log.empty());  // no parameter moved
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ(reactor.params[static_cast<size_t>(i)]->getName(100), names[i]);  // host names stay Swedish

    // The listener is destroyed before the reactor, so it must be detached while both exist.
    reactor.removeListener(&changes);
}

TEST(LanguageSwitch, OtherInstancesKeepTheirLanguage)
{
    const TemporaryHome home;
    ASSERT_TRUE(home.exists());

    Reactor a, b;
    Panel panel(a);
    Mouse(panel).click({ 285, 27 });
    EXPECT_TRUE(a.english.load());
    EXPECT_FALSE(b.english.load());
    // Created after the click, and still starts in Swedish: the choice made in one instance does
    // not carry over to a new one.
    Reactor later;
    EXPECT_FALSE(later.english.load());
}
