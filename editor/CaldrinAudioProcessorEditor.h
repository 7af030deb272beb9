#pragma once

#include "editor/BasicLookAndFeel.h"
#include "editor/BrandTitleComponent.h"
#include "editor/CachedLayer.h"
#include "editor/ControlVisualType.h"
#include "editor/CrispImageComponent.h"
#include "editor/HintPanel.h"
#include "editor/PresetBrowser.h"
#include "editor/SectionComponent.h"
#include "editor/WaveformDisplay.h"
#include "engine/CaldrinAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The synth's editor window: header (brand, preset browser, actions), display, hint panel, the eight
// control sections and the footer, laid out on a 1500 x 960 design scaled by ui.size. A 125 ms
// heartbeat keeps theme, logo, size and hint panel in step with the ui.* parameters, whoever
// changed them. Message thread only.
class CaldrinAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    static constexpr int designWidth = 1500;
    static constexpr int designHeight = 960;
    static constexpr int heartbeatIntervalMs = 125;
    static constexpr int loggedHeartbeats = 20;
    static constexpr int panicLabelRestoreMs = 750;

    explicit CaldrinAudioProcessorEditor (CaldrinAudioProcessor& processorToUse);
    ~CaldrinAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void applyTheme();
    void updateMakerLogo();
    void updateThemeButton();
    void applyUiSize();
    bool isLightTheme() const;
    bool hintsEnabled() const;

    // Explains a control in the hint panel; ignored while hints are off.
    void showHint (const juce::String& title, const juce::String& text, ControlVisualType type, float value);

    void handleInitClick();
    void handlePanicClick();
    void toggleTheme();

    // Runs from a delayed callback that may outlive the editor, so it only trusts the safe pointer.
    static void restorePanicLabel (const juce::Component::SafePointer<juce::TextButton>& button);

    void layoutSectionRow (juce::Rectangle<int> row, int first, int last);

    // The window background (gradients, bands, vignette) for the current size and theme, with the
    // editor's top-left corner at origin; drawn from a picture made once per size and theme.
    void drawBackground (juce::Graphics& g, juce::Point<int> origin);
    static void paintBackground (juce::Graphics& g, float width, float height, bool light);

    // On by default: the background, the section frames and the display's panel are drawn from
    // pictures, and the display paints what lies behind it itself, so it is opaque. Off, every
    // paint draws everything straight, the way to check that the pictures change no pixel.
    void setPaintCaching (bool shouldCache);

    // The control sections, built once by the constructor in this order.
    std::unique_ptr<SectionComponent> buildOscillatorSection (int oscillatorNumber);
    std::unique_ptr<SectionComponent> buildMixerSection();
    std::unique_ptr<SectionComponent> buildFilterSection();
    std::unique_ptr<SectionComponent> buildEnvelopeSection (const juce::String& sectionTitle, bool filterEnvelope);
    std::unique_ptr<SectionComponent> buildLfoSection();
    std::unique_ptr<SectionComponent> buildVoiceSection();
    void addSection (std::unique_ptr<SectionComponent> section);

    // The Settings button's menu, built from the current settings at every click and shown at the
    // button; its result arrives later through handleSettingsMenuResult (0: dismissed).
    void showSettingsMenu();
    juce::PopupMenu buildSettingsMenu() const;
    void handleSettingsMenuResult (int result);

    // Counts this opening in the processor state and posts the tour (first opening) or the
    // donation prompt (fifth opening).
    void checkFirstRun();

    // The three message windows. They are not attached to any editor and outlive it, so they
    // and their result handlers use nothing of one.
    static void showTour();
    static void showDonationPrompt();
    static void showAboutBox();
    static void onTourResult (int result);
    static void onDonationPromptResult (int result);
    static void onAboutResult (int result);

private:
    // What every control of a section reports its hover through.
    HoverCallback makeHoverCallback();

    CaldrinAudioProcessor& audioProcessor;
    BasicLookAndFeel lookAndFeel;
    BrandTitleComponent brandTitle;
    CrispImageComponent makerLogo;
    PresetBrowser presetBrowser;
    HintPanel hintPanel;
    juce::TextButton initButton { "Init" };
    juce::TextButton panicButton { "Panic" };
    juce::TextButton themeButton { "Dark" };
    juce::TextButton settingsButton { "Settings" };
    juce::ToggleButton hintButton { "Hint" };
    juce::ToggleButton syncButton { "Sync" };
    juce::HyperlinkButton siteLink;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> hintAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    std::vector<std::unique_ptr<SectionComponent>> sections;
    WaveformDisplay display;
    CachedLayer backgroundLayer;
    int heartbeatCount = 0;
    bool firstPaintLogged = false;
    bool painting = false; // inside paint, where child widgets must not be rebuilt
    int lastUiSize = 100;
    int lastTheme = -1;

    // Whether the last layout gave the hint panel its band; the heartbeat lays the window out again
    // when the hints setting no longer matches, so switching hints on or off shows within one tick.
    bool layoutHasHintPanel = false;

    // False while the constructor builds the sections: their sliders report a value change when
    // their attachments first set them, and the hint panel should open on its start texts.
    bool acceptingHints = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaldrinAudioProcessorEditor)
};
