/*
 * Draws the preset bar and turns clicks on it into preset actions. A click left or right of the
 * middle steps factory presets through the processor, and a click in the middle opens an
 * asynchronous menu of factory categories, user preset files and save and delete items. Menu item
 * ids fall into fixed ranges that handlePresetMenuResult maps back to a bank index or a file
 * position. paint reads the current preset record once and caches its three texts, and
 * repaintIfPresetChanged compares against that cache, so it only works once paint has run at least
 * once.
 */
#include "editor/PresetBrowser.h"

#include "editor/EditorPalette.h"
#include "engine/FactoryPresets.h"

namespace
{
constexpr float panelCornerRadius = 7.0f;
constexpr float wellCornerRadius = 7.0f;
constexpr float arrowZoneWidth = 42.0f;
constexpr float wellGap = 8.0f;       // between an arrow zone and the well, and above and below the well
constexpr float chevronInset = 5.0f;  // the chevron's box inside its zone, on each side
constexpr int textInsetX = 12, textInsetY = 6;

constexpr float categoryFontHeight = 11.5f, nameFontHeight = 17.0f, descriptionFontHeight = 11.5f;
constexpr int categoryLineLimit = 16, nameLineLimit = 25;

constexpr juce::uint8 wellAlphaDark = 0xeb;
constexpr juce::uint32 wellFillLight = 0xddfbfcff;
constexpr float wellOutlineAlphaDark = 0.36f, wellOutlineAlphaLight = 0.30f;

// The default typeface. JUCE 7 on Linux only finds the bold face through the default-sans
// placeholder name; an empty typeface name falls back to a regular face for every style.
} // namespace

PresetBrowser::PresetBrowser (CaldrinAudioProcessor& processorToUse) : processor (processorToUse) {}

PresetBrowser::~PresetBrowser() = default;

PresetBrowser::Zone PresetBrowser::getZoneAt (int x, int width)
{
    // When the width is under twice the step zone width the zones overlap, and previous wins
    // because it is tested first.
    if (x < stepZoneWidth)
        return Zone::previous;

    if (x > width - stepZoneWidth)
        return Zone::next;

    return Zone::menu;
}

void PresetBrowser::mouseDown (const juce::MouseEvent& event)
{
    // The processor's steps panic first and log nothing of their own, unlike a menu load.
    switch (getZoneAt (event.x, getWidth()))
    {
        case Zone::previous: processor.loadPreviousFactoryPreset(); break;
        case Zone::next:     processor.loadNextFactoryPreset(); break;
        case Zone::menu:     showPresetMenu(); break;
    }

    // For the menu this repaints at once, before any choice; the menu result repaints again later.
    repaint();
}

juce::String PresetBrowser::getUserPresetMenuText (const juce::String& fullPath)
{
    const int separator = fullPath.lastIndexOfChar (juce::File::getSeparatorChar());
    const int point = fullPath.lastIndexOfChar ('.');

    // Keeps the text between the last separator and the last dot: "/a/Warm Pad.preset" gives "Warm
    // Pad" where the separator is '/'. A dot only in a folder name is ignored, and a path with no
    // separator starts from index 0.
    return point > separator ? fullPath.substring (separator + 1, point) : fullPath.substring (separator + 1);
}

juce::PopupMenu PresetBrowser::createPresetMenu() const
{
    const auto current = processor.presetManager.getCurrentPreset();
    const bool factoryCurrent = current.isFactoryPreset;
    const int currentFactoryIndex = current.factoryPresetIndex;
    const auto& bank = getFactoryPresets();

    juce::PopupMenu factoryMenu;

    for (const auto& category : getFactoryPresetCategories())
    {
        juce::PopupMenu categoryMenu;

        for (const int index : getFactoryPresetIndicesInCategory (category))
            categoryMenu.addItem (firstFactoryItemId + index, bank[(size_t) index].name, true,
                                  factoryCurrent && index == currentFactoryIndex);

        factoryMenu.addSubMenu (category, categoryMenu, true);
    }

    juce::PopupMenu userMenu;
    const auto files = PresetManager::getUserPresetFiles();
    const auto currentFile = current.userPresetFile.getFullPathName();

    for (int i = 0; i < files.size(); ++i)
    {
        const auto path = files.getReference (i).getFullPathName();
        // The tick compares paths without regard to case and appears only when the current preset
        // is not a factory one.
        userMenu.addItem (firstUserItemId + i, getUserPresetMenuText (path), true,
                          ! factoryCurrent && path.equalsIgnoreCase (currentFile));
    }

    if (files.isEmpty())
        userMenu.addItem (noUserPresetsItemId, "No user presets", false, false);

    juce::PopupMenu menu;
    menu.addSubMenu ("Factory", factoryMenu, true);
    menu.addSubMenu ("User", userMenu, true);
    menu.addSeparator();
    menu.addItem (saveItemId, "Save current as user preset", true, false);
    // Delete is enabled only while a user preset is current.
    menu.addItem (deleteItemId, "Delete current user preset", ! factoryCurrent, false);
    return menu;
}

void PresetBrowser::showPresetMenu()
{
    // The result comes later; by then the editor and this browser may be gone.
    juce::Component::SafePointer<PresetBrowser> browser (this);

    createPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [browser] (int id)
    {
        // Id 0 means the menu was dismissed; a null pointer means the browser was deleted before
        // the result came.
        if (id != 0 && browser != nullptr)
            browser->handlePresetMenuResult (id);
    });
}

void PresetBrowser::handlePresetMenuResult (int id)
{
    // Guards direct calls as well as the menu callback.
    if (id == 0)
        return;

    auto& presetManager = processor.presetManager;

    // The operations' results are ignored: a failed save, delete or load leaves the preset as it was.
    if (id == saveItemId)
    {
        presetManager.saveCurrentAsUserPreset();
    }
    else if (id == deleteItemId)
    {
        presetManager.deleteCurrentUserPreset();
    }
    else if (id >= firstFactoryItemId && id <= lastFactoryItemId)
    {
        // The offset back from the base is the bank index used when the menu was built.
        processor.loadFactoryPreset (id - firstFactoryItemId);
    }
    else if (id >= firstUserItemId && id <= lastUserItemId)
    {
        // The folder is read again, so the position means whatever file stands there now.
        const auto files = PresetManager::getUserPresetFiles();
        const int position = id - firstUserItemId;

        // A file removed since the menu opened can shorten the list, so a position past its end
        // loads nothing.
        if (position < files.size())
            presetManager.loadUserPresetFile (files.getReference (position));
    }

    repaint();
}

PresetBrowser::Layout PresetBrowser::computeLayout (float width, float height)
{
    const float w = juce::jmax (0.0f, width), h = juce::jmax (0.0f, height);
    // The left zone takes up to 42 px first and the right zone what is left, so width 60 gives 42
    // and 18.
    const float leftZone = juce::jmin (w, arrowZoneWidth);
    const float rightZone = juce::jmin (w - leftZone, arrowZoneWidth);
    const float innerHeight = juce::jmax (0.0f, h - 2.0f * wellGap);
    const float wellWidth = juce::jmax (0.0f, w - leftZone - rightZone - 2.0f * wellGap);

    Layout layout;
    // Width 400, height 80 give a well at (50, 8), 300 × 64, and chevrons 32 px wide at x = 5 and
    // x = 363.
    layout.well = { leftZone + wellGap, wellGap, wellWidth, innerHeight };
    layout.leftChevron = { chevronInset, wellGap, juce::jmax (0.0f, leftZone - 2.0f * chevronInset), innerHeight };
    layout.rightChevron = { w - rightZone + chevronInset, wellGap, juce::jmax (0.0f, rightZone - 2.0f * chevronInset),
                            innerHeight };

    const int textX = juce::roundToInt (leftZone + wellGap) + textInsetX;
    const int textY = juce::roundToInt (wellGap) + textInsetY;
    const int textWidth = juce::jmax (0, juce::roundToInt (wellWidth) - 2 * textInsetX);
    const int textHeight = juce::jmax (0, juce::roundToInt (innerHeight) - 2 * textInsetY);
    // Text runs from (62, 14), 276 × 52 in that case: the category line gets 16 px, the name 25
    // px, and the description the last 11 px.
    const int categoryHeight = juce::jmin (textHeight, categoryLineLimit);
    const int nameHeight = juce::jmin (textHeight - categoryHeight, nameLineLimit);

    layout.categoryLine = { textX, textY, textWidth, categoryHeight };
    layout.nameLine = { textX, textY + categoryHeight, textWidth, nameHeight };
    layout.descriptionLine = { textX, textY + categoryHeight + nameHeight, textWidth,
                               textHeight - categoryHeight - nameHeight };
    return layout;
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();
    const float width = (float) getWidth(), height = (float) getHeight();
    const auto layout = computeLayout (width, height);

    drawGlassPanel (g, { 0.0f, 0.0f, width, height }, panelCornerRadius);

    g.setColour (light ? juce::Colour (wellFillLight) : palette.well.withAlpha (wellAlphaDark));
    g.fillRoundedRectangle (layout.well, wellCornerRadius);
    g.setColour (palette.accent.withAlpha (light ? wellOutlineAlphaLight : wellOutlineAlphaDark));
    g.drawRoundedRectangle (layout.well, wellCornerRadius, 1.0f);

    drawChevron (g, layout.leftChevron, true);
    drawChevron (g, layout.rightChevron, false);

    // One reading of the record, so a preset changed meanwhile on a host's thread cannot mix texts.
    const auto current = processor.presetManager.getCurrentPreset();
    // The cached texts are what repaintIfPresetChanged compares against.
    shownCategory = current.category;
    shownName = current.presetName;
    shownDescription = current.description;

    g.setFont (makeEditorFont (categoryFontHeight, true));
    g.setColour (palette.thirdAccent);
    g.drawFittedText (shownCategory.toUpperCase(), layout.categoryLine, juce::Justification::centredLeft, 1);

    g.setFont (makeEditorFont (nameFontHeight, true));
    g.setColour (palette.text);
    g.drawFittedText (shownName, layout.nameLine, juce::Justification::centredLeft, 1);

    g.setFont (makeEditorFont (descriptionFontHeight, false));
    g.setColour (palette.dimText);
    g.drawFittedText (shownDescription, layout.descriptionLine, juce::Justification::centredLeft, 2);
}

void PresetBrowser::repaintIfPresetChanged()
{
    const auto current = processor.presetManager.getCurrentPreset();

    // A change that leaves category, name and description all identical causes no repaint.
    if (current.category != shownCategory || current.presetName != shownName || current.description != shownDescription)
        repaint();
}
