#include "editor/CaldrinAudioProcessorEditor.h"

#include "editor/MakerSite.h"
#include "editor/MakerSitePages.h"
#include "editor/WebPageLauncher.h"

#include "engine/ParameterLayout.h"

#include <initializer_list>
#include <limits>

// The first-run prompts: the tour on the first opening, the donation prompt on the fifth, and the
// about box from the settings menu.

namespace
{
const auto& tourSeenProperty = TreeProperties::tourSeen;
const auto& launchCountProperty = TreeProperties::launchCount;
const auto& donateAskedProperty = TreeProperties::donateAsked;

// The opening (counted from 0) that shows the donation prompt: the fifth.
constexpr int donationOpening = 4;

juce::String joinLines (std::initializer_list<const char*> lines)
{
    juce::StringArray all;

    for (const auto* line : lines)
        all.add (juce::String::fromUTF8 (line));

    return all.joinIntoString ("\n");
}

juce::String tourText()
{
    return joinLines ({ "1. Pick a preset (top centre arrows).",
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
}

juce::String donationText()
{
    return joinLines ({ "Sonivera is free, and it stays free.",
                        "",
                        "If it has helped you learn or make something,",
                        "a coffee keeps the lab humming.",
                        "",
                        "No pressure. The plugin keeps working either way." });
}

juce::String aboutText()
{
    // The site as the footer link shows it (the domain), so that the line fits the window unbroken.
    const auto contactLine = juce::String (MakerSite::domain) + "  |  hello@" + MakerSite::domain;

    return joinLines ({ "Sonivera",
                        "Visual subtractive synth lab.",
                        "",
                        "A free, educational synth from Orvel Labs. Built so beginners can",
                        "see what they are doing, hear it immediately, and learn each",
                        "control through the visual lab.",
                        "",
                        "Made by Orvel, one person in Holmvik. If this plugin helped you,",
                        "buying us a coffee keeps the lab humming.",
                        "" })
           + "\n" + contactLine;
}

// No display answers (a host or program running without a desktop): there is nowhere to put a
// window, and JUCE's alert window would dereference the missing display while laying itself out.
bool displayAvailable()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

struct PromptButton
{
    const char* text;
    int result;
    juce::KeyPress key;
};

// A message window of its own, attached to no component (JUCE centres it over the active window,
// or on the main display when there is none), that deletes itself when dismissed. Returns at once;
// the handler gets the result later. Without a display nothing is shown and the handler never runs;
// checked here too, since a display can go away between posting a prompt and showing it.
void showPrompt (const juce::String& title, const juce::String& message,
                 std::initializer_list<PromptButton> buttons, void (*onResult) (int))
{
    if (! displayAvailable())
        return;

    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, nullptr);

    for (const auto& button : buttons)
        window->addButton (button.text, button.result, button.key);

    window->enterModalState (true, juce::ModalCallbackFunction::create (onResult), true);
}

// Shows the window later on the message thread, unless this editor has been closed by then.
void postForEditor (CaldrinAudioProcessorEditor& editor, void (*show)())
{
    juce::Component::SafePointer<CaldrinAudioProcessorEditor> safeEditor (&editor);

    juce::MessageManager::callAsync ([safeEditor, show]
    {
        if (safeEditor != nullptr)
            show();
    });
}
} // namespace

void CaldrinAudioProcessorEditor::checkFirstRun()
{
    // An opening that cannot show a prompt is not counted either: the tour shows only at the first
    // count, so counting it would lose the tour to a host that opened the editor without a display.
    if (! displayAvailable())
        return;

    auto& state = audioProcessor.parameters.state;
    const bool tourSeen = state.getProperty (tourSeenProperty, false);
    const int count = state.getProperty (launchCountProperty, 0);

    // A count restored from an edited state may sit at the top of the range; it just stays there.
    state.setProperty (launchCountProperty, count < std::numeric_limits<int>::max() ? count + 1 : count, nullptr);

    if (! tourSeen && count == 0)
    {
        state.setProperty (tourSeenProperty, true, nullptr);
        postForEditor (*this, &CaldrinAudioProcessorEditor::showTour);
        return;
    }

    const bool donateAsked = state.getProperty (donateAskedProperty, false);

    if (! donateAsked && count == donationOpening)
    {
        state.setProperty (donateAskedProperty, true, nullptr);
        postForEditor (*this, &CaldrinAudioProcessorEditor::showDonationPrompt);
    }
}

void CaldrinAudioProcessorEditor::showTour()
{
    showPrompt ("Sonivera, the 90-second tour", tourText(),
                { { "Got it", 0, juce::KeyPress (juce::KeyPress::returnKey) },
                  { "Open full manual", 1, {} } },
                &CaldrinAudioProcessorEditor::onTourResult);
}

void CaldrinAudioProcessorEditor::showDonationPrompt()
{
    showPrompt ("Enjoying Sonivera?", donationText(),
                { { "Maybe later", 0, juce::KeyPress (juce::KeyPress::escapeKey) },
                  { "Buy us a coffee", 1, juce::KeyPress (juce::KeyPress::returnKey) } },
                &CaldrinAudioProcessorEditor::onDonationPromptResult);
}

void CaldrinAudioProcessorEditor::showAboutBox()
{
    showPrompt ("About Sonivera", aboutText(),
                { { "Close", 0, juce::KeyPress (juce::KeyPress::returnKey) },
                  { "Buy us a coffee", 1, {} },
                  { "Visit site", 2, {} } },
                &CaldrinAudioProcessorEditor::onAboutResult);
}

void CaldrinAudioProcessorEditor::onTourResult (int result)
{
    if (result == 1)
        openWebPage (MakerSitePages::manual());
}

void CaldrinAudioProcessorEditor::onDonationPromptResult (int result)
{
    if (result == 1)
        openWebPage (MakerSitePages::donation (MakerSitePages::firstRunDonationSource));
}

void CaldrinAudioProcessorEditor::onAboutResult (int result)
{
    if (result == 1)
        openWebPage (MakerSitePages::donation (MakerSitePages::donationSource));
    else if (result == 2)
        openWebPage (MakerSitePages::home());
}
