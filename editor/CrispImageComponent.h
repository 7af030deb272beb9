#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shows a picture aspect-fitted and centred, never larger than its own pixels, from a copy
// downscaled to exactly the size drawn: a large picture shown small stays sharp and a repaint at
// the same size does no resampling. The tooltip text is only stored.
class CrispImageComponent : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    CrispImageComponent() = default;
    ~CrispImageComponent() override;

    void paint (juce::Graphics& g) override;

    // To show another picture, the owner assigns image, makes cached null and repaints.
    juce::Image image;
    juce::Image cached;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrispImageComponent)
};
