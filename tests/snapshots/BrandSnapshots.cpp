/*
 * Renders the brand title, its fallback without a wordmark and the maker logo to PNG files, once
 * in the dark theme and once in the light theme. Each pass sets the shared lightThemeActive flag,
 * wraps the component in a Backdrop that paints the theme's window colour around it, writes the
 * render and detaches the component. The flag is then put back to false, so later snapshots start
 * in the dark theme.
 */
#include "snapshots/Snapshots.h"

#include "editor/BrandTitleComponent.h"
#include "editor/CrispImageComponent.h"
#include "editor/EditorPalette.h"

#include "SoniveraResources.h"

namespace
{
// The window's backdrop behind one brand component, at the editor's default size.
class Backdrop : public juce::Component
{
public:
    explicit Backdrop (juce::Component& content)
    {
        addAndMakeVisible (content);
        // Keeps a 12-pixel border on every side, so a 632 x 108 title gives a 656 x 132 backdrop.
        setSize (content.getWidth() + 2 * margin, content.getHeight() + 2 * margin);
        content.setTopLeftPosition (margin, margin);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (lightThemeActive ? 0xfff3f6fb : 0xff0b1224));
    }

private:
    static constexpr int margin = 12;
};

// The brand title as it looks when the wordmark does not decode.
class FallbackBrandTitle : public BrandTitleComponent
{
public:
    // Passes an empty image, so the title takes the path it uses when no wordmark image is
    // available.
    void paint (juce::Graphics& g) override { paintWithWordmark (g, juce::Image()); }
};

const char* themeName (bool light)
{
    return light ? "light" : "dark";
}

// At scale 1: the components keep pictures downscaled to their own pixel size, which is what
// the editor shows at 100 %.
void writeThemed (juce::Component& component, const juce::File& folder, const juce::String& name)
{
    for (const bool light : { false, true })
    {
        lightThemeActive = light;
        Backdrop backdrop (component);
        writePng (renderComponent (backdrop, 1.0f), folder, name + "-" + themeName (light));
        // Detaches the component before this backdrop is destroyed, because the same component is
        // reused in the next theme's pass.
        backdrop.removeChildComponent (&component);
    }

    lightThemeActive = false;
}
} // namespace

SONIVERA_SNAPSHOTS (brandTitle)
{
    BrandTitleComponent title;
    title.setSize (632, 108);
    writeThemed (title, folder, "brand-title");

    FallbackBrandTitle fallback;
    fallback.setSize (632, 108);
    writeThemed (fallback, folder, "brand-title-fallback");
}

SONIVERA_SNAPSHOTS (makerLogo)
{
    for (const bool light : { false, true })
    {
        lightThemeActive = light;
        CrispImageComponent logo;
        logo.setSize (132, 24);
        logo.image = light ? juce::ImageFileFormat::loadFrom (SoniveraResources::makerLogoLight_png,
                                                              (size_t) SoniveraResources::makerLogoLight_pngSize)
                           : juce::ImageFileFormat::loadFrom (SoniveraResources::makerLogoDark_png,
                                                              (size_t) SoniveraResources::makerLogoDark_pngSize);
        Backdrop backdrop (logo);
        writePng (renderComponent (backdrop, 1.0f), folder, juce::String ("maker-logo-") + themeName (light));
        backdrop.removeChildComponent (&logo);
    }

    lightThemeActive = false;
}
