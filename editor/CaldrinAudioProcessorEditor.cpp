/*
 * The plugin's editor window: it builds the header (brand title, preset browser, buttons bound to
 * parameters), the display, the hint panel, a footer and eight sections, then lays them out and
 * paints a themed background through a cached layer. Theme, UI size and hints live in parameters,
 * not in the editor. A timer polls them, applies only what changed, and so follows host automation
 * or a restored state without any callbacks. applyTheme copies the theme into the look and feel
 * and the display, and updateMakerLogo and updateThemeButton follow it. With paint caching on, the
 * sections and the display get a backdrop that repaints this window's background at their own
 * offset.
 */
#include "editor/CaldrinAudioProcessorEditor.h"

#include "editor/EditorPalette.h"
#include "editor/MakerSite.h"
#include "editor/MakerSitePages.h"
#include "editor/WebPageLauncher.h"
#include "engine/DebugLog.h"
#include "engine/ParameterLayout.h"

#include "SoniveraResources.h"

namespace
{
// Layout of the 1500 x 960 design; only the sections grow or shrink with the window.
constexpr int outerMargin = 18;
constexpr int headerHeight = 124;
constexpr int brandWidth = 640, brandInsetX = 4, brandInsetY = 8;
// These widths are taken off the header's right edge in this order (settings rightmost, hints
// leftmost); the preset browser gets whatever is left between them and the brand title.
constexpr int settingsWidth = 98, themeWidth = 86, panicWidth = 78, initWidth = 72, syncWidth = 84, hintWidth = 84;
// With the 124 px header, an inset of 44 above and below leaves buttons 36 px tall; each button is
// also 8 px narrower than its slot.
constexpr int buttonInsetX = 4, buttonInsetY = 44;
// The preset browser gets 124 - 2 * 34 = 56 px of height.
constexpr int browserInsetX = 10, browserInsetY = 34;
constexpr int headerGap = 12;
constexpr int displayHeight = 300;
constexpr int displayGap = 10;
constexpr int hintPanelHeight = 76, hintPanelGap = 10;
constexpr int footerHeight = 24, siteLinkWidth = 270, makerLogoWidth = 132;
constexpr int footerGap = 6;
constexpr int rowGap = 10;
constexpr int sectionGap = 10;
// resized lays out no section until this many exist, and splits them into indices 0-3 (top row)
// and 4-7 (bottom row).
constexpr int numSections = 8;

constexpr float siteLinkFontHeight = 12.0f;
// ARGB; the dark-theme colour is slightly translucent, the light one opaque.
constexpr juce::uint32 siteLinkColourDark = 0xd1d5dde3, siteLinkColourLight = 0xff53606e;

juce::String makeSiteLinkText()
{
    return juce::String (MakerSite::companyName) + "  |  " + MakerSite::domain;
}
} // namespace

CaldrinAudioProcessorEditor::CaldrinAudioProcessorEditor (CaldrinAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      audioProcessor (processorToUse),
      presetBrowser (processorToUse),
      siteLink (makeSiteLinkText(), juce::URL()), // opened through openWebPage, like every page
      display (&processorToUse.scope, &processorToUse.parameters)
{
    debugLog ("Editor constructor begin");
    setLookAndFeel (&lookAndFeel);
    applyTheme();

    makerLogo.setTooltip (MakerSite::companyName);
    addAndMakeVisible (makerLogo);
    // Loads the logo for the current theme, unless lastTheme already matches it.
    updateMakerLogo();

    addAndMakeVisible (brandTitle);
    addAndMakeVisible (presetBrowser);
    addAndMakeVisible (hintPanel);

    initButton.setTooltip ("Reset to the clear Init Patch.");
    initButton.onClick = [this] { handleInitClick(); };
    addAndMakeVisible (initButton);

    panicButton.setTooltip ("Stops any notes that may be hanging.");
    panicButton.onClick = [this] { handlePanicClick(); };
    addAndMakeVisible (panicButton);

    themeButton.setTooltip ("Switch between the dark plasma UI and the light studio UI.");
    // The click does not flip the state itself; updateThemeButton sets it from the "ui.theme"
    // parameter, so it always shows the parameter's value.
    themeButton.setClickingTogglesState (false);
    themeButton.onClick = [this] { toggleTheme(); };
    addAndMakeVisible (themeButton);
    updateThemeButton();

    settingsButton.setTooltip ("Open Sonivera settings, preset actions, theme, and UI size.");
    settingsButton.onClick = [this] { showSettingsMenu(); };
    addAndMakeVisible (settingsButton);

    auto& tree = audioProcessor.parameters;

    hintButton.setTooltip ("Turn educational hints on or off.");
    addAndMakeVisible (hintButton);
    // The attachment keeps the button and the "ui.hints" parameter in step both ways.
    hintAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "ui.hints", hintButton);

    syncButton.setTooltip ("Lock the LFO rate to the host tempo using the selected division.");
    addAndMakeVisible (syncButton);
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "lfo.sync", syncButton);

    siteLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (siteLinkColourDark));
    siteLink.setFont (makeEditorFont (siteLinkFontHeight, false), false);
    siteLink.setJustificationType (juce::Justification::centredRight);
    siteLink.setTooltip (juce::String ("Visit ") + MakerSite::domain);
    siteLink.onClick = [] { openWebPage (MakerSitePages::home()); };
    addAndMakeVisible (siteLink);

    addSection (buildOscillatorSection (1));
    addSection (buildOscillatorSection (2));
    addSection (buildMixerSection());
    addSection (buildFilterSection());
    addSection (buildEnvelopeSection ("Amp Envelope", false));
    addSection (buildEnvelopeSection ("Filter Envelope", true));
    addSection (buildLfoSection());
    addSection (buildVoiceSection());
    // Stays false while the sections are built, so showHint drops any hint requested during
    // construction.
    acceptingHints = true;

    addAndMakeVisible (display);
    // paintBackground fills every pixel, so its picture needs no alpha channel.
    backgroundLayer.setOpaque (true);
    // Runs after the sections and the display exist, because it hands each of them a backdrop.
    setPaintCaching (true);

    // The look and feel was installed before the sections existed; children added later only
    // pick up its colours for their JUCE widgets (such as a knob's value box) when told.
    sendLookAndFeelChange();

    // setSize triggers resized, which only places sections now that all of them have been added.
    setSize (designWidth, designHeight);
    startTimer (heartbeatIntervalMs);
    checkFirstRun();
    debugLog ("Editor constructor end");
}

CaldrinAudioProcessorEditor::~CaldrinAudioProcessorEditor()
{
    debugLog ("Editor destructor");
    // No heartbeat may run on a half-destroyed editor.
    stopTimer();

    // The look and feel member dies before the children would let go of it.
    setLookAndFeel (nullptr);
}

bool CaldrinAudioProcessorEditor::isLightTheme() const
{
    // The parameter's plain value is read as a flag: anything above 0.5 is the light theme.
    return getPlainParameterValue (audioProcessor.parameters, "ui.theme") > 0.5f;
}

bool CaldrinAudioProcessorEditor::hintsEnabled() const
{
    return getPlainParameterValue (audioProcessor.parameters, "ui.hints") > 0.5f;
}

void CaldrinAudioProcessorEditor::applyTheme()
{
    lightThemeActive = isLightTheme();
    // Compared before setTheme, so that this still sees the look and feel's old theme.
    const bool changed = lookAndFeel.isLightTheme() != lightThemeActive;
    lookAndFeel.setTheme (lightThemeActive);
    display.setLightTheme (lightThemeActive);

    // JUCE's widgets copy some look-and-feel colours when they are set up (a slider's value box
    // takes its text colours then), so a new theme has to be announced for them to follow it. The
    // announcement rebuilds child widgets, which must not happen in the middle of a paint.
    if (changed)
    {
        // painting is set only around the applyTheme call in paint.
        if (painting)
            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<CaldrinAudioProcessorEditor> (this)]
            {
                // The editor may be closed before the queued call runs; the SafePointer then turns
                // it into nothing.
                if (safeThis != nullptr)
                    safeThis->sendLookAndFeelChange();
            });
        else
            sendLookAndFeelChange();
    }
}

void CaldrinAudioProcessorEditor::updateMakerLogo()
{
    const int light = isLightTheme() ? 1 : 0;

    // The PNG is decoded only when the theme differs from the one last loaded, so calling this
    // every timer tick costs nothing otherwise.
    if (light == lastTheme)
        return;

    lastTheme = light;
    makerLogo.image = light == 1
                          ? juce::ImageFileFormat::loadFrom (SoniveraResources::makerLogoLight_png,
                                                             (size_t) SoniveraResources::makerLogoLight_pngSize)
                          : juce::ImageFileFormat::loadFrom (SoniveraResources::makerLogoDark_png,
                                                             (size_t) SoniveraResources::makerLogoDark_pngSize);
    // Drops the logo's scaled copy so the next paint builds one from the new image.
    makerLogo.cached = {};
    makerLogo.repaint();
}

void CaldrinAudioProcessorEditor::updateThemeButton()
{
    const bool light = isLightTheme();

    // The button names the theme a click switches to.
    themeButton.setButtonText (light ? "Dark" : "Light");
    themeButton.setTooltip (light ? "Switch to the dark plasma UI." : "Switch to the light studio UI.");
    // dontSendNotification keeps this from calling onClick, and through it toggleTheme.
    themeButton.setToggleState (light, juce::dontSendNotification);
    siteLink.setColour (juce::HyperlinkButton::textColourId,
                        juce::Colour (light ? siteLinkColourLight : siteLinkColourDark));
}

void CaldrinAudioProcessorEditor::applyUiSize()
{
    // "ui.size" is a percentage: with the 1500 x 960 design, 125 gives 1875 x 1200.
    const int percent = juce::roundToInt (getPlainParameterValue (audioProcessor.parameters, "ui.size"));

    // Only a change in the parameter resizes the window, so a size set in any other way is not
    // undone on every tick.
    if (percent == lastUiSize)
        return;

    lastUiSize = percent;
    const float scale = (float) percent / 100.0f;
    setSize (juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale));
}

void CaldrinAudioProcessorEditor::timerCallback()
{
    // Only the first loggedHeartbeats ticks are logged.
    if (heartbeatCount < loggedHeartbeats)
    {
        ++heartbeatCount;
        debugLog ("Editor heartbeat " + juce::String (heartbeatCount));
    }

    // Size comes before theme, so a tick that changes both lays out once at the new size before
    // the theme is applied.
    applyUiSize();
    applyTheme();
    updateMakerLogo();
    updateThemeButton();

    // Only what changed is repainted: a new theme repaints everything (applyTheme), a new size
    // lays the window out again, and the widgets repaint themselves when their state changes. The
    // preset strip reads the preset manager, which a host or a restored state may change silently.
    presetBrowser.repaintIfPresetChanged();

    const bool hints = hintsEnabled();
    hintPanel.setVisible (hints);

    // Relays out only when the panel's visibility differs from the layout resized last built.
    if (hints != layoutHasHintPanel)
        resized();
}

void CaldrinAudioProcessorEditor::showHint (const juce::String& title, const juce::String& text,
                                            ControlVisualType type, float value)
{
    // Hints are dropped while the sections are still being built and whenever the "ui.hints"
    // parameter is off.
    if (! acceptingHints || ! hintsEnabled())
        return;

    hintPanel.setHint (title, text, type, value);
}

void CaldrinAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (! firstPaintLogged)
    {
        debugLog ("Editor first paint");
        firstPaintLogged = true;
    }

    // The flag makes applyTheme defer the look-and-feel announcement rather than rebuild child
    // widgets mid-paint.
    painting = true;
    applyTheme();
    painting = false;

    // The editor draws its own background at its own origin; children draw it at minus their
    // position.
    drawBackground (g, {});
}

void CaldrinAudioProcessorEditor::drawBackground (juce::Graphics& g, juce::Point<int> origin)
{
    const bool light = lookAndFeel.isLightTheme();
    const int width = getWidth(), height = getHeight();

    // The key holds only the theme, so a new theme or a new size paints a new picture; any other
    // repaint copies the cached one.
    backgroundLayer.draw (g, origin, width, height, { light ? 1 : 0, 0, 0, 0 }, [width, height, light] (juce::Graphics& layer)
    {
        paintBackground (layer, (float) width, (float) height, light);
    });
}

// Draws a diagonal base gradient, then a highlight fading out over the top 35 % of the height. The
// dark theme adds a magenta glow over the bottom quarter. Both themes end with a radial vignette
// that darkens towards the corners.
void CaldrinAudioProcessorEditor::paintBackground (juce::Graphics& g, float w, float h, bool light)
{
    const juce::Rectangle<float> topBand (0.0f, 0.0f, w, 0.35f * h);

    if (light)
    {
        juce::ColourGradient base (juce::Colour (0xfff3f6fb), 0.0f, 0.0f, juce::Colour (0xffd5dde7), w, h, false);
        base.addColour (0.5, juce::Colour (0xffe7ecf3));
        g.setGradientFill (base);
        g.fillAll();

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xa0ffffff), 0.0f, 0.0f,
                                                 juce::Colour (0x00ffffff), 0.0f, 0.35f * h, false));
        g.fillRect (topBand);
    }
    else
    {
        juce::ColourGradient base (juce::Colour (0xff0b1224), 0.0f, 0.0f, juce::Colour (0xff050810), w, h, false);
        base.addColour (0.45, juce::Colour (0xff141d36));
        g.setGradientFill (base);
        g.fillAll();

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x36a0e8ff), 0.0f, 0.0f,
                                                 juce::Colour (0x00a0e8ff), 0.0f, 0.35f * h, false));
        g.fillRect (topBand);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x00ff4fd8), 0.0f, 0.75f * h,
                                                 juce::Colour (0x24ff4fd8), 0.0f, h, false));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.75f * h, w, 0.25f * h));
    }

    // Radial, because of the final true: transparent at the centre, darkest at radius (w, h) from
    // it.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), w / 2.0f, h / 2.0f,
                                             juce::Colour (light ? 0x32000000 : 0x56000000), w, h, true));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
}

void CaldrinAudioProcessorEditor::setPaintCaching (bool shouldCache)
{
    backgroundLayer.setEnabled (shouldCache);

    // With pictures, the display and the sections start theirs with the window background behind
    // them, so that they give the pixels of painting over it.
    const auto backdropFor = [this, shouldCache] (juce::Component& child) -> CachedLayer::Backdrop
    {
        if (! shouldCache)
            return nullptr;

        // Shifting by minus the child's position puts the child's top-left corner where the child
        // sits in the window, so its picture starts with the background pixels behind it.
        return [this, &child] (juce::Graphics& g) { drawBackground (g, -child.getPosition()); };
    };

    for (auto& section : sections)
    {
        section->setPaintCaching (shouldCache);
        // With caching off the backdrop is null, and the section paints straight over whatever its
        // parent painted.
        section->setBackdrop (backdropFor (*section));
    }

    display.setPaintCaching (shouldCache);
    display.setBackdrop (backdropFor (display));

    repaint();
}

void CaldrinAudioProcessorEditor::resized()
{
    // Sizes are logged only before the first heartbeat, which covers the start-up layouts.
    if (heartbeatCount == 0)
        debugLog ("Editor resized width=" + juce::String (getWidth()) + " height=" + juce::String (getHeight()));

    auto area = getLocalBounds().reduced (outerMargin);
    auto header = area.removeFromTop (headerHeight);
    brandTitle.setBounds (header.removeFromLeft (brandWidth).reduced (brandInsetX, brandInsetY));

    settingsButton.setBounds (header.removeFromRight (settingsWidth).reduced (buttonInsetX, buttonInsetY));
    themeButton.setBounds (header.removeFromRight (themeWidth).reduced (buttonInsetX, buttonInsetY));
    panicButton.setBounds (header.removeFromRight (panicWidth).reduced (buttonInsetX, buttonInsetY));
    initButton.setBounds (header.removeFromRight (initWidth).reduced (buttonInsetX, buttonInsetY));
    syncButton.setBounds (header.removeFromRight (syncWidth).reduced (buttonInsetX, buttonInsetY));
    hintButton.setBounds (header.removeFromRight (hintWidth).reduced (buttonInsetX, buttonInsetY));
    presetBrowser.setBounds (header.reduced (browserInsetX, browserInsetY));

    area.removeFromTop (headerGap);
    display.setBounds (area.removeFromTop (displayHeight));
    area.removeFromTop (displayGap);

    const bool hints = hintsEnabled();
    layoutHasHintPanel = hints;
    hintPanel.setVisible (hints);

    if (hints)
    {
        hintPanel.setBounds (area.removeFromTop (hintPanelHeight));
        area.removeFromTop (hintPanelGap);
    }
    else
    {
        // Empty bounds take no area, so the sections below move up to fill it.
        hintPanel.setBounds ({});
    }

    auto footer = area.removeFromBottom (footerHeight);
    siteLink.setBounds (footer.removeFromRight (siteLinkWidth));
    makerLogo.setBounds (footer.removeFromLeft (makerLogoWidth));

    // Returns early during construction, before all eight sections exist.
    if ((int) sections.size() < numSections)
        return;

    area.removeFromBottom (footerGap);
    // The top row gets half of what is left after the gap, rounded down: from 401 px, the top row
    // gets (401 - 10) / 2 = 195 and the bottom row 196.
    const auto topRow = area.removeFromTop ((area.getHeight() - rowGap) / 2);
    area.removeFromTop (rowGap);

    layoutSectionRow (topRow, 0, 3);
    layoutSectionRow (area, 4, 7);
}

void CaldrinAudioProcessorEditor::layoutSectionRow (juce::Rectangle<int> row, int first, int last)
{
    const int n = last - first + 1;
    // Integer division: a 1000 px row of 4 gives (1000 - 30) / 4 = 242 px cells, and the 2 px left
    // over stay empty at the right.
    const int cellWidth = (row.getWidth() - sectionGap * (n - 1)) / n;

    for (int i = first; i <= last; ++i)
    {
        sections[(size_t) i]->setBounds (row.removeFromLeft (cellWidth));
        row.removeFromLeft (sectionGap);
    }
}

void CaldrinAudioProcessorEditor::handleInitClick()
{
    // Preset 0 is the one this button and its hint treat as the Init Patch.
    audioProcessor.loadFactoryPreset (0);
    presetBrowser.repaint();
    showHint ("Init Patch", "Back to one clear oscillator. Use this whenever you want to rebuild a sound from the beginning.",
              ControlVisualType::none, 0.5f);
}

void CaldrinAudioProcessorEditor::handlePanicClick()
{
    audioProcessor.panic();
    showHint ("Panic", "All voices stopped, sustain cleared, pitch bend centered, and performance controls reset.",
              ControlVisualType::none, 0.5f);
    panicButton.setButtonText ("Cleared");

    juce::Component::SafePointer<juce::TextButton> button (&panicButton);
    // Through the SafePointer, the delayed restore does nothing if the button is gone by then.
    juce::Timer::callAfterDelay (panicLabelRestoreMs, [button] { restorePanicLabel (button); });
}

void CaldrinAudioProcessorEditor::restorePanicLabel (const juce::Component::SafePointer<juce::TextButton>& button)
{
    if (auto* panic = button.getComponent())
        panic->setButtonText ("Panic");
}

void CaldrinAudioProcessorEditor::toggleTheme()
{
    const bool light = isLightTheme();
    // Flips the parameter, then applies everything at once instead of waiting for the next timer
    // tick.
    setPlainParameterValue (audioProcessor.parameters, "ui.theme", light ? 0.0f : 1.0f);
    applyTheme();
    updateMakerLogo();
    updateThemeButton();
    // resized is called because the theme button's text and the footer link colour change along
    // with the theme.
    resized();
    repaint();
}

void CaldrinAudioProcessorEditor::addSection (std::unique_ptr<SectionComponent> section)
{
    // A z-order of -1 puts each section above every child added before it.
    addAndMakeVisible (section.get(), -1);
    // The vector owns the sections; their order is the order layoutSectionRow places them in.
    sections.push_back (std::move (section));
}
