#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paints a component into a software image at scale 1, the way a test inspects pixels.
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
