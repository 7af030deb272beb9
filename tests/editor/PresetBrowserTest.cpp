#include "editor/EditorPalette.h"
#include "editor/PresetBrowser.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/DebugLog.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "support/OnScreen.h"
#include "support/ThemeScope.h"

namespace
{
using Zone = PresetBrowser::Zone;

// The user preset folder inside the test's own application-data folder.
juce::File presetFolder()
{
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    return juce::File (juce::String (config != nullptr ? config : ""))
        .getChildFile ("Orvel Audio Labs").getChildFile ("Orvel Sonivera").getChildFile ("Presets");
}

// A preset file that sets only the filter cutoff, with its own texts.
juce::File writePresetFile (const juce::String& fileName, const juce::String& presetName, float cutoff,
                            const juce::String& category = "Tests",
                            const juce::String& description = "From the test folder.")
{
    const auto file = presetFolder().getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                          "<SoniveraPreset presetName=\"" + presetName + "\" category=\"" + category + "\" description=\""
                          + description + "\">\r\n"
                          "  <Parameters>\r\n"
                          "    <Parameter id=\"filter.cutoff\" value=\"" + juce::String (cutoff) + "\"/>\r\n"
                          "  </Parameters>\r\n"
                          "</SoniveraPreset>\r\n");
    return file;
}

// The messages the debug log gained since construction ("timestamp | message" lines, CR LF).
class LogWatch
{
public:
    std::vector<std::string> messages() const
    {
        juce::FileInputStream in (getLogFile());
        std::vector<std::string> result;

        if (! in.openedOk())
            return result;

        in.setPosition (offset);
        const auto text = in.readEntireStreamAsString();
        int start = 0;

        for (int end = text.indexOf ("\r\n"); end >= 0; end = text.indexOf (start, "\r\n"))
        {
            const auto line = text.substring (start, end);
            const int bar = line.indexOf (" | ");
            EXPECT_GT (bar, 0) << "not a log line: " << line;
            result.push_back (line.substring (bar + 3).toStdString());
            start = end + 2;
        }

        EXPECT_EQ (start, text.length()) << "the last line has no CR LF";
        return result;
    }

private:
    juce::int64 offset = getLogFile().getSize();
};

using Messages = std::vector<std::string>;

// Counts repaint requests: a visible component hands every repaint to its cached image first.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int count = 0;
};

juce::MouseEvent mouseAt (juce::Component& component, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (x, y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// A menu item as the tests look at it, with its submenu's items.
struct Entry
{
    int id = 0;
    juce::String text;
    bool enabled = false, ticked = false, separator = false, hasSubMenu = false;
    std::vector<Entry> children;
};

std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    juce::PopupMenu::MenuItemIterator iterator (menu);

    while (iterator.next())
    {
        const auto& item = iterator.getItem();
        Entry entry { item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator, item.subMenu != nullptr, {} };

        if (item.subMenu != nullptr)
            entry.children = entriesOf (*item.subMenu);

        entries.push_back (std::move (entry));
    }

    return entries;
}

void collectTicked (const std::vector<Entry>& entries, std::vector<int>& ids)
{
    for (const auto& entry : entries)
    {
        if (entry.ticked)
            ids.push_back (entry.id);

        collectTicked (entry.children, ids);
    }
}

std::vector<int> tickedIds (const std::vector<Entry>& entries)
{
    std::vector<int> ids;
    collectTicked (entries, ids);
    return ids;
}

// Main menu: Factory, User, separator, Save, Delete.
constexpr size_t factoryPosition = 0, userPosition = 1, savePosition = 3, deletePosition = 4;

// A fresh application-data folder for one test, with the debug log reopened inside it, so that
// nothing of another test or test process (preset files, log lines) is ever seen.
class IsolatedConfigFolder
{
public:
    IsolatedConfigFolder()
    {
        if (const char* current = std::getenv ("XDG_CONFIG_HOME"))
            previous = juce::String::fromUTF8 (current);

        folder.createDirectory();
        shutdownLogger();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~IsolatedConfigFolder()
    {
        shutdownLogger();

        if (previous.isNotEmpty())
            setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");

        folder.deleteRecursively();
    }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sonivera-preset-browser-" + juce::Uuid().toString());
    juce::String previous;
};

class PresetBrowserTest : public testing::Test
{
protected:
    PresetBrowserTest() { browser.setSize (302, 56); }

    // Starts counting the browser's repaint requests.
    RepaintCounter& countRepaints()
    {
        auto* counter = new RepaintCounter();
        browser.setVisible (true);
        browser.setCachedComponentImage (counter);
        counter->count = 0; // installing it repaints
        return *counter;
    }

    std::vector<Entry> menu() const { return entriesOf (browser.createPresetMenu()); }

    void expectFactoryPresetCurrent (int index)
    {
        const auto& record = getFactoryPresets()[(size_t) index];
        auto& presets = processor.presetManager;
        EXPECT_TRUE (presets.isFactoryPreset());
        EXPECT_EQ (presets.getFactoryPresetIndex(), index);
        EXPECT_EQ (presets.getPresetName(), record.name);

        for (const auto& value : record.values)
            EXPECT_NEAR (getPlainParameterValue (processor.parameters, value.id), value.value,
                         1.0e-3f * juce::jmax (1.0f, std::abs (value.value)))
                << record.name << " " << value.id;
    }

    IsolatedConfigFolder config; // first in, last out
    CaldrinAudioProcessor processor;
    PresetBrowser browser { processor };
};

//==============================================================================
TEST (PresetBrowserZones, StepZonesReachFortyEightPixelsIntoTheBrowser)
{
    struct Case { int width, x; Zone zone; };
    const Case cases[] = {
        // The default editor size: drawn zones 0..42 and 260..302, the well from 50 to 252.
        { 302, 0, Zone::previous }, { 302, 41, Zone::previous }, { 302, 45, Zone::previous }, { 302, 47, Zone::previous },
        { 302, 48, Zone::menu },    { 302, 151, Zone::menu },    { 302, 253, Zone::menu },    { 302, 254, Zone::menu },
        { 302, 255, Zone::next },   { 302, 260, Zone::next },    { 302, 301, Zone::next },
        // The editor at 85 %: no centre at all.
        { 77, 0, Zone::previous },  { 77, 47, Zone::previous },  { 77, 48, Zone::next },      { 77, 76, Zone::next },
        // The centre closes below 96 px.
        { 96, 48, Zone::menu },     { 96, 49, Zone::next },      { 95, 48, Zone::next },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetBrowser::getZoneAt (c.x, c.width), c.zone) << "width " << c.width << " x " << c.x;

    for (int x = 0; x < 95; ++x)
        EXPECT_NE (PresetBrowser::getZoneAt (x, 95), Zone::menu) << "x " << x;
}

TEST (PresetBrowserLayout, GeometryAtDefaultNarrowAndTallSizes)
{
    using RF = juce::Rectangle<float>;
    using RI = juce::Rectangle<int>;

    const auto standard = PresetBrowser::computeLayout (302.0f, 56.0f);
    EXPECT_EQ (standard.leftChevron, RF (5, 8, 32, 40));
    EXPECT_EQ (standard.rightChevron, RF (265, 8, 32, 40));
    EXPECT_EQ (standard.well, RF (50, 8, 202, 40));
    EXPECT_EQ (standard.categoryLine, RI (62, 14, 178, 16));
    EXPECT_EQ (standard.nameLine, RI (62, 30, 178, 12));
    EXPECT_EQ (standard.descriptionLine, RI (62, 42, 178, 0));

    const auto narrow = PresetBrowser::computeLayout (77.0f, 56.0f);
    EXPECT_EQ (narrow.leftChevron, RF (5, 8, 32, 40));
    EXPECT_EQ (narrow.rightChevron, RF (47, 8, 25, 40));
    EXPECT_EQ (narrow.well, RF (50, 8, 0, 40));
    EXPECT_EQ (narrow.categoryLine.getWidth(), 0);

    const auto tall = PresetBrowser::computeLayout (302.0f, 96.0f);
    EXPECT_EQ (tall.categoryLine, RI (62, 14, 178, 16));
    EXPECT_EQ (tall.nameLine, RI (62, 30, 178, 25));
    EXPECT_EQ (tall.descriptionLine, RI (62, 55, 178, 27));

    // Too small for anything: every size clamps to 0.
    const auto tiny = PresetBrowser::computeLayout (6.0f, 10.0f);
    EXPECT_EQ (tiny.leftChevron, RF (5, 8, 0, 0));
    EXPECT_EQ (tiny.rightChevron, RF (11, 8, 0, 0));
    EXPECT_EQ (tiny.well, RF (14, 8, 0, 0));
    EXPECT_EQ (tiny.categoryLine, RI (26, 14, 0, 0));
    EXPECT_EQ (tiny.descriptionLine.getHeight(), 0);
}

TEST (PresetBrowserMenuText, UserFileTextEndsAtTheLastPointAfterTheLastSeparator)
{
    const juce::String folder = "/home/user/.config/Orvel Audio Labs/Orvel Sonivera/Presets/";
    EXPECT_EQ (PresetBrowser::getUserPresetMenuText (folder + "My Pad.soniverapreset"), "My Pad");
    EXPECT_EQ (PresetBrowser::getUserPresetMenuText (folder + "My.Patch.soniverapreset"), "My.Patch");
    EXPECT_EQ (PresetBrowser::getUserPresetMenuText ("/some.folder/plain"), "plain");
    EXPECT_EQ (PresetBrowser::getUserPresetMenuText ("/folder/.soniverapreset"), "");
    EXPECT_EQ (PresetBrowser::getUserPresetMenuText ("Bare.soniverapreset"), "Bare");
    // A backslash is an ordinary file-name character here.
    EXPECT_EQ (PresetBrowser::getUserPresetMenuText ("/folder/a\\b.soniverapreset"), "a\\b");
}

//==============================================================================
TEST_F (PresetBrowserTest, ArrowClicksPanicThenStepWithoutALoadLogLine)
{
    struct Case { int width, start; float x; int expected; };
    const Case cases[] = {
        { 302, 0, 10.0f, 16 },  // previous wraps from the first to the last
        { 302, 16, 290.0f, 0 }, // next wraps from the last to the first
        { 302, 5, 45.0f, 4 },   // the gap between the drawn left zone and the well still steps
        { 302, 5, 255.0f, 6 },
        { 77, 3, 47.0f, 2 },    // 85 %: everything left of 48 steps back ...
        { 77, 3, 48.0f, 4 },    // ... and the rest forward
        { 77, 16, 76.0f, 0 },
    };

    auto& repaints = countRepaints();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + std::to_string (c.width) + " x " + std::to_string (c.x));
        browser.setSize (c.width, 56);
        processor.loadFactoryPreset (c.start);
        const LogWatch log;
        const int repaintsBefore = repaints.count;

        browser.mouseDown (mouseAt (browser, c.x, 28.0f));

        expectFactoryPresetCurrent (c.expected);
        EXPECT_EQ (log.messages(), Messages { "panic" });
        EXPECT_EQ (repaints.count, repaintsBefore + 1);
    }
}

TEST_F (PresetBrowserTest, ArrowsContinueFromTheLastFactoryPresetAfterAUserPreset)
{
    writePresetFile ("Mine.soniverapreset", "Mine", 1234.0f);
    processor.loadFactoryPreset (5);

    browser.handlePresetMenuResult (PresetBrowser::firstUserItemId);
    ASSERT_FALSE (processor.presetManager.isFactoryPreset());
    browser.mouseDown (mouseAt (browser, 290.0f, 28.0f));
    expectFactoryPresetCurrent (6);

    browser.handlePresetMenuResult (PresetBrowser::firstUserItemId);
    ASSERT_FALSE (processor.presetManager.isFactoryPreset());
    browser.mouseDown (mouseAt (browser, 10.0f, 28.0f));
    expectFactoryPresetCurrent (5);
}

//==============================================================================
TEST_F (PresetBrowserTest, MenuHoldsFactoryUserSaveAndDeleteInThatOrder)
{
    EXPECT_EQ (PresetManager::getUserPresetFolder(), presetFolder());

    const auto entries = menu();
    ASSERT_EQ (entries.size(), 5u);

    EXPECT_EQ (entries[factoryPosition].text, "Factory");
    EXPECT_TRUE (entries[factoryPosition].hasSubMenu);
    EXPECT_TRUE (entries[factoryPosition].enabled);
    EXPECT_EQ (entries[userPosition].text, "User");
    EXPECT_TRUE (entries[userPosition].hasSubMenu);
    EXPECT_TRUE (entries[userPosition].enabled);
    EXPECT_TRUE (entries[2].separator);

    EXPECT_EQ (entries[savePosition].id, PresetBrowser::saveItemId);
    EXPECT_EQ (entries[savePosition].text, "Save current as user preset");
    EXPECT_TRUE (entries[savePosition].enabled);
    EXPECT_FALSE (entries[savePosition].ticked);

    EXPECT_EQ (entries[deletePosition].id, PresetBrowser::deleteItemId);
    EXPECT_EQ (entries[deletePosition].text, "Delete current user preset");
    EXPECT_FALSE (entries[deletePosition].enabled); // a factory preset is current
    EXPECT_FALSE (entries[deletePosition].ticked);

    // Without a preset folder the User submenu holds only the disabled placeholder; an empty folder too.
    for (const bool folderExists : { false, true })
    {
        if (folderExists)
        {
            ASSERT_TRUE (presetFolder().createDirectory());
        }

        const auto user = menu()[userPosition].children;
        ASSERT_EQ (user.size(), 1u);
        EXPECT_EQ (user[0].id, PresetBrowser::noUserPresetsItemId);
        EXPECT_EQ (user[0].text, "No user presets");
        EXPECT_FALSE (user[0].enabled);
        EXPECT_FALSE (user[0].ticked);
    }
}

TEST_F (PresetBrowserTest, FactorySubmenuListsTheBankByCategory)
{
    struct Category { const char* name; std::vector<int> indices; };
    const std::vector<Category> expected {
        { "Bass", { 5, 14 } },  { "FX", { 9 } },       { "Keys", { 12, 15 } },    { "Lead", { 6, 10 } },
        { "Motion", { 7, 13 } }, { "Pad", { 4, 11, 16 } }, { "Pluck", { 3 } }, { "Starter", { 0, 1, 2, 8 } },
    };

    const auto factory = menu()[factoryPosition].children;
    ASSERT_EQ (factory.size(), expected.size());

    for (size_t c = 0; c < expected.size(); ++c)
    {
        SCOPED_TRACE (expected[c].name);
        EXPECT_EQ (factory[c].text, expected[c].name);
        EXPECT_TRUE (factory[c].hasSubMenu);
        EXPECT_TRUE (factory[c].enabled);
        ASSERT_EQ (factory[c].children.size(), expected[c].indices.size());

        for (size_t i = 0; i < expected[c].indices.size(); ++i)
        {
            const int index = expected[c].indices[i];
            const auto& item = factory[c].children[i];
            EXPECT_EQ (item.id, 1000 + index);
            EXPECT_EQ (item.text, getFactoryPresets()[(size_t) index].name);
            EXPECT_TRUE (item.enabled);
        }
    }

    EXPECT_EQ (factory[0].children[0].text, "Gravity Bass");
    EXPECT_EQ (factory[7].children[3].text, "Filter Classroom Sweep");
}

TEST_F (PresetBrowserTest, UserSubmenuListsPresetFilesIgnoringCaseWithNamesCutAtTheLastPoint)
{
    writePresetFile ("b.soniverapreset", "b", 500.0f);
    writePresetFile ("A.soniverapreset", "A", 500.0f);
    writePresetFile ("My.Patch.soniverapreset", "My.Patch", 500.0f);
    writePresetFile ("c.SONIVERAPRESET", "c", 500.0f);
    writePresetFile ("notes.txt", "not a preset", 500.0f);
    ASSERT_TRUE (presetFolder().getChildFile ("Folder.soniverapreset").createDirectory());

    const auto user = menu()[userPosition].children;
    ASSERT_EQ (user.size(), 4u);
    const char* names[] = { "A", "b", "c", "My.Patch" };

    for (size_t i = 0; i < user.size(); ++i)
    {
        EXPECT_EQ (user[i].id, 2000 + (int) i);
        EXPECT_EQ (user[i].text, names[i]);
        EXPECT_TRUE (user[i].enabled);
        EXPECT_FALSE (user[i].ticked);
    }
}

TEST_F (PresetBrowserTest, TicksAndDeleteFollowTheCurrentPreset)
{
    writePresetFile ("First.soniverapreset", "First", 700.0f);
    writePresetFile ("Second.soniverapreset", "Second", 800.0f);

    // A factory preset: only its item is ticked, anywhere in the menu.
    EXPECT_EQ (tickedIds (menu()), std::vector<int> { 1000 });
    processor.loadFactoryPreset (11);
    EXPECT_EQ (tickedIds (menu()), std::vector<int> { 1011 });
    EXPECT_FALSE (menu()[deletePosition].enabled);

    // A user preset: its file is ticked, no factory item, and Delete is offered.
    browser.handlePresetMenuResult (2001);
    EXPECT_EQ (tickedIds (menu()), std::vector<int> { 2001 });
    EXPECT_TRUE (menu()[deletePosition].enabled);

    // Back to a factory preset from the menu.
    browser.handlePresetMenuResult (1003);
    EXPECT_EQ (tickedIds (menu()), std::vector<int> { 1003 });
    EXPECT_FALSE (menu()[deletePosition].enabled);
}

//==============================================================================
TEST_F (PresetBrowserTest, DismissedMenuChangesNothingAndDoesNotRepaint)
{
    writePresetFile ("Mine.soniverapreset", "Mine", 1234.0f);
    processor.loadFactoryPreset (7);
    auto& repaints = countRepaints();
    const LogWatch log;

    browser.handlePresetMenuResult (0);

    EXPECT_EQ (repaints.count, 0);
    EXPECT_TRUE (log.messages().empty());
    expectFactoryPresetCurrent (7);
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 1);
}

TEST_F (PresetBrowserTest, FactoryItemLoadsThroughTheProcessorWithLogAndPanic)
{
    struct Case { int id, logged, applied; };
    const Case cases[] = { { 1007, 7, 7 }, { 1000, 0, 0 }, { 1016, 16, 16 }, { 1999, 999, 16 } };
    auto& repaints = countRepaints();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        processor.loadFactoryPreset (c.applied == 3 ? 4 : 3);
        const LogWatch log;
        const int repaintsBefore = repaints.count;

        browser.handlePresetMenuResult (c.id);

        EXPECT_EQ (log.messages(), (Messages { "loadFactoryPreset index=" + std::to_string (c.logged), "panic" }));
        expectFactoryPresetCurrent (c.applied);
        EXPECT_EQ (repaints.count, repaintsBefore + 1);
    }
}

TEST_F (PresetBrowserTest, UserItemLoadsTheFileNowAtItsPositionWithoutPanic)
{
    writePresetFile ("alpha.soniverapreset", "Alpha", 1500.0f);
    const auto beta = writePresetFile ("beta.soniverapreset", "Beta", 2500.0f);
    auto& repaints = countRepaints();

    const auto user = menu()[userPosition].children;
    ASSERT_EQ (user.size(), 2u);
    ASSERT_EQ (user[1].text, "beta");

    {
        const LogWatch log;
        browser.handlePresetMenuResult (2001);
        EXPECT_TRUE (log.messages().empty()); // neither a load line nor a panic
    }

    auto& presets = processor.presetManager;
    EXPECT_FALSE (presets.isFactoryPreset());
    EXPECT_EQ (presets.getUserPresetFile(), beta);
    EXPECT_EQ (presets.getPresetName(), "Beta");
    EXPECT_EQ (presets.getCategory(), "Tests");
    EXPECT_EQ (presets.getDescription(), "From the test folder.");
    EXPECT_NEAR (getPlainParameterValue (processor.parameters, "filter.cutoff"), 2500.0f, 0.01f);
    EXPECT_EQ (repaints.count, 1);

    // A file added in front since the menu was built: position 1 is now "alpha".
    writePresetFile ("aardvark.soniverapreset", "Aardvark", 900.0f);
    browser.handlePresetMenuResult (2001);
    EXPECT_EQ (presets.getPresetName(), "Alpha");
    EXPECT_NEAR (getPlainParameterValue (processor.parameters, "filter.cutoff"), 1500.0f, 0.01f);

    // Files removed: the position is past the end, nothing loads, the browser still repaints.
    presetFolder().getChildFile ("alpha.soniverapreset").deleteFile();
    beta.deleteFile();
    const int repaintsBefore = repaints.count;
    browser.handlePresetMenuResult (2001);
    EXPECT_EQ (presets.getPresetName(), "Alpha");
    EXPECT_EQ (repaints.count, repaintsBefore + 1);
}

TEST_F (PresetBrowserTest, SaveWritesTheCurrentSoundAsAUserPreset)
{
    processor.loadFactoryPreset (5);
    auto& repaints = countRepaints();
    const LogWatch log;

    browser.handlePresetMenuResult (PresetBrowser::saveItemId);

    const auto file = presetFolder().getChildFile ("Gravity Bass User.soniverapreset");
    EXPECT_TRUE (file.existsAsFile());
    auto& presets = processor.presetManager;
    EXPECT_FALSE (presets.isFactoryPreset());
    EXPECT_EQ (presets.getUserPresetFile(), file);
    EXPECT_EQ (presets.getPresetName(), "Gravity Bass User");
    EXPECT_EQ (presets.getCategory(), "User");
    EXPECT_TRUE (log.messages().empty());
    EXPECT_EQ (repaints.count, 1);

    // The saved file is listed and ticked.
    const auto user = menu()[userPosition].children;
    ASSERT_EQ (user.size(), 1u);
    EXPECT_EQ (user[0].text, "Gravity Bass User");
    EXPECT_TRUE (user[0].ticked);
}

TEST_F (PresetBrowserTest, DeleteRemovesOnlyACurrentUserPresetAndGoesBackToTheFactoryPreset)
{
    const auto file = writePresetFile ("Keep Me.soniverapreset", "Keep Me", 1234.0f);
    processor.loadFactoryPreset (7);
    auto& repaints = countRepaints();

    // A factory preset is current: nothing is deleted, but the browser repaints.
    browser.handlePresetMenuResult (PresetBrowser::deleteItemId);
    EXPECT_TRUE (file.existsAsFile());
    expectFactoryPresetCurrent (7);
    EXPECT_EQ (repaints.count, 1);

    browser.handlePresetMenuResult (2000);
    ASSERT_EQ (processor.presetManager.getUserPresetFile(), file);
    browser.handlePresetMenuResult (PresetBrowser::deleteItemId);
    EXPECT_FALSE (file.existsAsFile());
    expectFactoryPresetCurrent (7);
    EXPECT_EQ (repaints.count, 3);
}

TEST_F (PresetBrowserTest, OtherIdsOnlyRepaint)
{
    writePresetFile ("Mine.soniverapreset", "Mine", 1234.0f);
    processor.loadFactoryPreset (9);
    auto& repaints = countRepaints();
    const LogWatch log;

    for (const int id : { -1, 3, 999, 2999, 3000, 1 << 20 })
        browser.handlePresetMenuResult (id);

    EXPECT_EQ (repaints.count, 6);
    EXPECT_TRUE (log.messages().empty());
    expectFactoryPresetCurrent (9);
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 1);
}

TEST_F (PresetBrowserTest, FilesFromTheThousandthOnCannotBeLoadedFromTheMenu)
{
    ASSERT_TRUE (presetFolder().createDirectory());

    for (int i = 0; i <= 1000; ++i)
    {
        const auto name = "p" + juce::String (i).paddedLeft ('0', 4);

        if (i >= 998)
            writePresetFile (name + ".soniverapreset", name, 1000.0f + (float) i);
        else
            presetFolder().getChildFile (name + ".soniverapreset").create();
    }

    const auto user = menu()[userPosition].children;
    ASSERT_EQ (user.size(), 1001u);
    EXPECT_EQ (user[998].id, 2998);
    EXPECT_EQ (user[999].id, 2999);
    EXPECT_EQ (user[999].text, "p0999");
    EXPECT_TRUE (user[999].enabled);
    EXPECT_EQ (user[1000].id, 3000);

    browser.handlePresetMenuResult (2998);
    EXPECT_EQ (processor.presetManager.getPresetName(), "p0998");

    for (const int id : { 2999, 3000 })
    {
        browser.handlePresetMenuResult (id);
        EXPECT_EQ (processor.presetManager.getPresetName(), "p0998") << id;
    }
}

//==============================================================================
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                 p.getAlpha() - q.getAlpha() })
                largest = juce::jmax (largest, std::abs (d));
        }

    return largest;
}

juce::Image paintBrowser (PresetBrowser& browser)
{
    juce::Image image (juce::Image::ARGB, browser.getWidth(), browser.getHeight(), true);
    juce::Graphics g (image);
    browser.paintEntireComponent (g, true);
    return image;
}

// One text line as it should show: text, font, colour, line and maximum line count.
struct TextLine
{
    juce::String text;
    float fontHeight;
    bool bold;
    juce::Colour colour;
    juce::Rectangle<int> area;
    int maximumLines;
};

juce::Image withTexts (const juce::Image& background, const std::vector<TextLine>& lines)
{
    auto image = background.createCopy();
    juce::Graphics g (image);

    for (const auto& line : lines)
    {
        g.setFont (juce::Font (line.fontHeight, line.bold ? juce::Font::bold : juce::Font::plain));
        g.setColour (line.colour);
        g.drawFittedText (line.text, line.area, juce::Justification::centredLeft, line.maximumLines);
    }

    return image;
}

class PresetBrowserPaintTest : public PresetBrowserTest
{
protected:
    // The browser's picture with every text empty (a user preset can have empty texts): the
    // panel, the well and the arrows alone.
    juce::Image paintWithoutTexts()
    {
        const auto file = writePresetFile ("Blank.soniverapreset", "", 1000.0f, "", "");
        CaldrinAudioProcessor blankProcessor;
        EXPECT_TRUE (blankProcessor.presetManager.loadUserPresetFile (file));
        file.deleteFile();
        PresetBrowser blank (blankProcessor);
        blank.setSize (browser.getWidth(), browser.getHeight());
        return paintBrowser (blank);
    }

    // The three lines of the current preset, drawn into the text-free picture, must give the
    // browser's picture exactly.
    void expectTexts (const juce::String& category, const juce::String& name, const juce::String& description,
                      juce::Rectangle<int> categoryLine, juce::Rectangle<int> nameLine,
                      juce::Rectangle<int> descriptionLine)
    {
        const auto palette = getEditorPalette();
        const auto background = paintWithoutTexts();
        const auto painted = paintBrowser (browser);
        const auto expected = withTexts (background, { { category, 11.5f, true, palette.thirdAccent, categoryLine, 1 },
                                                       { name, 17.0f, true, palette.text, nameLine, 1 },
                                                       { description, 11.5f, false, palette.dimText, descriptionLine, 2 } });

        EXPECT_LE (largestDifference (painted, expected), 1);
        EXPECT_GT (largestDifference (painted, background), 100); // the texts did show
    }
};

TEST_F (PresetBrowserPaintTest, ThreeTextLinesInThePaletteColoursOfBothThemes)
{
    processor.loadFactoryPreset (4);
    const auto& record = getFactoryPresets()[4];
    ASSERT_EQ (record.category, "Pad");

    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        const ThemeScope theme (light);

        // The default size: the name line is 12 px (the 17 px name overflows it, centred) and the
        // description line has no height, so the description does not show.
        browser.setSize (302, 56);
        expectTexts ("PAD", record.name, {}, { 62, 14, 178, 16 }, { 62, 30, 178, 12 }, {});

        // Taller, the name gets 25 px and the description up to two lines below it.
        browser.setSize (302, 96);
        expectTexts ("PAD", record.name, record.description, { 62, 14, 178, 16 }, { 62, 30, 178, 25 },
                     { 62, 55, 178, 27 });
    }

    // The comparison notices a category that is not in upper case.
    const auto palette = getEditorPalette();
    const auto lowerCase = withTexts (paintWithoutTexts(), { { "Pad", 11.5f, true, palette.thirdAccent, { 62, 14, 178, 16 }, 1 },
                                                             { record.name, 17.0f, true, palette.text, { 62, 30, 178, 25 }, 1 },
                                                             { record.description, 11.5f, false, palette.dimText, { 62, 55, 178, 27 }, 2 } });
    EXPECT_GT (largestDifference (paintBrowser (browser), lowerCase), 100);
}

TEST_F (PresetBrowserPaintTest, TextsOfAUserPresetAfterALoad)
{
    writePresetFile ("Mine.soniverapreset", "A user sound", 1234.0f, "Tests", "Loaded from the test folder.");
    browser.handlePresetMenuResult (2000);
    browser.setSize (302, 96);
    expectTexts ("TESTS", "A user sound", "Loaded from the test folder.", { 62, 14, 178, 16 }, { 62, 30, 178, 25 },
                 { 62, 55, 178, 27 });
}

// A reopened project or a restarted program shows the user preset its state was saved on: with
// the file's texts, its file ticked and Delete offered while the folder holds it, and under its
// own name in the user category once the file is gone.
TEST_F (PresetBrowserPaintTest, TextsOfTheUserPresetARestoredStateWasSavedOn)
{
    const auto file = writePresetFile ("My Lead.soniverapreset", "AC/DC Lead", 2345.0f, "Lead", "My own lead.");
    CaldrinAudioProcessor source;
    source.setCurrentProgram (5);
    ASSERT_TRUE (source.presetManager.loadUserPresetFile (file));
    setPlainParameterValue (source.parameters, "osc1.level", 0.4f);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    browser.setSize (302, 96);

    processor.setStateInformation (state.getData(), (int) state.getSize());
    expectTexts ("LEAD", "AC/DC Lead", "My own lead.", { 62, 14, 178, 16 }, { 62, 30, 178, 25 }, { 62, 55, 178, 27 });
    EXPECT_EQ (tickedIds (menu()), std::vector<int> { 2000 });
    EXPECT_TRUE (menu()[deletePosition].enabled);
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    ASSERT_TRUE (file.deleteFile());
    processor.setStateInformation (state.getData(), (int) state.getSize());
    expectTexts ("USER", "AC/DC Lead", "User preset saved from Sonivera.", { 62, 14, 178, 16 }, { 62, 30, 178, 25 },
                 { 62, 55, 178, 27 });
}

TEST_F (PresetBrowserPaintTest, WellAndChevronsWhereTheZonesAre)
{
    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        const ThemeScope theme (light);
        const auto palette = getEditorPalette();
        const auto wellFill = light ? juce::Colour (0xddfbfcff) : juce::Colour (0xeb03070d);
        const auto outline = light ? juce::Colour (0x4c32b9ff) : juce::Colour (0x5c2fc7ff);

        browser.setSize (302, 56);
        const auto image = paintBrowser (browser);
        juce::Image panel (juce::Image::ARGB, 302, 56, true);
        {
            juce::Graphics g (panel);
            drawGlassPanel (g, { 0.0f, 0.0f, 302.0f, 56.0f }, 7.0f);
        }

        // Inside the well (50, 8, 202, 40), clear of the text: the fill over the glass panel.
        for (const auto point : { juce::Point<int> (56, 40), juce::Point<int> (246, 20), juce::Point<int> (150, 10),
                                  juce::Point<int> (150, 46) })
            EXPECT_LE (colourDistance (image.getPixelAt (point.x, point.y),
                                       panel.getPixelAt (point.x, point.y).overlaidWith (wellFill)), 4)
                << point.toString();

        // Outside it, in the gap beside the left arrow zone and above the well: the bare panel.
        for (const auto point : { juce::Point<int> (45, 28), juce::Point<int> (150, 5) })
            EXPECT_EQ (image.getPixelAt (point.x, point.y), panel.getPixelAt (point.x, point.y)) << point.toString();

        // The outline straddles the well's top edge: half a pixel of it lies on row 7.
        EXPECT_LE (colourDistance (image.getPixelAt (150, 7),
                                   panel.getPixelAt (150, 7).overlaidWith (outline.withMultipliedAlpha (0.5f))), 6);

        // Chevron tips in the text colour: (13, 28) pointing left, (288, 28) pointing right; their
        // zones' centres stay clear.
        EXPECT_LE (colourDistance (image.getPixelAt (13, 28), palette.text), 60) << image.getPixelAt (13, 28).toDisplayString (true);
        EXPECT_LE (colourDistance (image.getPixelAt (288, 28), palette.text), 60) << image.getPixelAt (288, 28).toDisplayString (true);
        EXPECT_EQ (image.getPixelAt (21, 28), panel.getPixelAt (21, 28));
        EXPECT_EQ (image.getPixelAt (281, 28), panel.getPixelAt (281, 28));

        // At 85 % the well has no width: no text shows and the right chevron sits in 47..72.
        browser.setSize (77, 56);
        const auto narrow = paintBrowser (browser);
        int categoryPixels = 0;

        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 77; ++x)
                categoryPixels += colourDistance (narrow.getPixelAt (x, y), palette.thirdAccent) <= 30 ? 1 : 0;

        EXPECT_EQ (categoryPixels, 0);
        EXPECT_LE (colourDistance (narrow.getPixelAt (67, 28), palette.text), 60) << narrow.getPixelAt (67, 28).toDisplayString (true);
        EXPECT_LE (colourDistance (narrow.getPixelAt (13, 28), palette.text), 60);
    }
}

//==============================================================================
#if defined(__SANITIZE_ADDRESS__)
struct LeakCheckPause
{
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
};
#else
struct LeakCheckPause
{
};
#endif

// Real popup menus need a display (Xvfb with a window manager in CI).
class PresetBrowserOnScreenTest : public PresetBrowserTest
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs a display, and none answers";

        browser.setTopLeftPosition (60, 60);

        {
            // Xlib keeps its locale tables from the first window title until exit, and JUCE unloads
            // libX11 at shutdown, so the leak checker would report those tables.
            [[maybe_unused]] const LeakCheckPause pause;
            browser.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        }

        browser.setVisible (true);
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;

        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (50);
    }

    static void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds or two seconds have passed.
    template <typename Condition>
    static bool runUntil (Condition condition)
    {
        for (int i = 0; i < 200 && ! condition(); ++i)
            runMessageLoop (10);

        return condition();
    }

    static juce::Component* openMenu() { return juce::Component::getCurrentlyModalComponent(); }

    static void press (juce::Component& menuWindow, int keyCode)
    {
        menuWindow.keyPressed (juce::KeyPress (keyCode));
    }
};

TEST_F (PresetBrowserOnScreenTest, WellClickOpensTheMenuBelowTheBrowserAndDeliversTheChosenItem)
{
    auto& repaints = countRepaints();
    const LogWatch log;

    for (const float x : { 48.0f, 254.0f, 151.0f })
    {
        SCOPED_TRACE (x);
        const int repaintsBefore = repaints.count;
        browser.mouseDown (mouseAt (browser, x, 28.0f));

        auto* menuWindow = openMenu();
        ASSERT_NE (menuWindow, nullptr);
        EXPECT_EQ (repaints.count, repaintsBefore + 1); // at once, while the menu is open
        const auto screen = browser.getScreenBounds();
        EXPECT_EQ (menuWindow->getScreenBounds().getX(), screen.getX());
        EXPECT_GE (menuWindow->getScreenBounds().getY(), screen.getBottom());

        if (x != 151.0f)
        {
            // Escape dismisses: result 0, nothing happens, no further repaint.
            press (*menuWindow, juce::KeyPress::escapeKey);
            EXPECT_TRUE (runUntil ([] { return openMenu() == nullptr; }));
            runMessageLoop (30);
            EXPECT_EQ (repaints.count, repaintsBefore + 1);
        }
    }

    // Down to the fourth row (Factory, User, Save; the separator is skipped) and choose it.
    auto* menuWindow = openMenu();
    ASSERT_NE (menuWindow, nullptr);

    for (int i = 0; i < 3; ++i)
        press (*menuWindow, juce::KeyPress::downKey);

    const int repaintsBefore = repaints.count;
    press (*menuWindow, juce::KeyPress::returnKey);

    EXPECT_TRUE (runUntil ([this] { return ! processor.presetManager.isFactoryPreset(); }));
    EXPECT_TRUE (presetFolder().getChildFile ("Init Patch User.soniverapreset").existsAsFile());
    EXPECT_EQ (repaints.count, repaintsBefore + 1);
    EXPECT_EQ (openMenu(), nullptr);

    // Opening and closing menus stepped nothing and panicked nothing.
    EXPECT_TRUE (log.messages().empty());
    EXPECT_EQ (processor.presetManager.getFactoryPresetIndex(), 0);
}

TEST_F (PresetBrowserOnScreenTest, ResultForABrowserThatIsGoneIsDropped)
{
    // The item is chosen, then the browser goes away before the result is delivered.
    {
        auto doomed = std::make_unique<PresetBrowser> (processor);
        doomed->setBounds (60, 160, 302, 56);
        doomed->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        doomed->setVisible (true);
        doomed->showPresetMenu();

        auto* menuWindow = openMenu();
        ASSERT_NE (menuWindow, nullptr);

        for (int i = 0; i < 3; ++i)
            press (*menuWindow, juce::KeyPress::downKey);

        press (*menuWindow, juce::KeyPress::returnKey);
    }

    runMessageLoop (200);
    EXPECT_TRUE (processor.presetManager.isFactoryPreset());
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 0);

    // The browser goes away while its menu is open: JUCE closes the menu.
    {
        auto doomed = std::make_unique<PresetBrowser> (processor);
        doomed->setBounds (60, 160, 302, 56);
        doomed->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        doomed->setVisible (true);
        doomed->showPresetMenu();
        ASSERT_NE (openMenu(), nullptr);
    }

    // JUCE closes the menu once it notices that its target is gone, at a focus check that depends
    // on the application's active state; in a process that already closed other windows it may not
    // come, so the menu is closed here too. Either way its result must reach no browser.
    runUntil ([] { return openMenu() == nullptr; });
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (runUntil ([] { return openMenu() == nullptr; }));
    EXPECT_TRUE (processor.presetManager.isFactoryPreset());
}
} // namespace
