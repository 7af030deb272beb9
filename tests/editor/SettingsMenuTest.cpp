/*
 * Tests the editor's settings menu in two ways. `buildSettingsMenu` is flattened into comparable
 * `Entry` trees, and chosen results are fed straight to `handleSettingsMenuResult`; the tests then
 * check parameters, child components, captured page openings and open prompt windows. The fixture
 * marks the first-opening prompts as seen and wipes the user preset folder before creating the
 * editor and after destroying it, so every test starts with no prompt and no user preset. Children
 * are reached by fixed z-order indices, so the index constants must follow any change in the
 * editor's child order. A derived fixture puts the editor on the desktop to drive the real popup
 * menu by key presses, and skips when no display answers.
 */
#include "editor/CaldrinAudioProcessorEditor.h"
#include "editor/EditorPalette.h"
#include "editor/MakerSite.h"
#include "editor/WebPageLauncher.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"
#include "support/ThemeScope.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>
#include "support/OnScreen.h"
#include "support/PageCapture.h"

namespace
{
using Editor = CaldrinAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

// The editor's children by z-order (bottom to top), as far as these tests need them.
constexpr int makerLogoChild = 0, presetBrowserChild = 2, hintPanelChild = 3, themeButtonChild = 6, settingsButtonChild = 7,
              hintButtonChild = 8, syncButtonChild = 9, siteLinkChild = 10, firstSectionChild = 11;

// Root of the page addresses the launcher must be asked to open; the manual and donation tests
// append their paths and query to it.
const juce::String siteRoot = "https://orvel-audio-labs.example";

using Addresses = std::vector<juce::String>;

// Counts repaint requests: a visible component hands every repaint to its cached image first.
// A whole-component repaint invalidates all; a child's repaint only its area.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Only whole-component invalidations are counted; area invalidations, such as those from a
    // child repainting, pass through uncounted.
    bool invalidateAll() override { ++whole; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}
    // Tests reset this to zero before each action they measure.
    int whole = 0;
};

// A menu item as the tests look at it, with its submenu's items.
struct Entry
{
    // Item ID as the menu returns it; separators, headers and submenu parents carry 0 here.
    int id = 0;
    juce::String text;
    bool enabled = true, ticked = false, separator = false, header = false;
    // A submenu's own entries, kept nested so a misplaced item shows up in the comparison.
    std::vector<Entry> children;

    // Comparing `children` with vector equality recurses into `Entry::operator==`, so one
    // difference anywhere in a submenu fails the whole entry.
    bool operator== (const Entry& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled && ticked == other.ticked
            && separator == other.separator && header == other.header && children == other.children;
    }
};

// Lets gtest print an `Entry` when an expectation fails; submenu children are printed nested
// inside the parent's braces.
std::ostream& operator<< (std::ostream& out, const Entry& entry)
{
    out << "{" << entry.id << " \"" << entry.text << "\"" << (entry.enabled ? "" : " disabled")
        << (entry.ticked ? " ticked" : "") << (entry.separator ? " separator" : "") << (entry.header ? " header" : "");

    for (const auto& child : entry.children)
        out << " " << child;

    return out << "}";
}

// The iterator is used without recursive search, so it yields only the top level; submenus are
// walked by the recursive call, which keeps the tree shape instead of a flat list.
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    juce::PopupMenu::MenuItemIterator iterator (menu);

    while (iterator.next())
    {
        const auto& item = iterator.getItem();
        // Aggregate order must match the field order of `Entry`: id, text, enabled, ticked,
        // separator, header, children.
        Entry entry { item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator, item.isSectionHeader, {} };

        if (item.subMenu != nullptr)
            entry.children = entriesOf (*item.subMenu);

        entries.push_back (std::move (entry));
    }

    return entries;
}

// Builders for expected entries; an item defaults to enabled and unticked, and the other three
// builders give id 0 as the comparison expects.
Entry item (int id, const char* text, bool ticked = false, bool enabled = true) { return { id, text, enabled, ticked, false, false, {} }; }
Entry subMenu (const char* text, std::vector<Entry> children) { return { 0, text, true, false, false, false, std::move (children) }; }
Entry separator() { return { 0, {}, true, false, true, false, {} }; }
Entry header (const char* text) { return { 0, text, true, false, false, true, {} }; }

class SettingsMenuTest : public testing::Test
{
protected:
    SettingsMenuTest()
    {
        // Not a first opening: no prompt is posted.
        processor.parameters.state.setProperty ("soniveraTourSeen", true, nullptr);
        processor.parameters.state.setProperty ("soniveraDonateAsked", true, nullptr);
        // Cleared before the editor exists, so no user preset left by an earlier test enables the
        // delete item or adds to the file count.
        PresetManager::getUserPresetFolder().deleteRecursively();
        editor = std::make_unique<Editor> (processor);
    }

    ~SettingsMenuTest() override
    {
        // The editor goes first, so the folder is wiped only after nothing of the editor can still
        // write to it.
        editor.reset();
        PresetManager::getUserPresetFolder().deleteRecursively();
    }

    // Both helpers take plain values, e.g. 110 for `ui.size`, not the normalised 0..1 value.
    void set (const juce::String& id, float plainValue) { setPlainParameterValue (processor.parameters, id, plainValue); }
    float get (const juce::String& id) const { return getPlainParameterValue (processor.parameters, id); }

    // Normalised values keyed by parameter ID; comparing two snapshots proves a menu result moved
    // exactly the parameter it should, or none.
    std::map<juce::String, float> allParameters() const
    {
        std::map<juce::String, float> values;

        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                values[withId->getParameterID()] = withId->getValue();

        return values;
    }

    juce::Component& child (int index) { return *editor->getChildComponent (index); }
    juce::TextButton& themeButton() { return dynamic_cast<juce::TextButton&> (child (themeButtonChild)); }

    // A fresh menu each call, built from the state at that moment.
    std::vector<Entry> menu() const { return entriesOf (editor->buildSettingsMenu()); }

    // Declared first, so it is constructed before and destroyed after the processor and the
    // editor.
    const ThemeScope theme { false };
    CaldrinAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    // Collects the pages opened through the launcher while the fixture lives; tests that open
    // nothing expect it empty.
    PageCapture capture;
};

//==============================================================================
TEST_F (SettingsMenuTest, MenuHoldsEveryItemInItsPlaceWithTheTicksOfTheDefaults)
{
    // Size item IDs are 200 plus the percentage, e.g. 310 for 110 %; the next test relies on that
    // with `id - 200`.
    const std::vector<Entry> expected {
        item (1, "Hints", true),
        item (2, "LFO tempo sync"),
        subMenu ("Theme", { item (100, "Plasma Dark", true), item (101, "Studio Light") }),
        subMenu ("UI Size", { item (285, "85 %"), item (295, "95 %"), item (300, "100 %", true), item (310, "110 %"),
                              item (325, "125 %") }),
        separator(),
        item (3, "Save current as user preset"),
        item (4, "Delete current user preset", false, false),
        separator(),
        header ("Help"),
        item (60, "Quick tour"),
        item (50, "Open manual (browser)"),
        separator(),
        header ("Support"),
        item (51, "Buy us a coffee or beer"),
        item (52, "About Sonivera"),
    };

    EXPECT_EQ (menu(), expected);
}

TEST_F (SettingsMenuTest, TicksAndTheDeleteItemFollowTheStateAtTheClick)
{
    struct Case
    {
        float hints, sync, theme, size;
        bool userPreset;
    };

    // Sizes 90 and 105 have no menu item, so in those cases no size entry may be ticked at all.
    const Case cases[] = {
        { 0, 1, 1, 85, false }, { 1, 0, 0, 95, true }, { 0, 0, 1, 110, true },
        { 1, 1, 0, 125, false }, { 0, 0, 0, 90, false }, { 1, 0, 1, 105, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("hints " + juce::String (c.hints) + ", sync " + juce::String (c.sync) + ", theme "
                      + juce::String (c.theme) + ", size " + juce::String (c.size) + (c.userPreset ? ", user preset" : ""));
        // Loading a factory preset each round makes a user preset saved in an earlier case no
        // longer current, so the delete item depends only on this case.
        processor.loadFactoryPreset (2);

        if (c.userPreset)
        {
            ASSERT_TRUE (processor.presetManager.saveCurrentAsUserPreset());
        }

        set ("ui.hints", c.hints);
        set ("lfo.sync", c.sync);
        set ("ui.theme", c.theme);
        set ("ui.size", c.size);

        const auto entries = menu();
        // Fifteen top-level entries as in the expected list above; index 6 is the delete item and
        // index 3 the size submenu.
        ASSERT_EQ (entries.size(), 15u);
        EXPECT_EQ (entries[0].ticked, c.hints > 0.5f);
        EXPECT_EQ (entries[1].ticked, c.sync > 0.5f);
        EXPECT_EQ (entries[2].children[0].ticked, c.theme < 0.5f);
        EXPECT_EQ (entries[2].children[1].ticked, c.theme > 0.5f);

        for (const auto& size : entries[3].children)
            EXPECT_EQ (size.ticked, size.id - 200 == (int) c.size) << size.text;

        EXPECT_EQ (entries[6].id, 4);
        EXPECT_EQ (entries[6].enabled, c.userPreset);

        for (const auto& e : entries)
            EXPECT_TRUE (e.id == 4 || e.enabled) << e;
    }

    // The menu is a picture of the moment it was built.
    set ("ui.hints", 1.0f);
    // Built before hints are switched off, so its tick must stay as it was.
    const auto before = editor->buildSettingsMenu();
    set ("ui.hints", 0.0f);
    EXPECT_TRUE (entriesOf (before)[0].ticked);
}

TEST_F (SettingsMenuTest, EachResultWritesItsParameter)
{
    struct Case
    {
        int result;
        const char* id;
        float before, after;
    };

    // Toggle results 1 and 2 invert the current value, while theme results 100 and 101 set a fixed
    // value even when it is already set.
    const Case cases[] = {
        { 1, "ui.hints", 1, 0 },     { 1, "ui.hints", 0, 1 },     { 2, "lfo.sync", 0, 1 },   { 2, "lfo.sync", 1, 0 },
        { 100, "ui.theme", 1, 0 },   { 100, "ui.theme", 0, 0 },   { 101, "ui.theme", 0, 1 }, { 101, "ui.theme", 1, 1 },
        { 285, "ui.size", 100, 85 }, { 295, "ui.size", 100, 95 }, { 300, "ui.size", 125, 100 },
        { 310, "ui.size", 100, 110 }, { 325, "ui.size", 100, 125 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.result) + " from " + juce::String (c.before));
        set (c.id, c.before);
        auto expected = allParameters();
        // The expected snapshot holds normalised values, so the plain target is converted the way
        // the parameter itself would.
        expected[c.id] = processor.parameters.getParameter (c.id)->convertTo0to1 (c.after);

        editor->handleSettingsMenuResult (c.result);

        EXPECT_EQ (get (c.id), c.after);
        EXPECT_EQ (allParameters(), expected); // nothing else moves
    }

    // None of these results may open a page or a prompt.
    EXPECT_TRUE (capture.pages.empty());
    EXPECT_TRUE (openPrompts().empty());
}

TEST_F (SettingsMenuTest, DismissalAndUnlistedResultsOnlyReapplyThemeAndLayout)
{
    auto* browserRepaints = new RepaintCounter();
    auto* editorRepaints = new RepaintCounter();
    child (presetBrowserChild).setCachedComponentImage (browserRepaints);
    editor->setVisible (true);
    editor->setCachedComponentImage (editorRepaints);

    auto& logo = dynamic_cast<CrispImageComponent&> (child (makerLogoChild));

    // Zero is a dismissal; the other values sit just beside the real IDs (49 and 53 around 50–52,
    // 284 and 326 around the size range, 99 and 102 around the themes) or far outside them.
    for (const int result : { 0, -1, 5, 49, 53, 59, 61, 99, 102, 284, 326, 1000 })
    {
        SCOPED_TRACE (result);

        // Theme and hints changed behind the editor's back, with no heartbeat since.
        set ("ui.theme", 1.0f);
        set ("ui.hints", 0.0f);
        const auto before = allParameters();
        // Copied so the test can tell whether the handler decoded a different logo for the new
        // theme.
        const auto darkLogo = logo.image;
        browserRepaints->whole = editorRepaints->whole = 0;

        editor->handleSettingsMenuResult (result);

        EXPECT_EQ (allParameters(), before);
        // The handler's own repaint; the theme change announced to the widgets adds one more.
        EXPECT_GE (browserRepaints->whole, 1);
        EXPECT_GE (editorRepaints->whole, 1);
        EXPECT_TRUE (lightThemeActive);
        EXPECT_TRUE (logo.image.isValid());
        EXPECT_FALSE (logo.image == darkLogo) << "the logo was not decoded for the light theme";
        EXPECT_EQ (themeButton().getButtonText(), "Dark");
        EXPECT_TRUE (themeButton().getToggleState());
        EXPECT_EQ (child (siteLinkChild).findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xff53606eu));
        EXPECT_FALSE (child (hintPanelChild).isVisible());
        // With hints hidden the first section starts 86 rows higher (the 76-row panel plus a
        // 10-row gap) and is 43 rows taller, 219 against 176, so the two section rows share the
        // freed space equally.
        EXPECT_EQ (child (firstSectionChild).getBounds(), Rect (18, 464, 358, 219));

        // And back, so the next result has something to re-apply.
        set ("ui.theme", 0.0f);
        set ("ui.hints", 1.0f);
        // Result 0 re-applies the restored dark theme and hints, leaving a state the next result
        // can change again.
        editor->handleSettingsMenuResult (0);
        EXPECT_FALSE (lightThemeActive);
        EXPECT_EQ (themeButton().getButtonText(), "Light");
        EXPECT_TRUE (child (hintPanelChild).isVisible());
        EXPECT_EQ (child (firstSectionChild).getBounds(), Rect (18, 550, 358, 176));
    }

    EXPECT_TRUE (capture.pages.empty());
    EXPECT_TRUE (openPrompts().empty());
    // No result in the list may have saved a preset.
    EXPECT_EQ (PresetManager::getUserPresetFiles().size(), 0);
}

TEST_F (SettingsMenuTest, HintsAndThemeShowAtOnceWhileANewSizeWaitsForTheHeartbeat)
{
    auto& hintToggle = dynamic_cast<juce::ToggleButton&> (child (hintButtonChild));
    auto& syncToggle = dynamic_cast<juce::ToggleButton&> (child (syncButtonChild));
    ASSERT_TRUE (hintToggle.getToggleState());

    editor->handleSettingsMenuResult (1);
    EXPECT_FALSE (child (hintPanelChild).isVisible());
    // A hidden hint panel also gets empty bounds, not just a cleared visible flag.
    EXPECT_EQ (child (hintPanelChild).getBounds(), Rect());
    EXPECT_EQ (child (firstSectionChild).getBounds(), Rect (18, 464, 358, 219));
    // The eighth section starts the second row: 464 + 219 + 10 = 693.
    EXPECT_EQ (child (firstSectionChild + 7).getBounds(), Rect (1122, 693, 358, 219));
    EXPECT_FALSE (hintToggle.getToggleState());

    editor->handleSettingsMenuResult (1);
    EXPECT_TRUE (child (hintPanelChild).isVisible());
    EXPECT_EQ (child (hintPanelChild).getBounds(), Rect (18, 464, 1464, 76));
    EXPECT_TRUE (hintToggle.getToggleState());

    editor->handleSettingsMenuResult (2);
    EXPECT_TRUE (syncToggle.getToggleState());

    editor->handleSettingsMenuResult (101);
    EXPECT_TRUE (lightThemeActive);
    EXPECT_EQ (themeButton().getButtonText(), "Dark");
    EXPECT_EQ (child (siteLinkChild).findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xff53606eu));

    editor->handleSettingsMenuResult (100);
    EXPECT_FALSE (lightThemeActive);
    EXPECT_EQ (themeButton().getButtonText(), "Light");
    EXPECT_EQ (child (siteLinkChild).findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xd1d5dde3u));

    // The size follows at the next heartbeat; the handler lays out the old size.
    editor->handleSettingsMenuResult (310);
    // The parameter changes at once, but the bounds below still show the old 1500 × 960 layout.
    EXPECT_EQ (get ("ui.size"), 110.0f);
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1500, 960));
    // 1480 is the old width 1500 minus the 20-row margin, showing the layout still uses the
    // previous size.
    EXPECT_EQ (child (firstSectionChild + 3).getRight(), 1480);

    editor->timerCallback();
    // At the heartbeat 110 % scales 1500 × 960 to 1650 × 1056.
    EXPECT_EQ (editor->getWidth(), 1650);
    EXPECT_EQ (editor->getHeight(), 1056);
    EXPECT_EQ (child (settingsButtonChild).getBounds(), Rect (1650 - 112, 62, 90, 36));
}

TEST_F (SettingsMenuTest, SaveAndDeleteUseTheUserPresetOperations)
{
    processor.loadFactoryPreset (3);
    const auto name = processor.presetManager.getPresetName();
    // A value no factory preset is expected to hold, so reloading the saved file shows whether the
    // sound was stored.
    set ("filter.cutoff", 777.0f);

    editor->handleSettingsMenuResult (3);

    const auto files = PresetManager::getUserPresetFiles();
    ASSERT_EQ (files.size(), 1);
    // The saved file is named after the current preset with " User" appended.
    EXPECT_EQ (files[0].getFileNameWithoutExtension(), name + " User");
    EXPECT_FALSE (processor.presetManager.isFactoryPreset());
    EXPECT_EQ (processor.presetManager.getUserPresetFile(), files[0]);
    EXPECT_TRUE (entriesOf (editor->buildSettingsMenu())[6].enabled);

    // Loading it back gives the saved sound.
    set ("filter.cutoff", 2000.0f);
    ASSERT_TRUE (processor.presetManager.loadUserPresetFile (files[0]));
    // Half a unit of tolerance allows for rounding through the stored value.
    EXPECT_NEAR (get ("filter.cutoff"), 777.0f, 0.5f);

    editor->handleSettingsMenuResult (4);
    EXPECT_FALSE (files[0].exists());
    EXPECT_TRUE (processor.presetManager.isFactoryPreset());
    EXPECT_FALSE (entriesOf (editor->buildSettingsMenu())[6].enabled);

    // Deleting with a factory preset current fails quietly.
    const auto before = allParameters();
    // A second delete with a factory preset current must change nothing and raise nothing.
    editor->handleSettingsMenuResult (4);
    EXPECT_EQ (allParameters(), before);
    EXPECT_TRUE (processor.presetManager.isFactoryPreset());
}

TEST_F (SettingsMenuTest, ManualAndDonationItemsOpenTheirPagesThroughTheLauncher)
{
    editor->handleSettingsMenuResult (50);
    editor->handleSettingsMenuResult (51);

    // The order of the addresses follows the order of the results.
    EXPECT_EQ (capture.addresses(), (Addresses { siteRoot + "/manual/sonivera", siteRoot + "/donate?from=sonivera" }));
    ASSERT_EQ (capture.pages.size(), 2u);

    for (const auto& page : capture.pages)
    {
        EXPECT_EQ (page.getScheme(), "https");
        // The domain is compared against `MakerSite` rather than a literal, so both pages must
        // come from the same site constant.
        EXPECT_EQ (page.getDomain(), MakerSite::domain);
    }

    EXPECT_EQ (capture.pages[0].getSubPath(), "manual/sonivera");
    EXPECT_TRUE (capture.pages[0].getParameterNames().isEmpty());
    EXPECT_EQ (capture.pages[1].getSubPath(), "donate");
    EXPECT_EQ (capture.pages[1].getParameterNames(), juce::StringArray ("from"));
    EXPECT_EQ (capture.pages[1].getParameterValues(), juce::StringArray ("sonivera"));

    // The editor stays as it was.
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1500, 960));
    EXPECT_TRUE (child (hintPanelChild).isVisible());
    EXPECT_TRUE (openPrompts().empty());
}

//==============================================================================
// The real menu and prompts on screen (Xvfb with a window manager in CI).

class SettingsMenuOnScreenTest : public SettingsMenuTest
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs a display, and none answers";

        // A fixed position keeps the window on screen, so the popup can open against the button.
        editor->setTopLeftPosition (40, 40);

        {
            // Xlib keeps its locale tables from the first window title until exit, after JUCE has
            // unloaded it, so the leak checker would report those tables.
           #if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();
           #endif
            editor->setName ("Sonivera");
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
           #if defined(__SANITIZE_ADDRESS__)
            __lsan_enable();
           #endif
        }

        editor->setVisible (true);
    }

    void TearDown() override
    {
        // A skipped test never put the editor on screen, so there is nothing to close.
        if (IsSkipped())
            return;

        // Menus are dismissed and prompts ended first; the wait then lets their asynchronous
        // teardown finish before the fixture destroys the editor.
        juce::PopupMenu::dismissAllActiveMenus();

        for (auto* window : openPrompts())
            window->exitModalState (0);

        runUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    }

    // An open popup menu is the current modal component, so this returns the menu window or null.
    static juce::Component* openMenu() { return juce::Component::getCurrentlyModalComponent(); }

    // Calls `keyPressed` on the menu directly, so keyboard focus does not matter.
    static void press (juce::Component& menuWindow, int keyCode) { menuWindow.keyPressed (juce::KeyPress (keyCode)); }

    juce::TextButton& settingsButton() { return dynamic_cast<juce::TextButton&> (child (settingsButtonChild)); }
};

TEST_F (SettingsMenuOnScreenTest, SettingsButtonOpensTheMenuAtItselfAndDeliversTheChoice)
{
    settingsButton().onClick();

    auto* menuWindow = openMenu();
    ASSERT_NE (menuWindow, nullptr);
    // The modal component must be the menu, not an alert window that a stray prompt could have
    // opened.
    EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (menuWindow), nullptr);

    // The menu opens against the button.
    const auto button = settingsButton().getScreenBounds();
    const auto shown = menuWindow->getScreenBounds();
    // The menu lies wholly below or wholly above the button, and the next line requires it to
    // overlap the button horizontally.
    EXPECT_TRUE (shown.getY() >= button.getBottom() || shown.getBottom() <= button.getY()) << shown.toString();
    EXPECT_TRUE (shown.getX() <= button.getRight() && shown.getRight() >= button.getX()) << shown.toString();

    // Escape dismisses; that result only re-applies.
    const auto before = allParameters();
    press (*menuWindow, juce::KeyPress::escapeKey);
    EXPECT_TRUE (runUntil ([] { return openMenu() == nullptr; }));
    // Gives the deferred result time to arrive, so the snapshot check also covers what it does.
    runMessageLoop (30);
    EXPECT_EQ (allParameters(), before);

    // The first row is "Hints": choosing it switches hints off and re-lays the window at once.
    settingsButton().onClick();
    menuWindow = openMenu();
    ASSERT_NE (menuWindow, nullptr);
    // With nothing highlighted, down moves to the first row, and return chooses it.
    press (*menuWindow, juce::KeyPress::downKey);
    press (*menuWindow, juce::KeyPress::returnKey);

    // The result is delivered asynchronously, so the test waits for its effect instead of checking
    // at once.
    EXPECT_TRUE (runUntil ([this] { return get ("ui.hints") == 0.0f; }));
    runMessageLoop (30);
    EXPECT_FALSE (child (hintPanelChild).isVisible());
    EXPECT_EQ (child (firstSectionChild).getBounds(), Rect (18, 464, 358, 219));
}

TEST_F (SettingsMenuOnScreenTest, AResultForAClosedEditorIsDropped)
{
    const auto chooseHints = [this]
    {
        dynamic_cast<juce::TextButton&> (child (settingsButtonChild)).onClick();
        auto* menuWindow = openMenu();
        ASSERT_NE (menuWindow, nullptr);
        press (*menuWindow, juce::KeyPress::downKey);
        press (*menuWindow, juce::KeyPress::returnKey);
    };

    // With the editor there, choosing "Hints" switches them off...
    chooseHints();
    EXPECT_TRUE (runUntil ([this] { return get ("ui.hints") == 0.0f; }));
    set ("ui.hints", 1.0f);

    // ...but not when the editor closes after the choice and before the result is delivered.
    chooseHints();
    // The editor is destroyed after the choice but before the message loop delivers the result.
    editor.reset();
    runMessageLoop (200);
    // The dropped result left hints as the test restored them.
    EXPECT_EQ (get ("ui.hints"), 1.0f);
    EXPECT_EQ (openMenu(), nullptr);

    // The editor closes while its menu is still open; when the menu goes, its 0 finds no editor.
    // (JUCE 7.0.5 closes such a menu only once focus moves elsewhere, so it is closed here.)
    editor = std::make_unique<Editor> (processor);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    dynamic_cast<juce::TextButton&> (child (settingsButtonChild)).onClick();
    ASSERT_NE (openMenu(), nullptr);
    // The editor goes while its menu is still open, so dismissal later delivers its 0 to no
    // editor.
    editor.reset();

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (runUntil ([] { return openMenu() == nullptr; }));
    EXPECT_EQ (get ("ui.hints"), 1.0f);
}

TEST_F (SettingsMenuOnScreenTest, TourAndAboutItemsOpenTheirWindows)
{
    for (const auto& [result, title] : { std::pair { 60, "Sonivera, the 90-second tour" }, std::pair { 52, "About Sonivera" } })
    {
        SCOPED_TRACE (title);
        editor->handleSettingsMenuResult (result);

        const auto prompts = openPrompts();
        ASSERT_EQ (prompts.size(), 1u);
        EXPECT_EQ (prompts.front()->getName(), title);

        // The window lives on its own: closing the editor leaves it open.
        auto& window = *prompts.front();
        // Tracks the window's deletion, which happens only after it leaves its modal state.
        const juce::Component::SafePointer<juce::Component> alive (&window);
        // The prompt is a top-level window, not a child of the editor, which is why it survives
        // the editor.
        EXPECT_EQ (window.getParentComponent(), nullptr);

        window.exitModalState (0);
        EXPECT_TRUE (runUntil ([&] { return alive == nullptr; }));
    }

    editor->handleSettingsMenuResult (52);
    editor.reset();
    runMessageLoop (30);
    ASSERT_EQ (openPrompts().size(), 1u);
    EXPECT_EQ (openPrompts().front()->getName(), "About Sonivera");
    // Neither window opened a page through the launcher.
    EXPECT_TRUE (capture.pages.empty());
}
} // namespace
