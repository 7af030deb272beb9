/*
 * Defines the built-in preset bank as a table of names, categories, tags, descriptions and
 * parameter overrides, then expands each row into a full parameter list. makeFactoryPresetValues
 * starts from getDefaultPresetValues and replaces the value of each id an override names, so a row
 * lists only what differs from the defaults. getFactoryPresets builds the bank on its first call
 * and returns the same vector afterwards. The category helpers read that vector and refer to
 * presets by index in it, so the row order of the table is the index order callers see.
 */
#include "engine/FactoryPresets.h"

namespace
{
// One table row before expansion. The character pointers point at literals in the table, and
// overrides lists only the parameters this preset changes.
struct PresetDefinition
{
    // Converted to juce::String only when buildBank constructs the FactoryPreset.
    const char* name;
    const char* category;
    juce::StringArray tags;
    const char* description;
    // An empty list leaves the preset identical to the defaults.
    std::vector<PresetParameterValue> overrides;
};

// Choice and switch values are indexes: wave 0 Sine, 1 Triangle, 2 Saw, 3 Square; LFO wave 0 Sine,
// 1 Triangle, 2 Square; LFO destination 0 Pitch, 1 Filter, 2 Amplitude; division 3 1/8, 4 1/16.
std::vector<PresetDefinition> makePresetDefinitions()
{
    // Each row gives name, category, tags, description and then overrides. An override whose id is
    // missing from getDefaultPresetValues has no effect, because overrides only replace existing
    // entries and never add new ones. Init Patch has no overrides, so it equals the defaults
    // exactly, including osc1.wave 2 (Saw) and filter.cutoff 9000. Noise Riser Lab sets both
    // osc1.on and osc1.level to 0, leaving noise.level 0.78 as its only source. Moving rows
    // changes the indices that getFactoryPresetIndicesInCategory returns.
    return {
        { "Init Patch", "Starter", { "lesson", "saw", "plain" },
          "A clean saw wave with the filter open, perfect for seeing the raw shape.",
          {} },
        { "Oscilloscope Saw Lesson", "Starter", { "lesson", "saw", "visual" },
          "One bright saw oscillator so the main display teaches the classic ramp shape immediately.",
          { { "osc1.wave", 2 }, { "osc1.level", 0.85f }, { "filter.cutoff", 12000 }, { "amp.release", 0.12f },
            { "master.volume", 0.68f } } },
        { "Warm Square Classroom", "Starter", { "lesson", "square", "warm" },
          "A square wave with a gentler filter so beginners can hear and see the hollow pulse.",
          { { "osc1.wave", 3 }, { "filter.cutoff", 3400 }, { "filter.resonance", 0.18f }, { "amp.decay", 0.22f },
            { "amp.sustain", 0.74f }, { "master.volume", 0.64f } } },
        { "Neon Glass Pluck", "Pluck", { "pluck", "bright", "filter-envelope" },
          "Fast envelopes and a bright filter snap for an exciting first pluck sound.",
          { { "osc1.wave", 3 }, { "osc1.level", 0.72f }, { "osc2.on", 1 }, { "osc2.wave", 1 }, { "osc2.level", 0.28f },
            { "osc2.fine", 5 }, { "filter.cutoff", 1050 }, { "filter.resonance", 0.48f }, { "filter.envAmount", 0.86f },
            { "amp.attack", 0.002f }, { "amp.decay", 0.17f }, { "amp.sustain", 0 }, { "amp.release", 0.09f },
            { "fenv.attack", 0.002f }, { "fenv.decay", 0.23f }, { "fenv.sustain", 0 }, { "fenv.release", 0.08f },
            { "master.volume", 0.68f } } },
        { "Velvet Beginner Pad", "Pad", { "pad", "soft", "detuned" },
          "Soft dual oscillators with slow envelopes for learning why attack and release matter.",
          { { "osc1.wave", 1 }, { "osc1.level", 0.48f }, { "osc2.on", 1 }, { "osc2.wave", 0 }, { "osc2.level", 0.34f },
            { "osc2.fine", -7 }, { "filter.cutoff", 2400 }, { "filter.resonance", 0.16f }, { "filter.envAmount", 0.24f },
            { "amp.attack", 1.25f }, { "amp.decay", 1.4f }, { "amp.sustain", 0.78f }, { "amp.release", 2.2f },
            { "fenv.attack", 0.85f }, { "fenv.decay", 1.7f }, { "fenv.sustain", 0.36f }, { "fenv.release", 2.1f },
            { "lfo.wave", 0 }, { "lfo.rate", 0.22f }, { "lfo.amount", 0.08f }, { "lfo.destination", 1 },
            { "master.volume", 0.7f } } },
        { "Gravity Bass", "Bass", { "bass", "mono", "punch" },
          "A focused mono bass with a square core and a quick resonant filter bite.",
          { { "osc1.wave", 3 }, { "osc1.octave", -1 }, { "osc1.level", 0.82f }, { "osc2.on", 1 }, { "osc2.wave", 2 },
            { "osc2.octave", -1 }, { "osc2.level", 0.32f }, { "filter.cutoff", 720 }, { "filter.resonance", 0.34f },
            { "filter.envAmount", 0.58f }, { "amp.attack", 0.004f }, { "amp.decay", 0.24f }, { "amp.sustain", 0.52f },
            { "amp.release", 0.08f }, { "fenv.decay", 0.31f }, { "voice.mode", 1 }, { "master.volume", 0.66f } } },
        { "Moonlit Mono Lead", "Lead", { "lead", "mono", "mod-wheel" },
          "Detuned saws, mono mode, and mod-wheel vibrato for a playable lead lesson.",
          { { "osc1.wave", 2 }, { "osc1.level", 0.62f }, { "osc2.on", 1 }, { "osc2.wave", 2 }, { "osc2.level", 0.44f },
            { "osc2.fine", 8 }, { "filter.cutoff", 4300 }, { "filter.resonance", 0.26f }, { "lfo.wave", 0 },
            { "lfo.rate", 5.8f }, { "lfo.amount", 0.16f }, { "lfo.destination", 0 }, { "amp.attack", 0.008f },
            { "amp.release", 0.15f }, { "voice.mode", 1 }, { "master.volume", 0.62f } } },
        { "Waterline Arp", "Motion", { "sync", "arp", "filter-lfo" },
          "A tempo-synced filter ripple that locks to the host and turns simple notes into movement.",
          { { "osc1.wave", 3 }, { "osc1.level", 0.56f }, { "osc2.on", 1 }, { "osc2.wave", 1 }, { "osc2.level", 0.28f },
            { "osc2.fine", 4 }, { "filter.cutoff", 1800 }, { "filter.resonance", 0.34f }, { "filter.envAmount", 0.32f },
            { "amp.attack", 0.004f }, { "amp.decay", 0.18f }, { "amp.sustain", 0.28f }, { "amp.release", 0.12f },
            { "lfo.wave", 1 }, { "lfo.sync", 1 }, { "lfo.division", 4 }, { "lfo.amount", 0.42f },
            { "lfo.destination", 1 }, { "master.volume", 0.64f } } },
        { "Filter Classroom Sweep", "Starter", { "lesson", "filter", "sweep" },
          "Noise plus saw into a resonant low-pass sweep, designed to show cutoff movement clearly.",
          { { "osc1.wave", 2 }, { "osc1.level", 0.46f }, { "noise.level", 0.22f }, { "filter.cutoff", 600 },
            { "filter.resonance", 0.62f }, { "filter.envAmount", 0.92f }, { "amp.attack", 0.02f },
            { "amp.decay", 0.78f }, { "amp.sustain", 0 }, { "amp.release", 0.28f }, { "fenv.attack", 0.01f },
            { "fenv.decay", 1.05f }, { "fenv.sustain", 0 }, { "fenv.release", 0.28f }, { "master.volume", 0.56f } } },
        { "Noise Riser Lab", "FX", { "fx", "noise", "riser" },
          "A white-noise riser patch for learning how noise and resonance create synth effects.",
          { { "osc1.on", 0 }, { "osc1.level", 0 }, { "noise.level", 0.78f }, { "filter.cutoff", 780 },
            { "filter.resonance", 0.72f }, { "filter.envAmount", 0.95f }, { "amp.attack", 0.08f }, { "amp.decay", 1.1f },
            { "amp.sustain", 0 }, { "amp.release", 0.4f }, { "fenv.attack", 0.02f }, { "fenv.decay", 1.35f },
            { "fenv.sustain", 0 }, { "fenv.release", 0.35f }, { "master.volume", 0.52f } } },
        { "Aftertouch Bloom", "Lead", { "lead", "aftertouch", "expressive" },
          "A smooth lead that opens brighter when the keyboard sends pressure.",
          { { "osc1.wave", 1 }, { "osc1.level", 0.66f }, { "osc2.on", 1 }, { "osc2.wave", 2 }, { "osc2.level", 0.24f },
            { "osc2.fine", -5 }, { "filter.cutoff", 2200 }, { "filter.resonance", 0.22f }, { "filter.envAmount", 0.22f },
            { "amp.attack", 0.04f }, { "amp.decay", 0.34f }, { "amp.sustain", 0.72f }, { "amp.release", 0.32f },
            { "voice.mode", 1 }, { "master.volume", 0.64f } } },
        { "Two-Osc Detune Choir", "Pad", { "pad", "detune", "beating" },
          "A wide beginner-friendly detune patch that makes oscillator beating visible in the waveform.",
          { { "osc1.wave", 2 }, { "osc1.level", 0.46f }, { "osc2.on", 1 }, { "osc2.wave", 2 }, { "osc2.level", 0.46f },
            { "osc2.fine", 12 }, { "filter.cutoff", 3000 }, { "filter.resonance", 0.14f }, { "amp.attack", 0.72f },
            { "amp.decay", 1.2f }, { "amp.sustain", 0.82f }, { "amp.release", 1.6f }, { "lfo.wave", 0 },
            { "lfo.rate", 0.35f }, { "lfo.amount", 0.06f }, { "lfo.destination", 1 }, { "master.volume", 0.68f } } },
        { "Subtle Triangle Keys", "Keys", { "keys", "triangle", "soft" },
          "A gentle triangle/sine key patch for hearing how simple waves can still feel musical.",
          { { "osc1.wave", 1 }, { "osc1.level", 0.72f }, { "osc2.on", 1 }, { "osc2.wave", 0 }, { "osc2.level", 0.18f },
            { "osc2.octave", 1 }, { "filter.cutoff", 5200 }, { "filter.resonance", 0.1f }, { "amp.attack", 0.012f },
            { "amp.decay", 0.42f }, { "amp.sustain", 0.54f }, { "amp.release", 0.38f }, { "master.volume", 0.7f } } },
        { "Chiptune Gate", "Motion", { "sync", "square", "amplitude" },
          "A square-wave amplitude LFO locked to sixteenth notes for instant rhythmic synthesis.",
          { { "osc1.wave", 3 }, { "osc1.level", 0.72f }, { "osc2.on", 1 }, { "osc2.wave", 3 }, { "osc2.octave", 1 },
            { "osc2.level", 0.22f }, { "filter.cutoff", 7200 }, { "filter.resonance", 0.18f }, { "amp.attack", 0.002f },
            { "amp.decay", 0.18f }, { "amp.sustain", 0.7f }, { "amp.release", 0.08f }, { "lfo.wave", 2 },
            { "lfo.sync", 1 }, { "lfo.division", 4 }, { "lfo.amount", 0.62f }, { "lfo.destination", 2 },
            { "master.volume", 0.58f } } },
        { "Dark Sync Bass", "Bass", { "bass", "sync", "filter-lfo" },
          "A host-synced filter pulse bass with a darker two-oscillator body.",
          { { "osc1.wave", 3 }, { "osc1.octave", -1 }, { "osc1.level", 0.74f }, { "osc2.on", 1 }, { "osc2.wave", 2 },
            { "osc2.octave", -1 }, { "osc2.level", 0.38f }, { "osc2.fine", -4 }, { "filter.cutoff", 520 },
            { "filter.resonance", 0.46f }, { "filter.envAmount", 0.42f }, { "amp.attack", 0.003f },
            { "amp.decay", 0.26f }, { "amp.sustain", 0.56f }, { "amp.release", 0.08f }, { "lfo.wave", 1 },
            { "lfo.sync", 1 }, { "lfo.division", 3 }, { "lfo.amount", 0.28f }, { "lfo.destination", 1 },
            { "voice.mode", 1 }, { "master.volume", 0.62f } } },
        { "Prism Bell", "Keys", { "bell", "octave", "glass" },
          "A glassy octave patch with no noise, built to show how sine and triangle layers combine.",
          { { "osc1.wave", 0 }, { "osc1.level", 0.56f }, { "osc2.on", 1 }, { "osc2.wave", 1 }, { "osc2.octave", 1 },
            { "osc2.level", 0.34f }, { "osc2.fine", 3 }, { "filter.cutoff", 9500 }, { "filter.resonance", 0.12f },
            { "amp.attack", 0.004f }, { "amp.decay", 1.35f }, { "amp.sustain", 0 }, { "amp.release", 1.1f },
            { "master.volume", 0.7f } } },
        { "Airwave Drone", "Pad", { "pad", "drone", "lfo" },
          "Slow, airy motion for exploring LFO-to-filter modulation without needing to play fast notes.",
          { { "osc1.wave", 1 }, { "osc1.octave", -1 }, { "osc1.level", 0.46f }, { "osc2.on", 1 }, { "osc2.wave", 2 },
            { "osc2.level", 0.32f }, { "osc2.fine", -9 }, { "noise.level", 0.08f }, { "filter.cutoff", 1500 },
            { "filter.resonance", 0.2f }, { "amp.attack", 2.2f }, { "amp.decay", 2 }, { "amp.sustain", 0.84f },
            { "amp.release", 3 }, { "lfo.wave", 0 }, { "lfo.rate", 0.12f }, { "lfo.amount", 0.2f },
            { "lfo.destination", 1 }, { "master.volume", 0.66f } } },
    };
}

// The tags are moved out of the temporary vector that makePresetDefinitions returns, which is why
// the loop variable is a non-const reference. Nothing else sees that vector, so emptying its tags
// is harmless.
std::vector<FactoryPreset> buildBank()
{
    std::vector<FactoryPreset> bank;

    for (auto& definition : makePresetDefinitions())
    {
        // Holds every parameter in default order, with this row's overrides applied.
        auto values = makeFactoryPresetValues (definition.overrides);
        bank.emplace_back (definition.name, definition.category, definition.description,
                           std::move (definition.tags), std::move (values));
    }

    return bank;
}
} // namespace

// Each argument is taken by value and moved into its member, so the temporaries buildBank passes
// are not copied a second time.
FactoryPreset::FactoryPreset (juce::String nameToUse, juce::String categoryToUse, juce::String descriptionToUse,
                              juce::StringArray tagsToUse, std::vector<PresetParameterValue> valuesToUse)
    : name (std::move (nameToUse)),
      category (std::move (categoryToUse)),
      description (std::move (descriptionToUse)),
      tags (std::move (tagsToUse)),
      values (std::move (valuesToUse))
{
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // A function-local static: under C++11 rules it is initialised once even when several threads
    // make the first call together, and the returned reference stays valid after that.
    static const std::vector<FactoryPreset> bank = buildBank();
    return bank;
}

// The baseline every preset starts from, with each of its 33 ids listed once. Overrides change
// values in place, so every preset's values keep this order and length.
std::vector<PresetParameterValue> getDefaultPresetValues()
{
    return {
        { "osc1.wave", 2 },         { "osc1.octave", 0 },      { "osc1.semitone", 0 },     { "osc1.fine", 0 },
        { "osc1.level", 0.8f },     { "osc1.on", 1 },          { "osc2.wave", 2 },         { "osc2.octave", 0 },
        { "osc2.semitone", 0 },     { "osc2.fine", 0 },        { "osc2.level", 0 },        { "osc2.on", 0 },
        { "noise.level", 0 },       { "filter.type", 0 },      { "filter.cutoff", 9000 },  { "filter.resonance", 0.2f },
        { "filter.envAmount", 0 },  { "amp.attack", 0.01f },   { "amp.decay", 0.35f },     { "amp.sustain", 0.8f },
        { "amp.release", 0.18f },   { "fenv.attack", 0.01f },  { "fenv.decay", 0.35f },    { "fenv.sustain", 0 },
        { "fenv.release", 0.18f },  { "lfo.wave", 0 },         { "lfo.rate", 5 },          { "lfo.sync", 0 },
        { "lfo.division", 2 },      { "lfo.amount", 0 },       { "lfo.destination", 0 },   { "voice.mode", 0 },
        { "master.volume", 0.75f },
    };
}

// Each override is matched by a linear search through the defaults. If an override list names the
// same id twice, the later entry wins because it is applied last. For example, Gravity Bass ends
// with osc1.octave -1, osc2.on 1 and voice.mode 1, while filter.type keeps its default of 0.
std::vector<PresetParameterValue> makeFactoryPresetValues (const std::vector<PresetParameterValue>& overrides)
{
    auto values = getDefaultPresetValues();

    // Every entry with a matching id is updated, though the defaults hold each id only once.
    for (const auto& change : overrides)
        for (auto& entry : values)
            if (entry.id == change.id)
                entry.value = change.value;

    return values;
}

juce::StringArray getFactoryPresetCategories()
{
    juce::StringArray categories;

    // addIfNotAlreadyThere compares case-sensitively by default, so "Pad" and "pad" would both
    // appear. sort(true) then orders the list ignoring case; the current table gives Bass, FX,
    // Keys, Lead, Motion, Pad, Pluck, Starter.
    for (const auto& preset : getFactoryPresets())
        categories.addIfNotAlreadyThere (preset.category);

    categories.sort (true);
    return categories;
}

juce::Array<int> getFactoryPresetIndicesInCategory (const juce::String& category)
{
    juce::Array<int> indices;
    const auto& bank = getFactoryPresets();

    // An empty category matches every preset, so an empty string returns 0 through 16. Other names
    // must match exactly, case included; for example, "Bass" gives 5 and 14.
    for (int i = 0; i < (int) bank.size(); ++i)
        if (category.isEmpty() || bank[(size_t) i].category == category)
            indices.add (i);

    return indices;
}
