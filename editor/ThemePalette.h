#pragma once

#include <juce_graphics/juce_graphics.h>

// The look and feel's nine colours per theme. It colours JUCE's own widgets and is kept apart from
// the EditorPalette that the editor's hand-painted widgets use.
struct ThemePalette
{
    juce::Colour background;  // combo-box and text-button colour ids
    juce::Colour raised;      // top of button and combo gradients, start of the knob body
    juce::Colour sunken;      // bottom of those gradients, pressed top, end of the knob body
    juce::Colour text;
    juce::Colour dim;         // idle toggle knob, idle button outline
    juce::Colour accent;      // outlines, knob when on, value fills, combo arrow
    juce::Colour accent2;     // end of value gradients, bottom tint of a toggled button
    juce::Colour shadow;
    juce::Colour highlight;   // hovered toggle knob, slider rim, rotary ring
};

inline ThemePalette getThemePalette (bool light)
{
    if (light)
        return { juce::Colour (0xffeceff3), juce::Colour (0xfffbfcff), juce::Colour (0xffd4dae4),
                 juce::Colour (0xff3e4654), juce::Colour (0xff8a92a0), juce::Colour (0xff34b8ff),
                 juce::Colour (0xffb7ff5a), juce::Colour (0x33000000), juce::Colour (0xddffffff) };

    return { juce::Colour (0xff070a10), juce::Colour (0xff242d48), juce::Colour (0xff070a11),
             juce::Colour (0xfff2fbff), juce::Colour (0xff91a7c2), juce::Colour (0xff2fc7ff),
             juce::Colour (0xff7864ff), juce::Colour (0x88000000), juce::Colour (0x55ffffff) };
}
