/*
 * Checks the factory preset bank against a hand-written copy of seventeen records, each with a
 * name, a category, three tags, a description and parameter values. A record's values are the 33
 * sound-parameter defaults with that record's overrides put in their place. expectedBank keeps the
 * overrides as space-separated identifier=value text, which parseOverrides and expectedValues
 * expand into the full ordered list that expectSameValues compares entry by entry. Further cases
 * check the defaults against the processor's parameter layout, apply each record through the
 * preset manager, and confirm that the bank is built once. They also cover category listing and
 * lookup and how makeFactoryPresetValues treats unknown and repeated overrides.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// One published preset as the tests expect it, with its values held as text over the defaults.
struct ExpectedRecord
{
    const char* name;
    const char* category;
    juce::StringArray tags;
    const char* description;
    // An empty string overrides nothing, so that record keeps every default, as record 0 does.
    const char* overrides; // "identifier=value" pairs over the defaults
};

const std::vector<ExpectedRecord>& expectedBank()
{
    // A function-local static, built on the first call and shared by every later call. Position
    // matters: entry i is compared with bank record i, and other cases name records by index, such
    // as 5, 9, 14 and 16.
    static const std::vector<ExpectedRecord> records {
        { "Init Patch", "Starter", { "lesson", "saw", "plain" },
          "A clean saw wave with the filter open, perfect for seeing the raw shape.", "" },
        { "Oscilloscope Saw Lesson", "Starter", { "lesson", "saw", "visual" },
          "One bright saw oscillator so the main display teaches the classic ramp shape immediately.",
          "osc1.wave=2 osc1.level=0.85 filter.cutoff=12000 amp.release=0.12 master.volume=0.68" },
        { "Warm Square Classroom", "Starter", { "lesson", "square", "warm" },
          "A square wave with a gentler filter so beginners can hear and see the hollow pulse.",
          "osc1.wave=3 filter.cutoff=3400 filter.resonance=0.18 amp.decay=0.22 amp.sustain=0.74 master.volume=0.64" },
        { "Neon Glass Pluck", "Pluck", { "pluck", "bright", "filter-envelope" },
          "Fast envelopes and a bright filter snap for an exciting first pluck sound.",
          "osc1.wave=3 osc1.level=0.72 osc2.on=1 osc2.wave=1 osc2.level=0.28 osc2.fine=5 filter.cutoff=1050 "
          "filter.resonance=0.48 filter.envAmount=0.86 amp.attack=0.002 amp.decay=0.17 amp.sustain=0 "
          "amp.release=0.09 fenv.attack=0.002 fenv.decay=0.23 fenv.sustain=0 fenv.release=0.08 master.volume=0.68" },
        { "Velvet Beginner Pad", "Pad", { "pad", "soft", "detuned" },
          "Soft dual oscillators with slow envelopes for learning why attack and release matter.",
          "osc1.wave=1 osc1.level=0.48 osc2.on=1 osc2.wave=0 osc2.level=0.34 osc2.fine=-7 filter.cutoff=2400 "
          "filter.resonance=0.16 filter.envAmount=0.24 amp.attack=1.25 amp.decay=1.4 amp.sustain=0.78 "
          "amp.release=2.2 fenv.attack=0.85 fenv.decay=1.7 fenv.sustain=0.36 fenv.release=2.1 lfo.wave=0 "
          "lfo.rate=0.22 lfo.amount=0.08 lfo.destination=1 master.volume=0.7" },
        { "Gravity Bass", "Bass", { "bass", "mono", "punch" },
          "A focused mono bass with a square core and a quick resonant filter bite.",
          "osc1.wave=3 osc1.octave=-1 osc1.level=0.82 osc2.on=1 osc2.wave=2 osc2.octave=-1 osc2.level=0.32 "
          "filter.cutoff=720 filter.resonance=0.34 filter.envAmount=0.58 amp.attack=0.004 amp.decay=0.24 "
          "amp.sustain=0.52 amp.release=0.08 fenv.decay=0.31 voice.mode=1 master.volume=0.66" },
        { "Moonlit Mono Lead", "Lead", { "lead", "mono", "mod-wheel" },
          "Detuned saws, mono mode, and mod-wheel vibrato for a playable lead lesson.",
          "osc1.wave=2 osc1.level=0.62 osc2.on=1 osc2.wave=2 osc2.level=0.44 osc2.fine=8 filter.cutoff=4300 "
          "filter.resonance=0.26 lfo.wave=0 lfo.rate=5.8 lfo.amount=0.16 lfo.destination=0 amp.attack=0.008 "
          "amp.release=0.15 voice.mode=1 master.volume=0.62" },
        { "Waterline Arp", "Motion", { "sync", "arp", "filter-lfo" },
          "A tempo-synced filter ripple that locks to the host and turns simple notes into movement.",
          "osc1.wave=3 osc1.level=0.56 osc2.on=1 osc2.wave=1 osc2.level=0.28 osc2.fine=4 filter.cutoff=1800 "
          "filter.resonance=0.34 filter.envAmount=0.32 amp.attack=0.004 amp.decay=0.18 amp.sustain=0.28 "
          "amp.release=0.12 lfo.wave=1 lfo.sync=1 lfo.division=4 lfo.amount=0.42 lfo.destination=1 "
          "master.volume=0.64" },
        { "Filter Classroom Sweep", "Starter", { "lesson", "filter", "sweep" },
          "Noise plus saw into a resonant low-pass sweep, designed to show cutoff movement clearly.",
          "osc1.wave=2 osc1.level=0.46 noise.level=0.22 filter.cutoff=600 filter.resonance=0.62 "
          "filter.envAmount=0.92 amp.attack=0.02 amp.decay=0.78 amp.sustain=0 amp.release=0.28 fenv.attack=0.01 "
          "fenv.decay=1.05 fenv.sustain=0 fenv.release=0.28 master.volume=0.56" },
        { "Noise Riser Lab", "FX", { "fx", "noise", "riser" },
          "A white-noise riser patch for learning how noise and resonance create synth effects.",
          "osc1.on=0 osc1.level=0 noise.level=0.78 filter.cutoff=780 filter.resonance=0.72 filter.envAmount=0.95 "
          "amp.attack=0.08 amp.decay=1.1 amp.sustain=0 amp.release=0.4 fenv.attack=0.02 fenv.decay=1.35 "
          "fenv.sustain=0 fenv.release=0.35 master.volume=0.52" },
        { "Aftertouch Bloom", "Lead", { "lead", "aftertouch", "expressive" },
          "A smooth lead that opens brighter when the keyboard sends pressure.",
          "osc1.wave=1 osc1.level=0.66 osc2.on=1 osc2.wave=2 osc2.level=0.24 osc2.fine=-5 filter.cutoff=2200 "
          "filter.resonance=0.22 filter.envAmount=0.22 amp.attack=0.04 amp.decay=0.34 amp.sustain=0.72 "
          "amp.release=0.32 voice.mode=1 master.volume=0.64" },
        { "Two-Osc Detune Choir", "Pad", { "pad", "detune", "beating" },
          "A wide beginner-friendly detune patch that makes oscillator beating visible in the waveform.",
          "osc1.wave=2 osc1.level=0.46 osc2.on=1 osc2.wave=2 osc2.level=0.46 osc2.fine=12 filter.cutoff=3000 "
          "filter.resonance=0.14 amp.attack=0.72 amp.decay=1.2 amp.sustain=0.82 amp.release=1.6 lfo.wave=0 "
          "lfo.rate=0.35 lfo.amount=0.06 lfo.destination=1 master.volume=0.68" },
        { "Subtle Triangle Keys", "Keys", { "keys", "triangle", "soft" },
          "A gentle triangle/sine key patch for hearing how simple waves can still feel musical.",
          "osc1.wave=1 osc1.level=0.72 osc2.on=1 osc2.wave=0 osc2.level=0.18 osc2.octave=1 filter.cutoff=5200 "
          "filter.resonance=0.1 amp.attack=0.012 amp.decay=0.42 amp.sustain=0.54 amp.release=0.38 "
          "master.volume=0.7" },
        { "Chiptune Gate", "Motion", { "sync", "square", "amplitude" },
          "A square-wave amplitude LFO locked to sixteenth notes for instant rhythmic synthesis.",
          "osc1.wave=3 osc1.level=0.72 osc2.on=1 osc2.wave=3 osc2.octave=1 osc2.level=0.22 filter.cutoff=7200 "
          "filter.resonance=0.18 amp.attack=0.002 amp.decay=0.18 amp.sustain=0.7 amp.release=0.08 lfo.wave=2 "
          "lfo.sync=1 lfo.division=4 lfo.amount=0.62 lfo.destination=2 master.volume=0.58" },
        { "Dark Sync Bass", "Bass", { "bass", "sync", "filter-lfo" },
          "A host-synced filter pulse bass with a darker two-oscillator body.",
          "osc1.wave=3 osc1.octave=-1 osc1.level=0.74 osc2.on=1 osc2.wave=2 osc2.octave=-1 osc2.level=0.38 "
          "osc2.fine=-4 filter.cutoff=520 filter.resonance=0.46 filter.envAmount=0.42 amp.attack=0.003 "
          "amp.decay=0.26 amp.sustain=0.56 amp.release=0.08 lfo.wave=1 lfo.sync=1 lfo.division=3 lfo.amount=0.28 "
          "lfo.destination=1 voice.mode=1 master.volume=0.62" },
        { "Prism Bell", "Keys", { "bell", "octave", "glass" },
          "A glassy octave patch with no noise, built to show how sine and triangle layers combine.",
          "osc1.wave=0 osc1.level=0.56 osc2.on=1 osc2.wave=1 osc2.octave=1 osc2.level=0.34 osc2.fine=3 "
          "filter.cutoff=9500 filter.resonance=0.12 amp.attack=0.004 amp.decay=1.35 amp.sustain=0 "
          "amp.release=1.1 master.volume=0.7" },
        { "Airwave Drone", "Pad", { "pad", "drone", "lfo" },
          "Slow, airy motion for exploring LFO-to-filter modulation without needing to play fast notes.",
          "osc1.wave=1 osc1.octave=-1 osc1.level=0.46 osc2.on=1 osc2.wave=2 osc2.level=0.32 osc2.fine=-9 "
          "noise.level=0.08 filter.cutoff=1500 filter.resonance=0.2 amp.attack=2.2 amp.decay=2 amp.sustain=0.84 "
          "amp.release=3 lfo.wave=0 lfo.rate=0.12 lfo.amount=0.2 lfo.destination=1 master.volume=0.66" },
    };
    return records;
}

// The defaults of the sound parameters, in canonical order, as the layout table gives them.
const std::vector<std::pair<const char*, float>>& expectedDefaults()
{
    // This order must match getSoundParameterIds. expectedValues emits values in this order, so it
    // also sets the order every record is compared in.
    static const std::vector<std::pair<const char*, float>> defaults {
        { "osc1.wave", 2 },         { "osc1.octave", 0 },     { "osc1.semitone", 0 },    { "osc1.fine", 0 },
        { "osc1.level", 0.8f },     { "osc1.on", 1 },         { "osc2.wave", 2 },        { "osc2.octave", 0 },
        { "osc2.semitone", 0 },     { "osc2.fine", 0 },       { "osc2.level", 0 },       { "osc2.on", 0 },
        { "noise.level", 0 },       { "filter.type", 0 },     { "filter.cutoff", 9000 }, { "filter.resonance", 0.2f },
        { "filter.envAmount", 0 },  { "amp.attack", 0.01f },  { "amp.decay", 0.35f },    { "amp.sustain", 0.8f },
        { "amp.release", 0.18f },   { "fenv.attack", 0.01f }, { "fenv.decay", 0.35f },   { "fenv.sustain", 0 },
        { "fenv.release", 0.18f },  { "lfo.wave", 0 },        { "lfo.rate", 5 },         { "lfo.sync", 0 },
        { "lfo.division", 2 },      { "lfo.amount", 0 },      { "lfo.destination", 0 },  { "voice.mode", 0 },
        { "master.volume", 0.75f },
    };
    return defaults;
}

// Splits on spaces with no quote characters. The text before the first "=" is the key and the rest
// is parsed as a float, so "osc2.fine=-7" gives key osc2.fine and value -7. An empty text gives an
// empty map, and a repeated key keeps its later value.
std::map<juce::String, float> parseOverrides (const char* text)
{
    std::map<juce::String, float> overrides;

    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
        overrides[token.upToFirstOccurrenceOf ("=", false, false)] =
            token.fromFirstOccurrenceOf ("=", false, false).getFloatValue();

    return overrides;
}

// The full list a record must hold: the defaults with its overrides in place.
std::vector<PresetParameterValue> expectedValues (const ExpectedRecord& record)
{
    const auto overrides = parseOverrides (record.overrides);
    std::vector<PresetParameterValue> values;

    // Walks the defaults, not the overrides, so the result always has exactly the 33 default ids
    // in canonical order; an override key that is not among the defaults never appears in it.
    for (const auto& [id, value] : expectedDefaults())
    {
        const auto found = overrides.find (id);
        // An override replaces only the value; the id always comes from the default table.
        values.push_back ({ id, found != overrides.end() ? found->second : value });
    }

    return values;
}

void expectSameValues (const std::vector<PresetParameterValue>& actual, const std::vector<PresetParameterValue>& expected)
{
    // On a length mismatch the ASSERT returns from this helper, so the loop never indexes past
    // either list.
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].id, expected[i].id) << "entry " << i;
        // EXPECT_FLOAT_EQ allows a few units in the last place, so a value like 0.85 parsed from
        // text equals the bank's float literal.
        EXPECT_FLOAT_EQ (actual[i].value, expected[i].value) << actual[i].id;
    }
}

TEST (FactoryPresets, BankHoldsTheSeventeenRecordsAsPublished)
{
    const auto& bank = getFactoryPresets();
    const auto& expected = expectedBank();
    // Equal counts are required before the per-record loop indexes both lists with the same i.
    ASSERT_EQ (bank.size(), expected.size());

    for (size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE ("record " + std::to_string (i));
        EXPECT_EQ (bank[i].name, expected[i].name);
        EXPECT_EQ (bank[i].category, expected[i].category);
        // StringArray equality compares element by element, so tag order is part of each published
        // record.
        EXPECT_EQ (bank[i].tags, expected[i].tags);
        EXPECT_EQ (bank[i].description, expected[i].description);
        // Compares the whole 33-entry list, so defaults a record does not override are checked
        // too.
        expectSameValues (bank[i].values, expectedValues (expected[i]));
    }
}

TEST (FactoryPresets, EveryRecordListsThe33SoundParametersInCanonicalOrder)
{
    const auto& ids = getSoundParameterIds();

    for (const auto& preset : getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // 33 is the number of entries in the default table.
        ASSERT_EQ (preset.values.size(), 33u);

        // Position i must hold the i-th id of the layout, not just the same set of ids.
        for (size_t i = 0; i < preset.values.size(); ++i)
            EXPECT_EQ (preset.values[i].id, ids[(int) i]);

        EXPECT_EQ (preset.tags.size(), 3);

        // Every tag must already be lower case, so tags compare without case folding.
        for (const auto& tag : preset.tags)
            EXPECT_EQ (tag, tag.toLowerCase());
    }
}

TEST (FactoryPresets, SpotChecks)
{
    const auto& bank = getFactoryPresets();
    // Linear search by id; a missing id records a failure and returns -1, which no spot check
    // expects.
    auto valueOf = [&] (size_t record, const char* id)
    {
        for (const auto& value : bank[record].values)
            if (value.id == id)
                return value.value;

        ADD_FAILURE() << id << " missing from record " << record;
        return -1.0f;
    };

    // Record 9 (Noise Riser Lab) turns oscillator 1 off and raises the noise, while osc2.on keeps
    // its default of 0.
    EXPECT_EQ (valueOf (9, "osc1.on"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (9, "noise.level"), 0.78f);
    EXPECT_EQ (valueOf (9, "osc2.on"), 0.0f);
    // Record 5 (Gravity Bass) sets mono voice mode.
    EXPECT_EQ (valueOf (5, "voice.mode"), 1.0f);
    EXPECT_EQ (valueOf (5, "fenv.attack"), 0.01f); // not overridden: keeps the default
    // Record 14 (Dark Sync Bass) and record 16 (Airwave Drone) take whole-number overrides,
    // checked exactly.
    EXPECT_EQ (valueOf (14, "lfo.division"), 3.0f);
    EXPECT_EQ (valueOf (16, "amp.release"), 3.0f);
}

TEST (FactoryPresets, DefaultValuesMatchTheLayoutAndRecordZero)
{
    // Taken by value and checked three ways: against the published table, against record 0 and
    // against the processor's parameters.
    const auto defaults = getDefaultPresetValues();
    const auto& ids = getSoundParameterIds();
    ASSERT_EQ (defaults.size(), 33u);

    std::vector<PresetParameterValue> published;

    for (const auto& [id, value] : expectedDefaults())
        published.push_back ({ id, value });

    expectSameValues (defaults, published);
    // Record 0 has no overrides, so its values must equal the defaults exactly.
    expectSameValues (getFactoryPresets()[0].values, defaults);

    // A freshly built processor exposes every layout parameter through its parameter tree.
    CaldrinAudioProcessor processor;

    for (size_t i = 0; i < defaults.size(); ++i)
    {
        EXPECT_EQ (defaults[i].id, ids[(int) i]);
        auto* parameter = processor.parameters.getParameter (defaults[i].id);
        ASSERT_NE (parameter, nullptr);
        // The default is stored normalised, and convertFrom0to1 maps it back to the plain range.
        // The tolerance grows with the range length: a range 10 long allows 1.1e-5.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), defaults[i].value,
                     1.0e-6f * parameter->getNormalisableRange().getRange().getLength() + 1.0e-6f)
            << defaults[i].id;
    }
}

TEST (FactoryPresets, ApplyingARecordSetsEveryParameterToItsValue)
{
    CaldrinAudioProcessor processor;
    const auto& bank = getFactoryPresets();

    for (size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (bank[i].name);
        // Records are applied one after another on the same processor. Every one of the 33 values
        // is checked each time, so a parameter left over from the previous record would fail.
        processor.presetManager.applyFactoryPreset ((int) i);

        for (const auto& value : bank[i].values)
        {
            auto* parameter = processor.parameters.getParameter (value.id);
            ASSERT_NE (parameter, nullptr);
            const float tolerance = 1.0e-6f * parameter->getNormalisableRange().getRange().getLength() + 1.0e-6f;
            // Reads each parameter back from the tree and compares it with the record's plain
            // value, using the same range-scaled tolerance as above.
            EXPECT_NEAR (getPlainParameterValue (processor.parameters, value.id), value.value, tolerance) << value.id;
        }
    }
}

TEST (FactoryPresets, BankIsBuiltOnce)
{
    // The same address for the container and for its element storage on every call shows that the
    // bank is held once, not rebuilt per call.
    const auto* first = &getFactoryPresets();
    const auto* firstRecord = getFactoryPresets().data();

    EXPECT_EQ (&getFactoryPresets(), first);
    EXPECT_EQ (getFactoryPresets().data(), firstRecord);
}

TEST (FactoryPresets, CategoriesAreDistinctAndSorted)
{
    // The eight categories used by the bank, each once, in alphabetical order.
    EXPECT_EQ (getFactoryPresetCategories(),
               juce::StringArray ("Bass", "FX", "Keys", "Lead", "Motion", "Pad", "Pluck", "Starter"));
}

TEST (FactoryPresets, IndicesInCategory)
{
    // Indices are in bank order. An empty category selects every record. Matching is exact, so a
    // different case, a trailing space or an unknown name selects nothing.
    const std::vector<std::pair<const char*, std::vector<int>>> cases {
        { "Starter", { 0, 1, 2, 8 } },
        { "Pluck", { 3 } },
        { "Pad", { 4, 11, 16 } },
        { "Bass", { 5, 14 } },
        { "Lead", { 6, 10 } },
        { "Motion", { 7, 13 } },
        { "FX", { 9 } },
        { "Keys", { 12, 15 } },
        { "", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "pad", {} },
        { "Pad ", {} },
        { "Drums", {} },
    };

    for (const auto& [category, expected] : cases)
    {
        SCOPED_TRACE (std::string ("\"") + category + "\"");
        const auto indices = getFactoryPresetIndicesInCategory (category);
        // The returned indices are copied into a vector<int> so they compare directly with the
        // expected list.
        EXPECT_EQ (std::vector<int> (indices.begin(), indices.end()), expected);
    }
}

TEST (FactoryPresets, OverridesApplyInOrderAndUnknownOnesAreIgnored)
{
    const auto defaults = getDefaultPresetValues();

    // Ids outside the sound parameters leave every default in place, whether unknown, a non-sound
    // id or a wrongly cased one.
    expectSameValues (makeFactoryPresetValues ({ { "no.such.parameter", 5.0f }, { "ui.size", 120.0f },
                                                 { "Filter.Cutoff", 100.0f } }),
                      defaults);
    // No overrides gives the defaults unchanged.
    expectSameValues (makeFactoryPresetValues ({}), defaults);

    // Indices 4 and 14 are osc1.level and filter.cutoff in the canonical order.
    auto expected = defaults;
    expected[4].value = 0.3f;  // osc1.level, the later of two overrides
    expected[14].value = 500.0f; // filter.cutoff
    // When an id repeats, overrides apply in order, so 0.3 replaces the earlier 0.1.
    expectSameValues (makeFactoryPresetValues ({ { "osc1.level", 0.1f }, { "filter.cutoff", 500.0f },
                                                 { "osc1.level", 0.3f } }),
                      expected);
}
} // namespace
