#pragma once

#include "engine/ParameterLayout.h"

#include <utility>
#include <vector>

// A few parameters in plain units, written over whatever patch is loaded.
using PatchSettings = std::vector<std::pair<juce::String, float>>;

inline void applyPatchSettings (juce::AudioProcessorValueTreeState& tree, const PatchSettings& settings)
{
    for (const auto& [id, value] : settings)
        setPlainParameterValue (tree, id, value);
}
