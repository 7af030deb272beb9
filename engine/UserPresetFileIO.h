#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>
#include <optional>

// Reading and writing user preset files. Every read goes through the XML guard and refuses what a
// load refuses; every write goes to a temporary file first, so that a preset file is only ever
// replaced whole, or not at all.
class UserPresetFileIO
{
public:
    static const juce::String extension; // ".soniverapreset"

    // The longest preset name a preset file or a state may carry, as JUCE's writer writes it.
    static constexpr juce::int64 maxPresetNameBytes = 256 * 1024;

    // What changes whenever a file does: size, modification and change times, inode and device.
    using Version = std::array<juce::int64, 7>;
    static Version versionOf (const juce::File& file);

    // A regular file, or a link to one (a FIFO named like a preset would block a reader).
    static bool isRegularFile (const juce::File& file);

    struct ReadResult
    {
        juce::ValueTree preset; // invalid when the file is refused
        juce::String refusal;   // why, for the log
        bool absent = false;    // refused because there is no such file at all
        Version version {};     // of the file as it was read
    };

    // The whole preset document, as a load reads it.
    static ReadResult read (const juce::File& file);

    struct NameRead
    {
        std::optional<juce::String> presetName; // none when the file is refused
        juce::String refusal;                   // why, for the log
        bool absent = false;                    // refused because there is no such file at all
        bool unreadable = false;                // refused because it could not be opened or read
        Version version {};                     // of the file as it was read
    };

    // The preset name a load of this file would give, read only as far as the root element's
    // presetName attribute. Only a file whose bytes so far are all ASCII (as every file the synth
    // writes is) is left unread beyond that point: elsewhere the encoding of the whole file decides
    // how its name decodes.
    static NameRead readPresetName (const juce::File& file);

    // The name a load gives: the presetName attribute when there is one, else the file's name.
    static juce::String getPresetNameOf (const juce::ValueTree& preset, const juce::File& file);

    // A preset document written to a temporary file beside its target, waiting to be moved into
    // place. Destroying it without a move removes the temporary file.
    class PendingWrite
    {
    public:
        enum class Move
        {
            done,
            targetExists, // only when the target was to be kept
            failed
        };

        ~PendingWrite();

        // Puts the file in the target's place; with `mayReplace` false only where nothing of that
        // name exists, checked in the same step where the file system allows it.
        Move moveIntoPlace (bool mayReplace);

    private:
        friend class UserPresetFileIO;
        explicit PendingWrite (const juce::File& target);

        std::unique_ptr<juce::TemporaryFile> temporary;
    };

    // Writes every byte of the text beside the target, or nothing (null) when any byte failed.
    static std::unique_ptr<PendingWrite> prepareWrite (const juce::File& target, const juce::String& text);
};
