#include "snapshots/Snapshots.h"

#include "editor/EditorPalette.h"
#include "editor/PresetBrowser.h"
#include "engine/CaldrinAudioProcessor.h"

#include <stdexcept>

namespace
{
void writeBrowser (PresetBrowser& browser, int width, int height, const juce::File& folder, const juce::String& name)
{
    browser.setSize (width, height);
    writePng (renderComponent (browser), folder, name);
}
} // namespace

// The browser at the default editor size with a factory preset and with a user preset current,
// plus a taller one that has room for the description line and the 85 % width without a centre.
SONIVERA_SNAPSHOTS (presetBrowser)
{
    CaldrinAudioProcessor processor;
    PresetBrowser browser (processor);

    for (const bool light : { false, true })
    {
        lightThemeActive = light;
        const juce::String prefix = juce::String ("preset-browser-") + (light ? "light" : "dark");

        processor.loadFactoryPreset (4);
        writeBrowser (browser, 302, 56, folder, prefix + "-factory");
        writeBrowser (browser, 302, 96, folder, prefix + "-factory-tall");
        writeBrowser (browser, 77, 56, folder, prefix + "-narrow-77");

        // Saving makes "Velvet Beginner Pad User" the current user preset.
        if (! processor.presetManager.saveCurrentAsUserPreset())
            throw std::runtime_error ("could not save a user preset");

        writeBrowser (browser, 302, 56, folder, prefix + "-user");
        writeBrowser (browser, 302, 96, folder, prefix + "-user-tall");
        processor.presetManager.deleteCurrentUserPreset();
    }

    lightThemeActive = false;
}
