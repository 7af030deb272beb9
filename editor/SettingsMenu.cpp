#include "editor/CaldrinAudioProcessorEditor.h"

#include "editor/MakerSitePages.h"
#include "editor/WebPageLauncher.h"
#include "engine/ParameterLayout.h"

// The Settings button's menu: switches, theme, window size, user-preset actions, help and support.

namespace
{
// Item ids: the only link between the menu and its result handler.
enum SettingsItem
{
    hintsItem = 1,
    lfoSyncItem = 2,
    saveUserPresetItem = 3,
    deleteUserPresetItem = 4,
    manualItem = 50,
    donationItem = 51,
    aboutItem = 52,
    tourItem = 60,
    darkThemeItem = 100,
    lightThemeItem = 101,
    firstSizeItem = 285,
    lastSizeItem = 325
};

// A size item's id is its percentage plus this.
constexpr int sizeItemOffset = 200;
constexpr int menuSizes[] = { 85, 95, 100, 110, 125 };

bool isOn (float plainValue) { return plainValue > 0.5f; }
} // namespace

juce::PopupMenu CaldrinAudioProcessorEditor::buildSettingsMenu() const
{
    const auto& tree = audioProcessor.parameters;
    const float theme = getPlainParameterValue (tree, "ui.theme");
    const int size = juce::roundToInt (getPlainParameterValue (tree, "ui.size"));

    juce::PopupMenu menu;
    menu.addItem (hintsItem, "Hints", true, hintsEnabled());
    menu.addItem (lfoSyncItem, "LFO tempo sync", true, isOn (getPlainParameterValue (tree, "lfo.sync")));

    juce::PopupMenu themeMenu;
    themeMenu.addItem (darkThemeItem, "Plasma Dark", true, theme < 0.5f);
    themeMenu.addItem (lightThemeItem, "Studio Light", true, theme > 0.5f);
    menu.addSubMenu ("Theme", themeMenu);

    juce::PopupMenu sizeMenu;

    for (const int percent : menuSizes)
        sizeMenu.addItem (percent + sizeItemOffset, juce::String (percent) + " %", true, size == percent);

    menu.addSubMenu ("UI Size", sizeMenu);
    menu.addSeparator();

    menu.addItem (saveUserPresetItem, "Save current as user preset", true, false);
    menu.addItem (deleteUserPresetItem, "Delete current user preset", ! audioProcessor.presetManager.isFactoryPreset(), false);
    menu.addSeparator();

    menu.addSectionHeader ("Help");
    menu.addItem (tourItem, "Quick tour", true, false);
    menu.addItem (manualItem, "Open manual (browser)", true, false);
    menu.addSeparator();

    menu.addSectionHeader ("Support");
    menu.addItem (donationItem, "Buy us a coffee or beer", true, false);
    menu.addItem (aboutItem, "About Sonivera", true, false);
    return menu;
}

void CaldrinAudioProcessorEditor::showSettingsMenu()
{
    // The result comes later; the window may have been closed by then.
    juce::Component::SafePointer<CaldrinAudioProcessorEditor> editor (this);

    buildSettingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (settingsButton),
                                       [editor] (int result)
                                       {
                                           if (editor != nullptr)
                                               editor->handleSettingsMenuResult (result);
                                       });
}

void CaldrinAudioProcessorEditor::handleSettingsMenuResult (int result)
{
    auto& tree = audioProcessor.parameters;
    auto& presets = audioProcessor.presetManager;

    if (result == hintsItem)
        setPlainParameterValue (tree, "ui.hints", hintsEnabled() ? 0.0f : 1.0f);
    else if (result == lfoSyncItem)
        setPlainParameterValue (tree, "lfo.sync", isOn (getPlainParameterValue (tree, "lfo.sync")) ? 0.0f : 1.0f);
    else if (result == saveUserPresetItem)
        (void) presets.saveCurrentAsUserPreset(); // a failed save stays silent here
    else if (result == deleteUserPresetItem)
        (void) presets.deleteCurrentUserPreset();
    else if (result == manualItem)
        openWebPage (MakerSitePages::manual());
    else if (result == donationItem)
        openWebPage (MakerSitePages::donation (MakerSitePages::donationSource));
    else if (result == aboutItem)
        showAboutBox();
    else if (result == tourItem)
        showTour();
    else if (result == darkThemeItem || result == lightThemeItem)
        setPlainParameterValue (tree, "ui.theme", (float) (result - darkThemeItem));
    else if (result >= firstSizeItem && result <= lastSizeItem)
        setPlainParameterValue (tree, "ui.size", (float) (result - sizeItemOffset));

    // Whatever the result, the browser may show another preset now, and theme and hints show at
    // once. A new size waits for the heartbeat, so this lays out the old size.
    presetBrowser.repaint();
    applyTheme();
    updateMakerLogo();
    updateThemeButton();
    resized();
    repaint();
}
