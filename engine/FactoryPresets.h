#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One sound parameter's plain value, as presets store it.
struct PresetParameterValue
{
    juce::String id;
    float value = 0.0f;
};

// One record of the read-only factory bank; `values` holds all 33 sound parameters in canonical order.
struct FactoryPreset
{
    FactoryPreset (juce::String nameToUse, juce::String categoryToUse, juce::String descriptionToUse,
                   juce::StringArray tagsToUse, std::vector<PresetParameterValue> valuesToUse);

    juce::String name;
    juce::String category;
    juce::String description;
    juce::StringArray tags;
    std::vector<PresetParameterValue> values;
};

// The bank of 17 presets, built on first use and never changed.
const std::vector<FactoryPreset>& getFactoryPresets();

// The 33 sound parameters with their default values, in canonical order.
std::vector<PresetParameterValue> getDefaultPresetValues();

// The defaults with the overrides applied in order; unknown identifiers change nothing.
std::vector<PresetParameterValue> makeFactoryPresetValues (const std::vector<PresetParameterValue>& overrides);

// The distinct categories, sorted ignoring case.
juce::StringArray getFactoryPresetCategories();

// Bank indexes of the records in a category (exact match), in bank order; every index for "".
juce::Array<int> getFactoryPresetIndicesInCategory (const juce::String& category);
