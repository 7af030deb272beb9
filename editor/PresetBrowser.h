#pragma once

#include "engine/CaldrinAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The preset strip in the editor's header: the current preset's category, name and description in
// a well between two step arrows. The arrows step through the factory bank; a click on the well
// opens the preset menu. Everything it shows is read from the processor's preset manager while
// painting; it only remembers what it painted, to notice a change. Message thread only.
class PresetBrowser : public juce::Component
{
public:
    // Preset menu item ids; a dismissed menu gives 0.
    static constexpr int saveItemId = 1;
    static constexpr int deleteItemId = 2;
    static constexpr int firstFactoryItemId = 1000;
    static constexpr int lastFactoryItemId = 1999;
    static constexpr int firstUserItemId = 2000;
    static constexpr int lastUserItemId = 2998;
    static constexpr int noUserPresetsItemId = 2999;

    // Clicks this close to either edge step (they reach a little past the drawn arrow zones).
    static constexpr int stepZoneWidth = 48;

    enum class Zone
    {
        previous,
        next,
        menu
    };

    struct Layout
    {
        juce::Rectangle<float> leftChevron, rightChevron, well;
        juce::Rectangle<int> categoryLine, nameLine, descriptionLine;
    };

    explicit PresetBrowser (CaldrinAudioProcessor& processorToUse);
    ~PresetBrowser() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Builds the preset menu from the bank, the preset folder and the current preset, and shows it
    // asynchronously below the browser; the result goes to handlePresetMenuResult.
    void showPresetMenu();
    juce::PopupMenu createPresetMenu() const;

    // Carries out a menu result (0 = dismissed: nothing at all) and repaints.
    void handlePresetMenuResult (int id);

    // Repaints when the preset manager holds other texts than the last paint showed: a host, a
    // restored state or the settings menu can change the preset without telling the browser.
    void repaintIfPresetChanged();

    static Zone getZoneAt (int x, int width);
    static Layout computeLayout (float width, float height);

    // The User menu's text for a preset file: its name without the part after the last point.
    static juce::String getUserPresetMenuText (const juce::String& fullPath);

private:
    CaldrinAudioProcessor& processor;
    juce::String shownCategory, shownName, shownDescription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
