#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Pictures of the editor's parts for people to look at, written as PNG files. Each source file
// in this folder registers its writers with SONIVERA_SNAPSHOTS.

struct SnapshotWriter
{
    juce::String name;
    std::function<void (const juce::File& folder)> write;
};

std::vector<SnapshotWriter>& getSnapshotWriters();

struct SnapshotRegistration
{
    SnapshotRegistration (const char* name, void (*write) (const juce::File&));
};

// Paints the component (at its current size) into an image, scaled for a sharper picture.
juce::Image renderComponent (juce::Component& component, float scale = 2.0f);

// Writes the image as <folder>/<fileName>.png; throws std::runtime_error on failure.
void writePng (const juce::Image& image, const juce::File& folder, const juce::String& fileName);

#define SONIVERA_SNAPSHOTS(functionName)                                                         \
    static void functionName (const juce::File&);                                                \
    static const SnapshotRegistration functionName##Registration (#functionName, functionName); \
    static void functionName (const juce::File& folder)
