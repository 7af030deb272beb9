/*
 * Tests the first-run prompts. Each editor construction increments a launch count kept as a
 * property on the processor's state tree and sets the tour and donation flags there; in a fresh
 * state the tour is posted on the first opening and the donation prompt on the fifth. FirstRunTest
 * checks only the state that each opening writes. PromptWindowTest opens editors on a real
 * display, lets the posted calls run, and inspects the resulting AlertWindows by title, message,
 * buttons and keyboard shortcuts. The static result handlers are also called directly with each
 * result code, to check which page, if any, they hand to the captured launcher.
 */
#include "editor/CaldrinAudioProcessorEditor.h"
#include "editor/MakerSite.h"
#include "editor/WebPageLauncher.h"
#include "engine/CaldrinAudioProcessor.h"
#include "support/ThemeScope.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#include "support/OnScreen.h"
#include "support/PageCapture.h"

namespace
{
using Editor = CaldrinAudioProcessorEditor;

// Property keys on the state tree; the tests read and write them directly to set up each case.
const juce::Identifier tourSeen ("soniveraTourSeen");
const juce::Identifier launchCount ("soniveraLaunchCount");
const juce::Identifier donateAsked ("soniveraDonateAsked");

// The prompt titles, which are the only means of telling the open windows apart.
const juce::String tourTitle = "Sonivera, the 90-second tour";
const juce::String donationTitle = "Enjoying Sonivera?";
const juce::String aboutTitle = "About Sonivera";

// The pages the handlers are expected to open. The two donation pages differ only in their query
// value, which tells the menu path from the first-run path.
const juce::String siteRoot = "https://orvel-audio-labs.example";
const juce::String manualPage = siteRoot + "/manual/sonivera";
const juce::String menuDonationPage = siteRoot + "/donate?from=sonivera";
const juce::String firstRunDonationPage = siteRoot + "/donate?from=sonivera-firstrun";

// Xlib builds locale tables for the first window title and keeps them until exit, after JUCE has
// unloaded it, so the leak checker would report them. A titled window opened with the leak checker
// paused builds them before the prompts do.
void prepareWindowTitles()
{
   #if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
   #endif

    {
        juce::Component window ("Sonivera");
        window.setSize (10, 10);
        // Adding the component to the desktop with a title bar creates a native titled window. The
        // window goes away when the component leaves this scope.
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    }

   #if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
   #endif
}

using Addresses = std::vector<juce::String>;

// Collects the titles of the prompt windows that are open now, in the order openPrompts lists
// them.
std::vector<juce::String> openPromptTitles()
{
    std::vector<juce::String> titles;

    for (auto* window : openPrompts())
        titles.push_back (window->getName());

    return titles;
}

// Dismisses whatever prompts a test left open (result 0 opens nothing).
void closeAllPrompts()
{
    // Ends each prompt through exitModalState, then runs the message loop until none is listed any
    // more.
    for (auto* window : openPrompts())
        window->exitModalState (0);

    runUntil ([] { return openPrompts().empty(); });
}

// The window's buttons from left to right.
std::vector<juce::TextButton*> buttonsOf (juce::AlertWindow& window)
{
    std::vector<juce::TextButton*> buttons;

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    // Sorting by x gives left-to-right order, whatever order the window added its buttons in.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    return buttons;
}

// Returns the first button whose text matches exactly, or null if there is none.
juce::TextButton* buttonNamed (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* button : buttonsOf (window))
        if (button->getButtonText() == text)
            return button;

    return nullptr;
}

// Joins the lines with "\n" and adds no trailing newline, so each expected text matches a prompt
// message line for line.
juce::String lines (std::initializer_list<const char*> all)
{
    juce::StringArray array;

    for (const auto* line : all)
        array.add (line);

    return array.joinIntoString ("\n");
}

const juce::String tourText = lines ({ "1. Pick a preset (top centre arrows).",
                                       "",
                                       "2. Look at the BUILD tab in the visual lab. That is the exact",
                                       "   wave shape your two oscillators are producing right now.",
                                       "",
                                       "3. Turn the FILTER CUTOFF knob slowly. Watch BUILD reshape.",
                                       "   You are seeing subtractive synthesis happen in real time.",
                                       "",
                                       "4. Switch the lab to OUTPUT to see what comes out the other end,",
                                       "   or SPECTRUM to see the frequency content.",
                                       "",
                                       "5. The HINT button (top right) keeps a per-control explanation",
                                       "   panel open. Hover any knob to learn what it does.",
                                       "",
                                       "6. SYNC locks the LFO to your DAW tempo. INIT resets to a clean",
                                       "   patch. PANIC stops all stuck notes.",
                                       "",
                                       "That is the whole synth. Now go play." });

const juce::String donationText = lines ({ "Sonivera is free, and it stays free.",
                                           "",
                                           "If it has helped you learn or make something,",
                                           "a coffee keeps the lab humming.",
                                           "",
                                           "No pressure. The plugin keeps working either way." });

// An AlertWindow keeps its message only in its accessible description: "<title>. <message>".
juce::String messageOf (const juce::AlertWindow& window)
{
    // Without the "<title>. " prefix, a marker string is returned, so a comparison fails visibly
    // instead of passing on an empty message.
    const auto prefix = window.getName() + ". ";
    const auto description = window.getDescription();
    return description.startsWith (prefix) ? description.substring (prefix.length()) : "<no message>";
}

class FirstRunTest : public testing::Test
{
protected:
    // Only an opening that could show a prompt is counted; where no display answers, openings
    // leave the state alone (the VST3 host tests run that case in a process without a display).
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "openings are counted only where a display answers, and none does";
    }

    juce::ValueTree state() { return processor.parameters.state; }

    // Opens and closes an editor, as a user opening the plug-in window once.
    void openOnce() { Editor editor (processor); }

    // Holds the dark theme for every test. It is declared before the processor, so it is destroyed
    // after it.
    const ThemeScope theme { false };
    CaldrinAudioProcessor processor;
};

//==============================================================================
// What each opening writes to the state. The prompts themselves are looked at in the tests below.

TEST_F (FirstRunTest, OpeningsOfAFreshStateCountUpAndSetEachFlagOnce)
{
    // A fresh processor has no launch count, so the first opening counts from nothing to 1.
    ASSERT_FALSE (state().hasProperty (launchCount));

    for (int opening = 1; opening <= 7; ++opening)
    {
        SCOPED_TRACE (opening);
        openOnce();
        // The count is stored as an int, not as a string or a double.
        EXPECT_TRUE (state().getProperty (launchCount).isInt());
        EXPECT_EQ ((int) state().getProperty (launchCount), opening);
        EXPECT_EQ (state().getProperty (tourSeen), juce::var (true));
        // The donation flag appears at the fifth opening and stays set afterwards.
        EXPECT_EQ (state().hasProperty (donateAsked), opening >= 5);

        if (opening >= 5)
        {
            EXPECT_EQ (state().getProperty (donateAsked), juce::var (true));
        }
    }

    // Written without an undo manager, so they travel with the saved plug-in state.
    juce::MemoryBlock saved;
    // A save and restore shows that the properties are part of the plug-in's saved state.
    processor.getStateInformation (saved);
    CaldrinAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ ((int) restored.parameters.state.getProperty (launchCount), 7);
    EXPECT_TRUE ((bool) restored.parameters.state.getProperty (tourSeen));
    EXPECT_TRUE ((bool) restored.parameters.state.getProperty (donateAsked));
}

TEST_F (FirstRunTest, StatesWithSomePropertiesFollowTheRulesAsWritten)
{
    struct Case
    {
        const char* name;
        std::optional<bool> seen;
        std::optional<int> count;
        std::optional<bool> asked;
        bool seenAfter, askedAfter;
        int countAfter;
    };

    // Each row sets some of the three properties, opens once and checks the result. A state with
    // no stored count gets the tour flag; a stored count leaves that flag as it was. Reaching a
    // count of 5 sets the donation flag. A count already at INT_MAX stays there and sets nothing.
    const Case cases[] = {
        { "tour seen, four openings: donation next", true, 4, std::nullopt, true, true, 5 },
        { "donation asked once: never again", true, 4, true, true, true, 5 },
        { "tour not seen but counted: no tour", false, 2, std::nullopt, false, false, 3 },
        { "tour flag without a count", true, std::nullopt, std::nullopt, true, false, 1 },
        { "count 0 with the tour seen", true, 0, std::nullopt, true, false, 1 },
        { "a count without the tour flag, four openings", std::nullopt, 4, std::nullopt, false, true, 5 },
        { "donation flag alone", std::nullopt, std::nullopt, true, true, true, 1 },
        { "the count's ceiling", true, std::numeric_limits<int>::max(), std::nullopt, true, false,
          std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        state().removeAllProperties (nullptr);

        if (c.seen) state().setProperty (tourSeen, *c.seen, nullptr);
        if (c.count) state().setProperty (launchCount, *c.count, nullptr);
        if (c.asked) state().setProperty (donateAsked, *c.asked, nullptr);

        openOnce();
        // A missing flag reads as false through the default argument.
        EXPECT_EQ ((bool) state().getProperty (tourSeen, false), c.seenAfter);
        EXPECT_EQ ((bool) state().getProperty (donateAsked, false), c.askedAfter);
        EXPECT_EQ ((int) state().getProperty (launchCount), c.countAfter);
    }
}

TEST_F (FirstRunTest, PropertiesRestoredFromASavedStateCount)
{
    // A saved state gives its properties back as text.
    state().setProperty (tourSeen, true, nullptr);
    state().setProperty (launchCount, 4, nullptr);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    CaldrinAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // After the round trip the count comes back as a string. The opening must still read it as 4,
    // write 5, and so set the donation flag.
    ASSERT_TRUE (restored.parameters.state.getProperty (launchCount).isString());

    {
        Editor editor (restored);
    }

    EXPECT_EQ ((int) restored.parameters.state.getProperty (launchCount), 5);
    EXPECT_TRUE ((bool) restored.parameters.state.getProperty (donateAsked));
}

//==============================================================================
// The windows on screen (Xvfb with a window manager in CI).

class PromptWindowTest : public FirstRunTest
{
protected:
    void SetUp() override
    {
        FirstRunTest::SetUp();

        // GTEST_SKIP in the base SetUp only returns from that function, so the skip has to be
        // checked again here.
        if (IsSkipped())
            return;

        // Runs before any prompt, so the leak-checker workaround covers the first titled window.
        prepareWindowTitles();
        closeAllPrompts();
    }

    void TearDown() override
    {
        if (! IsSkipped())
            closeAllPrompts();
    }

    // Opens an editor, lets its posted calls run and closes it again; returns the prompts that came up.
    std::vector<juce::String> promptsOfOneOpening()
    {
        {
            Editor editor (processor);
            // During construction the prompts are only posted, never shown.
            EXPECT_TRUE (openPrompts().empty()) << "a prompt showed during the constructor";

            // The message queue runs in order, so a call posted now runs after the editor's. (A
            // fixed wait could end first on a busy machine, and the prompt would then be missed.)
            const auto reached = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([reached] { *reached = true; });
            EXPECT_TRUE (runUntil ([&] { return *reached; }));
        }

        // Read after the editor is destroyed: the prompts are top-level windows with no parent, so
        // they outlive it.
        auto titles = openPromptTitles();
        closeAllPrompts();
        return titles;
    }

    PageCapture capture;
};

using Titles = std::vector<juce::String>;

TEST_F (PromptWindowTest, TheFirstOpeningShowsTheTourAndTheFifthTheDonationPrompt)
{
    for (int opening = 1; opening <= 7; ++opening)
    {
        SCOPED_TRACE (opening);
        // In a fresh state, opening 1 gives the tour, opening 5 the donation prompt, and every
        // other opening nothing.
        const Titles expected = opening == 1 ? Titles { tourTitle }
                              : opening == 5 ? Titles { donationTitle }
                                             : Titles {};
        EXPECT_EQ (promptsOfOneOpening(), expected);
    }

    // A state whose tour was seen after four openings shows the donation prompt next; one that
    // was already asked shows nothing; an uncounted tour flag with a count of 2 shows no tour.
    state().removeAllProperties (nullptr);
    state().setProperty (tourSeen, true, nullptr);
    state().setProperty (launchCount, 4, nullptr);
    EXPECT_EQ (promptsOfOneOpening(), Titles { donationTitle });

    // The count is 4 again, but donateAsked is still set from the previous opening, so this fifth
    // opening shows nothing.
    state().setProperty (launchCount, 4, nullptr);
    EXPECT_EQ (promptsOfOneOpening(), Titles {});

    state().removeAllProperties (nullptr);
    state().setProperty (tourSeen, false, nullptr);
    state().setProperty (launchCount, 2, nullptr);
    EXPECT_EQ (promptsOfOneOpening(), Titles {});
    // Every prompt here was closed with result 0, so no page was opened.
    EXPECT_TRUE (capture.pages.empty());
}

TEST_F (PromptWindowTest, AnEditorClosedBeforeItsPromptIsPostedNeverShowsIt)
{
    {
        Editor editor (processor);
    }

    runMessageLoop (50);
    EXPECT_TRUE (openPrompts().empty());

    // The flag was set when the tour was posted, so it does not come back.
    EXPECT_EQ (promptsOfOneOpening(), Titles {});
    // Both constructions were counted, even though only the second one got as far as running its
    // posted calls.
    EXPECT_EQ ((int) state().getProperty (launchCount), 2);
}

TEST_F (PromptWindowTest, EachWindowHasItsTitleTextAndButtons)
{
    struct Button
    {
        const char* text;
        int result;
        std::vector<int> keys;
    };

    struct Case
    {
        void (*show)();
        juce::String title, message;
        std::vector<Button> buttons;
    };

    const int returnKey = juce::KeyPress::returnKey, escapeKey = juce::KeyPress::escapeKey;

    // Each row lists the buttons from left to right, with the result each returns and the keys
    // bound to it. Return is bound to the tour's "Got it", the donation prompt's "Buy us a coffee"
    // and the about box's "Close". Escape is bound only to "Maybe later".
    const Case cases[] = {
        { &Editor::showTour, tourTitle, tourText, { { "Got it", 0, { returnKey } }, { "Open full manual", 1, {} } } },
        { &Editor::showDonationPrompt, donationTitle, donationText,
          { { "Maybe later", 0, { escapeKey } }, { "Buy us a coffee", 1, { returnKey } } } },
        { &Editor::showAboutBox, aboutTitle, {},
          { { "Close", 0, { returnKey } }, { "Buy us a coffee", 1, {} }, { "Visit site", 2, {} } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // The show functions are static and take no editor, which is why the window is expected to
        // have no parent and to be centred on the display.
        c.show();

        const auto prompts = openPrompts();
        ASSERT_EQ (prompts.size(), 1u);
        auto& window = *prompts.front();

        EXPECT_EQ (window.getName(), c.title);
        EXPECT_EQ (window.getAlertType(), juce::MessageBoxIconType::NoIcon);
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_TRUE (window.isVisible());
        EXPECT_EQ (window.getParentComponent(), nullptr);

        // The about box's message is checked on its own below, so an empty expected message skips
        // the check here.
        if (c.message.isNotEmpty())
        {
            EXPECT_EQ (messageOf (window), c.message);
        }

        // No editor to centre on: JUCE centres the window on the display.
        const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_NEAR (window.getBounds().getCentreX(), display.getCentreX(), 1);
        EXPECT_NEAR (window.getBounds().getCentreY(), display.getCentreY(), 1);

        const auto buttons = buttonsOf (window);
        ASSERT_EQ (buttons.size(), c.buttons.size());

        for (size_t i = 0; i < buttons.size(); ++i)
        {
            SCOPED_TRACE (c.buttons[i].text);
            EXPECT_EQ (buttons[i]->getButtonText(), c.buttons[i].text);
            // The command ID is the result code the window returns when that button is pressed.
            EXPECT_EQ (buttons[i]->getCommandID(), c.buttons[i].result);

            for (const int key : { returnKey, escapeKey })
            {
                const bool expected = std::find (c.buttons[i].keys.begin(), c.buttons[i].keys.end(), key) != c.buttons[i].keys.end();
                EXPECT_EQ (buttons[i]->isRegisteredForShortcut (juce::KeyPress (key)), expected) << key;
            }
        }

        closeAllPrompts();
    }
}

TEST_F (PromptWindowTest, TheAboutTextCreditsItsAuthorAndGivesTheAddresses)
{
    Editor::showAboutBox();
    const auto prompts = openPrompts();
    ASSERT_EQ (prompts.size(), 1u);

    juce::StringArray text;
    text.addTokens (messageOf (*prompts.front()), "\n", {});
    // Eleven lines: seven fixed ones, the credit line and its continuation, a blank line, and the
    // line with the site and the mail address.
    ASSERT_EQ (text.size(), 11);

    const juce::StringArray fixed { "Sonivera",
                                    "Visual subtractive synth lab.",
                                    "",
                                    "A free, educational synth from Orvel Labs. Built so beginners can",
                                    "see what they are doing, hear it immediately, and learn each",
                                    "control through the visual lab.",
                                    "" };

    for (int i = 0; i < fixed.size(); ++i)
        EXPECT_EQ (text[i], fixed[i]) << "line " << i + 1;

    // Line 8: the author, Orvel, and a home town; it runs on into line 9.
    EXPECT_TRUE (text[7].contains ("Orvel")) << text[7];
    EXPECT_TRUE (text[7].endsWith (" If this plugin helped you,")) << text[7];
    // The credit text between the maker's name and " If this plugin" must be longer than 10
    // characters. This leaves room for a name and a town without fixing either.
    EXPECT_GT (text[7].upToFirstOccurrenceOf (" If this plugin", false, false).fromFirstOccurrenceOf ("Orvel", false, false).length(), 10);
    EXPECT_EQ (text[8], "buying us a coffee keeps the lab humming.");
    EXPECT_EQ (text[9], "");

    // Line 11: the site and an e-mail address on its domain, two blanks either side of a bar.
    const auto address = text[10].upToFirstOccurrenceOf ("  |  ", false, false);
    const auto mail = text[10].fromFirstOccurrenceOf ("  |  ", false, false);
    EXPECT_EQ (address, MakerSite::domain);
    EXPECT_TRUE (mail.endsWith (juce::String ("@") + MakerSite::domain)) << mail;
    // The part of the address before "@" may hold no space, bar or second "@", so the address
    // stays a single token.
    EXPECT_FALSE (mail.upToFirstOccurrenceOf ("@", false, false).containsAnyOf (" |@")) << mail;
    EXPECT_FALSE (text[10].endsWith ("\n"));
}

TEST_F (PromptWindowTest, EveryButtonAndKeyGivesItsResultAndOpensItsPage)
{
    enum class Act
    {
        click,
        key
    };

    struct Case
    {
        void (*show)();
        Act act;
        juce::String buttonText; // for a click
        int keyCode;             // for a key
        Addresses pages;
    };

    const int returnKey = juce::KeyPress::returnKey, escapeKey = juce::KeyPress::escapeKey;

    // Escape on the tour and on the about box opens nothing, and so does Return on either. Return
    // on the donation prompt presses "Buy us a coffee" and opens the first-run donation page.
    const Case cases[] = {
        { &Editor::showTour, Act::click, "Got it", 0, {} },
        { &Editor::showTour, Act::click, "Open full manual", 0, { manualPage } },
        { &Editor::showTour, Act::key, {}, returnKey, {} },
        { &Editor::showTour, Act::key, {}, escapeKey, {} },
        { &Editor::showDonationPrompt, Act::click, "Maybe later", 0, {} },
        { &Editor::showDonationPrompt, Act::click, "Buy us a coffee", 0, { firstRunDonationPage } },
        { &Editor::showDonationPrompt, Act::key, {}, returnKey, { firstRunDonationPage } },
        { &Editor::showDonationPrompt, Act::key, {}, escapeKey, {} },
        { &Editor::showAboutBox, Act::click, "Close", 0, {} },
        { &Editor::showAboutBox, Act::click, "Buy us a coffee", 0, { menuDonationPage } },
        { &Editor::showAboutBox, Act::click, "Visit site", 0, { siteRoot } },
        { &Editor::showAboutBox, Act::key, {}, returnKey, {} },
        { &Editor::showAboutBox, Act::key, {}, escapeKey, {} },
    };

    for (const auto& c : cases)
    {
        c.show();
        const auto prompts = openPrompts();
        ASSERT_EQ (prompts.size(), 1u);
        auto& window = *prompts.front();
        SCOPED_TRACE (window.getName() + " / " + (c.act == Act::click ? c.buttonText : juce::KeyPress (c.keyCode).getTextDescription()));

        // The SafePointer becomes null when the window deletes itself, and the wait below uses
        // that to detect the close.
        const juce::Component::SafePointer<juce::Component> alive (&window);
        // Cleared after the prompt is shown, so only pages opened by this action are compared.
        capture.pages.clear();

        if (c.act == Act::click)
        {
            auto* button = buttonNamed (window, c.buttonText);
            ASSERT_NE (button, nullptr);
            button->triggerClick();
        }
        else
        {
            // (AlertWindow hides keyPressed; a key reaches it through the component.)
            EXPECT_TRUE (static_cast<juce::Component&> (window).keyPressed (juce::KeyPress (c.keyCode)));
        }

        // The window deletes itself and its handler runs once.
        EXPECT_TRUE (runUntil ([&] { return alive == nullptr; }));
        // An extra 20 ms lets a duplicate handler call show up, and a second page would then fail
        // the comparison.
        runMessageLoop (20);
        EXPECT_TRUE (openPrompts().empty());
        EXPECT_EQ (capture.addresses(), c.pages);
    }
}

TEST (FirstRunResults, HandlersOpenTheirPagesAndIgnoreUnlistedResults)
{
    PageCapture capture;

    struct Case
    {
        void (*handler) (int);
        int result;
        Addresses pages;
    };

    // Codes outside each handler's listed results, including 2, 3 and -1, open nothing.
    const Case cases[] = {
        { &Editor::onTourResult, 0, {} },
        { &Editor::onTourResult, 1, { manualPage } },
        { &Editor::onTourResult, 2, {} },
        { &Editor::onTourResult, -1, {} },
        { &Editor::onDonationPromptResult, 0, {} },
        { &Editor::onDonationPromptResult, 1, { firstRunDonationPage } },
        { &Editor::onDonationPromptResult, 2, {} },
        { &Editor::onAboutResult, 0, {} },
        { &Editor::onAboutResult, 1, { menuDonationPage } },
        { &Editor::onAboutResult, 2, { siteRoot } },
        { &Editor::onAboutResult, 3, {} },
    };

    for (const auto& c : cases)
    {
        capture.pages.clear();
        c.handler (c.result);
        EXPECT_EQ (capture.addresses(), c.pages) << c.result;
    }

    // The pages as a browser gets them: scheme, host, path and query.
    capture.pages.clear();
    // Three calls in a known order, so pages 0, 1 and 2 are the donation page, the manual and the
    // site root.
    Editor::onDonationPromptResult (1);
    Editor::onTourResult (1);
    Editor::onAboutResult (2);
    ASSERT_EQ (capture.pages.size(), 3u);

    for (const auto& page : capture.pages)
    {
        EXPECT_EQ (page.getScheme(), "https");
        EXPECT_EQ (page.getDomain(), MakerSite::domain);
    }

    EXPECT_EQ (capture.pages[0].getSubPath(), "donate");
    EXPECT_EQ (capture.pages[0].getParameterNames(), juce::StringArray ("from"));
    EXPECT_EQ (capture.pages[0].getParameterValues(), juce::StringArray ("sonivera-firstrun"));
    EXPECT_EQ (capture.pages[1].getSubPath(), "manual/sonivera");
    EXPECT_TRUE (capture.pages[1].getParameterNames().isEmpty());
    // The site root has an empty sub-path and no query.
    EXPECT_EQ (capture.pages[2].getSubPath(), "");
    EXPECT_TRUE (capture.pages[2].getParameterNames().isEmpty());
}
} // namespace
