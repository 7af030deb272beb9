#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header's top-left corner: the product wordmark, scaled to the upper part and left-aligned,
// with the subtitle below it. Without a wordmark picture it writes the product name as gradient
// text instead. The wordmark is kept downscaled to the size drawn, so a repaint at the same size
// does no resampling.
class BrandTitleComponent : public juce::Component
{
public:
    BrandTitleComponent() = default;
    ~BrandTitleComponent() override;

    // Draws the embedded wordmark, decoded once per process by the first brand title that paints.
    void paint (juce::Graphics& g) override;

    // Draws with the given wordmark; a null one gives the text fallback.
    void paintWithWordmark (juce::Graphics& g, const juce::Image& wordmark);

    // The wordmark at the size last drawn; null until one has been drawn.
    const juce::Image& getCachedWordmark() const noexcept { return cached; }

private:
    juce::Image cached;
    int cachedWidth = 0;
    int cachedHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandTitleComponent)
};
