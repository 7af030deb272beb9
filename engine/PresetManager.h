#pragma once

#include "engine/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Remembers which preset the patch came from and writes factory presets into the parameters.
// Its operations run on the message thread or on the thread a host uses for program and state
// calls, never on the audio thread. The record of the current preset is kept under a small lock,
// never held while parameters are written, so any of those threads may read it while another
// changes it; two operations that change it should still not run at the same time. It never
// panics and never logs.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    // The record of the current preset, all read at one moment.
    struct CurrentPreset
    {
        int factoryPresetIndex = 0;
        juce::String presetName, category, description;
        juce::File userPresetFile;
        bool isFactoryPreset = true;
    };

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

    CurrentPreset getCurrentPreset() const;
    int getFactoryPresetIndex() const { return getCurrentPreset().factoryPresetIndex; }
    juce::String getPresetName() const { return getCurrentPreset().presetName; }
    juce::String getCategory() const { return getCurrentPreset().category; }
    juce::String getDescription() const { return getCurrentPreset().description; }
    juce::File getUserPresetFile() const { return getCurrentPreset().userPresetFile; }
    bool isFactoryPreset() const { return getCurrentPreset().isFactoryPreset; }

private:
    // Clamps the index into the bank and makes it current, with the record's texts when
    // `withTexts`; returns the record, or null for an empty bank.
    const FactoryPreset* makeFactoryPresetCurrent (int index, bool withTexts);
    void takeFactoryPresetTexts (const FactoryPreset& preset);
    void makeUserPresetCurrent (const juce::String& name, const juce::String& presetCategory,
                                const juce::String& presetDescription, const juce::File& file);

    juce::AudioProcessorValueTreeState& parameterTree;
    int factoryPresetIndex = 0;
    juce::String presetName { "Init Patch" };
    juce::String category { "Starter" };
    juce::String description { "A clean saw oscillator with a wide-open filter." };
    juce::File userPresetFile;
    bool factoryPreset = true;
    mutable juce::CriticalSection lock; // guards the six fields above

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
