#pragma once

#include "engine/FactoryPresets.h"
#include "engine/UserPresetFileIO.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Remembers which preset the patch came from and writes factory presets into the parameters.
// Its operations run on the message thread or on the thread a host uses for program and state
// calls, never on the audio thread. The record of the current preset is kept under a small lock,
// never held while parameters are written, so any of those threads may read it while another
// changes it, and each change leaves it whole. A save moves its file into place only while the
// record and the sound are still the ones it saved, and changes that overlap (a state restored on
// a host's thread during a load, say) leave a record without a file, so that no save writes a mix
// of two presets over either. It never panics; it logs only what it refuses (a preset file it will
// not load, write or delete) and a current file it keeps in place of saving over it.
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

    // Makes current the preset a saved state names, writing no parameter. The user preset of the
    // saved name, with the file the state recorded (a bare file name inside the folder) while that
    // file still holds a preset of that name; else the factory preset at `index` (clamped into the
    // bank) when there is no saved name or it is that preset's; else the user preset of that name
    // with the one file of the folder that holds it, unless the state recorded an empty file name;
    // or, with several, none, or a file that could not be read, the name alone.
    void restoreSavedPreset (int index, const std::optional<juce::String>& savedName,
                             const std::optional<juce::String>& recordedFileName = {});

    // The longest preset name a preset file or a state may carry, as JUCE's writer writes it (at
    // least 26,214 characters of any script): every state keeps room for it beside its parameters.
    static constexpr juce::int64 maxPresetNameBytes = UserPresetFileIO::maxPresetNameBytes;

    // The longest file name a state records, as JUCE's writer writes it: 255 bytes, each written as
    // at most six ("&quot;").
    static constexpr juce::int64 maxRecordedFileNameBytes = 255 * 6;

    // The name a state records for the current user preset's file: its bare name when it lies in
    // the user preset folder, else empty (a user preset without a file is recorded so).
    static juce::String getRecordedFileName (const CurrentPreset& record);

    // The record as the getters give it: while a factory preset is applied, the new index with the
    // texts of the preset before.
    CurrentPreset getCurrentPreset() const;

    // The record whole, as a state saves it and a save writes it. While the parameters are being
    // changed with it (a factory preset applied, a user preset loaded, a state restored), the
    // record that change makes current, without a file: the sound is neither one preset's nor the
    // other's yet, and a state taken then must not lead a later save to either's file.
    CurrentPreset getRecordToSave() const;

    // Brackets a change of the parameters together with the record, such as a state restore: no
    // save moves its file into place meanwhile, and where two such changes overlap (another thread,
    // or a listener of the parameter writes), the record each leaves keeps no file, since the sound
    // is then a mix of both.
    class RecordChange
    {
    public:
        explicit RecordChange (PresetManager& manager, const std::optional<CurrentPreset>& incoming = {});
        ~RecordChange();

    private:
        PresetManager& manager;
        const int exceptionsAtStart;
        juce::uint64 startedAs = 0;
        bool othersInProgress = false;

        JUCE_DECLARE_NON_COPYABLE (RecordChange)
    };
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
        fileTaken,     // the target exists, or is no longer the file that was read
        recordChanged, // a state restore or another preset change came first
        failed
    };

    // Writes a preset file with the `written` texts and makes it current with the `record` texts.
    // With `recordSeen`, only while the record is still the one of that generation, checked in the
    // same step as the move; with `mayReplace` false, an existing file of that name is left alone,
    // and with `replacing`, only the version of the file that was read is replaced. Refuses (and
    // logs) anything a load would refuse.
    WriteOutcome writeUserPreset (const juce::File& file, const PresetTexts& written, const PresetTexts& record,
                                  bool mayReplace, std::optional<juce::uint64> recordSeen = {},
                                  std::optional<UserPresetFileIO::Version> replacing = {});
    bool saveAsNewUserPreset (const CurrentPreset& current, juce::uint64 generation);

    void setRecord (const CurrentPreset& record);
    std::pair<CurrentPreset, juce::uint64> getRecordToSaveAndGeneration() const;

    juce::AudioProcessorValueTreeState& parameterTree;
    int factoryPresetIndex = 0;
    juce::String presetName { "Init Patch" };
    juce::String category { "Starter" };
    juce::String description { "A clean saw oscillator with a wide-open filter." };
    juce::File userPresetFile;
    bool factoryPreset = true;
    std::optional<CurrentPreset> incoming; // the record a change in progress makes current, if known
    int changesInProgress = 0;
    juce::uint64 changesStarted = 0;
    juce::uint64 recordGeneration = 0;     // counts the changes of the record
    mutable juce::CriticalSection lock;    // guards the fields above

    static constexpr int maxNumberedNames = 10000;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
