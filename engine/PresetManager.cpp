#include "engine/PresetManager.h"

#include "engine/ParameterLayout.h"

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree) : parameterTree (tree) {}

const FactoryPreset* PresetManager::makeFactoryPresetCurrent (int index)
{
    const auto& bank = getFactoryPresets();

    if (bank.empty())
        return nullptr;

    factoryPresetIndex = juce::jlimit (0, (int) bank.size() - 1, index);
    return &bank[(size_t) factoryPresetIndex];
}

void PresetManager::takeFactoryPresetTexts (const FactoryPreset& preset)
{
    presetName = preset.name;
    category = preset.category;
    description = preset.description;
    userPresetFile = juce::File();
    factoryPreset = true;
}

void PresetManager::applyFactoryPreset (int index)
{
    // The index is current before the writes, the texts only after them.
    if (const auto* preset = makeFactoryPresetCurrent (index))
    {
        applyParameterValues (preset->values);
        takeFactoryPresetTexts (*preset);
    }
}

void PresetManager::selectFactoryPreset (int index)
{
    if (const auto* preset = makeFactoryPresetCurrent (index))
        takeFactoryPresetTexts (*preset);
}

void PresetManager::applyPreviousFactoryPreset()
{
    const int size = (int) getFactoryPresets().size();

    if (size == 0)
        return;

    applyFactoryPreset ((factoryPresetIndex <= 0 ? size : factoryPresetIndex) - 1);
}

void PresetManager::applyNextFactoryPreset()
{
    const int size = (int) getFactoryPresets().size();

    if (size == 0)
        return;

    applyFactoryPreset ((factoryPresetIndex + 1) % size);
}

void PresetManager::applyParameterValues (const std::vector<PresetParameterValue>& values)
{
    for (const auto& value : values)
        setPlainParameterValue (parameterTree, value.id, value.value);
}
