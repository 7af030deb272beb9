#pragma once

#include "engine/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Remembers which preset the patch came from and writes factory presets into the parameters.
// Message thread (or the host's state thread) only; it never panics and never logs.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    void applyFactoryPreset (int index);
    void selectFactoryPreset (int index);
    void applyPreviousFactoryPreset();
    void applyNextFactoryPreset();
    void applyParameterValues (const std::vector<PresetParameterValue>& values);

    // User preset files: "<name>.soniverapreset" in the user preset folder, shared by both deliverables.
    static juce::File getUserPresetFolder();
    static juce::Array<juce::File> getUserPresetFiles();
    juce::ValueTree createPresetTree (const juce::String& name, const juce::String& presetCategory,
                                      const juce::String& presetDescription) const;
    bool saveUserPreset (const juce::String& name, const juce::String& presetCategory,
                         const juce::String& presetDescription);
    bool saveCurrentAsUserPreset();
    bool loadUserPresetFile (const juce::File& file);
    bool loadUserPresetByIndex (int index);
    bool deleteCurrentUserPreset();
    static bool deletePresetFile (const juce::File& file);

    // The file a preset of this name is saved to; always a child of the preset folder.
    static juce::File getUserPresetFileForName (const juce::String& trimmedName);

    int getFactoryPresetIndex() const noexcept { return factoryPresetIndex; }
    juce::String getPresetName() const { return presetName; }
    juce::String getCategory() const { return category; }
    juce::String getDescription() const { return description; }
    juce::File getUserPresetFile() const { return userPresetFile; }
    bool isFactoryPreset() const noexcept { return factoryPreset; }

private:
    // Clamps the index into the bank, makes the record current and returns it; null for an empty bank.
    const FactoryPreset* makeFactoryPresetCurrent (int index);
    void takeFactoryPresetTexts (const FactoryPreset& preset);

    juce::AudioProcessorValueTreeState& parameterTree;
    int factoryPresetIndex = 0;
    juce::String presetName { "Init Patch" };
    juce::String category { "Starter" };
    juce::String description { "A clean saw oscillator with a wide-open filter." };
    juce::File userPresetFile;
    bool factoryPreset = true;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
