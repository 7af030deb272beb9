#pragma once

#include "editor/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look and feel: a dark and a light theme, JUCE's colour ids for the standard widgets,
// and its own drawing of toggles, button bodies, combo boxes, horizontal and rotary sliders.
// Everything else is LookAndFeel_V4's. Message thread only.
class BasicLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BasicLookAndFeel();
    ~BasicLookAndFeel() override = default;

    // Switches the drawing and the colour ids; shows at the next repaint.
    void setTheme (bool light);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    bool isLightTheme() const noexcept { return lightTheme; }

private:
    bool lightTheme = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicLookAndFeel)
};
