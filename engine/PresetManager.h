#pragma once

#include "engine/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Remembers which preset the patch came from and writes factory presets into the parameters.
// Its operations run on the message thread or on the thread a host uses for program and state
// calls, never on the audio thread. The record of the current preset is kept under a small lock,
// never held while parameters are written, so any of those threads may read it while another
// changes it; two operations that change it should still not run at the same time. It never
// panics; it logs only what it refuses (a preset file it will not load or write).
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

    // The file tried `number`-th for a new preset of this name: from 2 on, the first one's name
    // with " <number>" after it, kept whole even where the name's own end is lost (after a point,
    // or cut for length).
    static juce::File getNumberedUserPresetFile (const juce::String& trimmedName, int number);

    // Makes current the preset a saved state names: the factory preset at `index` (clamped into
    // the bank), or, when the saved name is another, the user preset of that name, with its file
    // where the folder holds one. No parameter is written.
    void restoreSavedPreset (int index, const std::optional<juce::String>& savedName);

    // The longest preset name a preset file or a state may carry, as JUCE's writer writes it (at
    // least 26,214 characters of any script): every state keeps room for it beside its parameters.
    static constexpr juce::int64 maxPresetNameBytes = 256 * 1024;

    CurrentPreset getCurrentPreset() const;
    int getFactoryPresetIndex() const { return getCurrentPreset().factoryPresetIndex; }
    juce::String getPresetName() const { return getCurrentPreset().presetName; }
    juce::String getCategory() const { return getCurrentPreset().category; }
    juce::String getDescription() const { return getCurrentPreset().description; }
    juce::File getUserPresetFile() const { return getCurrentPreset().userPresetFile; }
    bool isFactoryPreset() const { return getCurrentPreset().isFactoryPreset; }

private:
    struct PresetTexts
    {
        juce::String name, category, description;
    };

    enum class WriteOutcome
    {
        written,
        fileExists,
        failed
    };

    // Writes a preset file with the `written` texts and, once it is in place, makes it current
    // with the `record` texts, unless the record has changed since `recordSeen` (a state restored
    // meanwhile wins). Refuses (and logs) anything a load would refuse; with `mayReplace` false,
    // an existing file of that name is left alone.
    WriteOutcome writeUserPreset (const juce::File& file, const PresetTexts& written, const PresetTexts& record,
                                  bool mayReplace, std::optional<juce::uint64> recordSeen = {});

    // A preset file's document, or an invalid tree and the reason in `refusal`.
    static juce::ValueTree readUserPreset (const juce::File& file, juce::String& refusal);
    static juce::String getPresetNameOf (const juce::ValueTree& preset, const juce::File& file);
    static juce::File findUserPresetNamed (const juce::String& name, juce::String& presetCategory,
                                           juce::String& presetDescription);

    // Clamps the index into the bank and makes it current, with the record's texts when
    // `withTexts`; returns the record, or null for an empty bank.
    const FactoryPreset* makeFactoryPresetCurrent (int index, bool withTexts);
    void takeFactoryPresetTexts (const FactoryPreset& preset);
    void makeUserPresetCurrent (const juce::String& name, const juce::String& presetCategory,
                                const juce::String& presetDescription, const juce::File& file,
                                std::optional<juce::uint64> recordSeen = {});
    std::pair<CurrentPreset, juce::uint64> getCurrentPresetAndGeneration() const;

    juce::AudioProcessorValueTreeState& parameterTree;
    int factoryPresetIndex = 0;
    juce::String presetName { "Init Patch" };
    juce::String category { "Starter" };
    juce::String description { "A clean saw oscillator with a wide-open filter." };
    juce::File userPresetFile;
    bool factoryPreset = true;
    juce::uint64 recordGeneration = 0; // counts the changes of the six fields above
    mutable juce::CriticalSection lock; // guards the seven fields above

    static constexpr int maxNumberedNames = 10000;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
