/*
 * Pins the processor's parameter layout against a hand-written table: ids, names, labels, kinds,
 * ranges, skews and defaults in host order. It also checks the defaults of an untouched tree and
 * that the first 33 ids are the sound parameters. The fixture tests cover the plain-value helpers.
 * A write snaps to the step and clamps to the range ends. It arrives as one begin-value-end
 * gesture on the written parameter, does nothing for an unknown id and leaves the parameter alone
 * when given NaN. A per-parameter listener logs events as strings, so whole sequences can be
 * compared.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "support/ParameterTreeHost.h"

namespace
{
// The parameter class a host sees, told apart in kindOf by dynamic casts.
enum class Kind
{
    floating,
    integer,
    boolean,
    choice
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    // The range in plain units: ends, step and skew, then the default. Choices and booleans run
    // from 0 in steps of 1.
    float start, end, step, skew, defaultValue;
    const char* label;
    juce::StringArray choices;
};

const juce::StringArray oscWaves { "Sine", "Triangle", "Saw", "Square" };

// The host's view of the layout, row by row in creation order.
const std::vector<ExpectedParameter>& expectedLayout()
{
    // Thirty-six rows in host order. The first 33, up to master.volume, are sound parameters and
    // the last three are interface settings. A skew below 1, as on cutoff, times and rate, gives
    // more of the normalised range to the low end.
    static const std::vector<ExpectedParameter> rows {
        { "osc1.wave", "Oscillator 1 Wave", Kind::choice, 0, 3, 1, 1, 2, "", oscWaves },
        { "osc1.octave", "Oscillator 1 Octave", Kind::integer, -2, 2, 1, 1, 0, "", {} },
        { "osc1.semitone", "Oscillator 1 Semitone", Kind::integer, -12, 12, 1, 1, 0, "", {} },
        { "osc1.fine", "Oscillator 1 Fine Tune", Kind::floating, -100, 100, 0.1f, 1, 0, "cents", {} },
        { "osc1.level", "Oscillator 1 Level", Kind::floating, 0, 1, 0.001f, 1, 0.8f, "", {} },
        { "osc1.on", "Oscillator 1 On", Kind::boolean, 0, 1, 1, 1, 1, "", {} },
        { "osc2.wave", "Oscillator 2 Wave", Kind::choice, 0, 3, 1, 1, 2, "", oscWaves },
        { "osc2.octave", "Oscillator 2 Octave", Kind::integer, -2, 2, 1, 1, 0, "", {} },
        { "osc2.semitone", "Oscillator 2 Semitone", Kind::integer, -12, 12, 1, 1, 0, "", {} },
        { "osc2.fine", "Oscillator 2 Fine Tune", Kind::floating, -100, 100, 0.1f, 1, 0, "cents", {} },
        { "osc2.level", "Oscillator 2 Level", Kind::floating, 0, 1, 0.001f, 1, 0, "", {} },
        { "osc2.on", "Oscillator 2 On", Kind::boolean, 0, 1, 1, 1, 0, "", {} },
        { "noise.level", "Noise Level", Kind::floating, 0, 1, 0.001f, 1, 0, "", {} },
        { "filter.type", "Filter Type", Kind::choice, 0, 2, 1, 1, 0, "",
          { "Low-pass 24 dB", "Low-pass 12 dB", "High-pass 12 dB" } },
        { "filter.cutoff", "Filter Cutoff", Kind::floating, 20, 20000, 0.01f, 0.25f, 9000, "Hz", {} },
        { "filter.resonance", "Filter Resonance", Kind::floating, 0.1f, 1, 0.001f, 1, 0.2f, "", {} },
        { "filter.envAmount", "Filter Env Amount", Kind::floating, 0, 1, 0.001f, 1, 0, "", {} },
        { "amp.attack", "Amp Attack", Kind::floating, 0.001f, 8, 0.001f, 0.35f, 0.01f, "s", {} },
        { "amp.decay", "Amp Decay", Kind::floating, 0.001f, 8, 0.001f, 0.35f, 0.35f, "s", {} },
        { "amp.sustain", "Amp Sustain", Kind::floating, 0, 1, 0.001f, 1, 0.8f, "", {} },
        { "amp.release", "Amp Release", Kind::floating, 0.001f, 8, 0.001f, 0.35f, 0.18f, "s", {} },
        { "fenv.attack", "Filter Attack", Kind::floating, 0.001f, 8, 0.001f, 0.35f, 0.01f, "s", {} },
        { "fenv.decay", "Filter Decay", Kind::floating, 0.001f, 8, 0.001f, 0.35f, 0.35f, "s", {} },
        { "fenv.sustain", "Filter Sustain", Kind::floating, 0, 1, 0.001f, 1, 0, "", {} },
        { "fenv.release", "Filter Release", Kind::floating, 0.001f, 8, 0.001f, 0.35f, 0.18f, "s", {} },
        { "lfo.wave", "LFO Wave", Kind::choice, 0, 2, 1, 1, 0, "", { "Sine", "Triangle", "Square" } },
        { "lfo.rate", "LFO Rate", Kind::floating, 0.05f, 20, 0.001f, 0.4f, 5, "Hz", {} },
        { "lfo.sync", "LFO Tempo Sync", Kind::boolean, 0, 1, 1, 1, 0, "", {} },
        { "lfo.division", "LFO Division", Kind::choice, 0, 5, 1, 1, 2, "",
          { "1 bar", "1/2", "1/4", "1/8", "1/16", "1/8T" } },
        { "lfo.amount", "LFO Amount", Kind::floating, 0, 1, 0.001f, 1, 0, "", {} },
        { "lfo.destination", "LFO Destination", Kind::choice, 0, 2, 1, 1, 0, "", { "Pitch", "Filter", "Amplitude" } },
        { "voice.mode", "Voice Mode", Kind::choice, 0, 1, 1, 1, 0, "", { "Poly", "Mono" } },
        { "master.volume", "Master Volume", Kind::floating, 0, 1, 0.001f, 1, 0.75f, "", {} },
        { "ui.hints", "Learning Hints", Kind::boolean, 0, 1, 1, 1, 1, "", {} },
        { "ui.theme", "Theme", Kind::choice, 0, 1, 1, 1, 0, "", { "Plasma Dark", "Studio Light" } },
        { "ui.size", "UI Size", Kind::floating, 85, 125, 5, 1, 100, "%", {} },
    };
    return rows;
}

// Float, int and bool are tried first; anything else is expected to be a choice, and an unexpected
// class fails the test while still returning choice.
Kind kindOf (juce::AudioProcessorParameter* parameter)
{
    if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
        return Kind::floating;
    if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
        return Kind::integer;
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return Kind::boolean;

    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr);
    return Kind::choice;
}

// Float round trips through a skewed range are only exact to a few units of the last place.
float toleranceFor (const ExpectedParameter& row)
{
    // Scales with the span. For filter.cutoff (20 to 20000) it is 1e-6 × 19980 + 1e-6 ≈ 0.02, and
    // for a 0 to 1 range 2e-6. The added 1e-6 keeps the tolerance above zero for narrow spans.
    return 1.0e-6f * (row.end - row.start) + 1.0e-6f;
}


TEST (ParameterLayout, HostSeesEveryParameterInTableOrder)
{
    CaldrinAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto& rows = expectedLayout();
    // The counts must match before rows are indexed by parameter index.
    ASSERT_EQ (parameters.size(), (int) rows.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), row.id);
        // Every parameter carries version hint 1.
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_EQ (kindOf (ranged), row.kind);
        // The tree's lookup by id must return the very object the host list holds.
        EXPECT_EQ (processor.parameters.getParameter (row.id), ranged);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        // symmetricSkew false means the skew runs from the range start, not outward from its
        // middle.
        EXPECT_FALSE (range.symmetricSkew);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            EXPECT_EQ (choice->choices, row.choices);
        else
            EXPECT_TRUE (row.choices.isEmpty());

        // The default is held normalised, so it is converted back to plain units before being
        // compared with the table.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue, toleranceFor (row));
    }
}

TEST (ParameterLayout, UntouchedTreeHoldsTheDefaults)
{
    // Built straight from createParameterLayout, so nothing a processor does after construction
    // can hide a wrong default.
    ParameterTreeHost bare ("CaldrinParameters", createParameterLayout()); // no preset has written to it
    const auto& rows = expectedLayout();
    ASSERT_EQ (bare.getParameters().size(), (int) rows.size());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_NEAR (getPlainParameterValue (bare.tree, row.id), row.defaultValue, toleranceFor (row));
        // The raw atomic value must agree with the plain reading, and both must sit at the
        // default.
        EXPECT_NEAR (bare.tree.getRawParameterValue (row.id)->load(), row.defaultValue, toleranceFor (row));
    }

    // Reading an unknown or empty id gives 0 rather than failing.
    EXPECT_EQ (getPlainParameterValue (bare.tree, "no.such.parameter"), 0.0f);
    EXPECT_EQ (getPlainParameterValue (bare.tree, ""), 0.0f);
}

TEST (ParameterLayout, SoundParameterIdsAreTheFirst33InOrder)
{
    const auto& ids = getSoundParameterIds();
    const auto& rows = expectedLayout();
    // Exactly the first 33 rows, ending at master.volume, with no interface setting among them.
    ASSERT_EQ (ids.size(), 33);

    for (int i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ (ids[i], rows[(size_t) i].id);
        EXPECT_FALSE (ids[i].startsWith ("ui."));
    }

    EXPECT_EQ (ids[0], "osc1.wave");
    EXPECT_EQ (ids[32], "master.volume");
    // The shared choice lists must match the table rows for ui.theme and lfo.division.
    EXPECT_EQ (makeThemeChoices(), juce::StringArray ("Plasma Dark", "Studio Light"));
    EXPECT_EQ (makeLfoDivisionChoices(), juce::StringArray ("1 bar", "1/2", "1/4", "1/8", "1/16", "1/8T"));
}

// Records every value change and gesture of every parameter of a processor, in order.
struct ParameterEventLog final : juce::AudioProcessorParameter::Listener
{
    // Listens to each parameter separately, so events from all of them land in one list in the
    // order they happened.
    explicit ParameterEventLog (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    // Removes itself from each parameter again, so the log must not outlive the processor.
    ~ParameterEventLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // Events become strings such as "value 3" or "begin 3", so a test compares whole sequences in
    // one EXPECT_EQ.
    void parameterValueChanged (int index, float) override { events.push_back ("value " + std::to_string (index)); }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + std::to_string (index));
    }

    juce::AudioProcessor& processor;
    std::vector<std::string> events;
};

// Normalised values in host order, used to show that a call changed nothing.
std::vector<float> normalisedValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

class PlainParameterWrites : public ::testing::Test
{
protected:
    CaldrinAudioProcessor processor;
    // Declared after processor, so it refers to a processor that is already constructed.
    juce::AudioProcessorValueTreeState& tree = processor.parameters;
};

TEST_F (PlainParameterWrites, WritesSnapToLegalValuesAndStayInRange)
{
    struct Case
    {
        const char* id;
        float written;
        float expected;
    };

    // Worked examples. ui.size steps by 5 from 85, so 102 (17 above 85) snaps to 100 and 103 (18
    // above) to 105. osc1.on turns 0.4 off and 0.6 on. filter.type takes 1.4 to 1 and clamps 7 to
    // its last choice, 2. amp.release and filter.resonance clamp up to their minimums, 0.001 and
    // 0.1. Cutoff 440.004 snaps to its 0.01 step.
    const Case cases[] = {
        { "filter.cutoff", 9000.0f, 9000.0f },  { "filter.cutoff", 30000.0f, 20000.0f },
        { "filter.cutoff", 5.0f, 20.0f },       { "filter.cutoff", 440.004f, 440.0f },
        { "ui.size", 102.0f, 100.0f },          { "ui.size", 103.0f, 105.0f },
        { "ui.size", 200.0f, 125.0f },          { "ui.size", 86.0f, 85.0f },
        { "filter.type", 1.4f, 1.0f },          { "filter.type", 7.0f, 2.0f },
        { "osc1.octave", -3.0f, -2.0f },        { "osc1.octave", 1.6f, 2.0f },
        { "osc1.semitone", -7.0f, -7.0f },      { "osc1.fine", 12.34f, 12.3f },
        { "osc1.on", 0.4f, 0.0f },              { "osc1.on", 0.6f, 1.0f },
        { "amp.attack", 2.5f, 2.5f },           { "amp.release", 0.0f, 0.001f },
        { "lfo.rate", 0.22f, 0.22f },           { "filter.resonance", 0.0f, 0.1f },
        { "master.volume", -1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " <- " + std::to_string (c.written));
        auto* parameter = tree.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);

        // Start from the far end of the range, so a write that does nothing cannot pass.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.expected) < 0.5f ? 1.0f : 0.0f);
        setPlainParameterValue (tree, c.id, c.written);

        // 1e-3 absorbs float error from the round trip through normalised values.
        EXPECT_NEAR (getPlainParameterValue (tree, c.id), c.expected, 1.0e-3f);
    }
}

TEST_F (PlainParameterWrites, EveryWriteIsOneGestureEvenWithoutChange)
{
    const int volumeIndex = tree.getParameter ("master.volume")->getParameterIndex();
    const int sizeIndex = tree.getParameter ("ui.size")->getParameterIndex();
    const int cutoffIndex = tree.getParameter ("filter.cutoff")->getParameterIndex();

    struct Case
    {
        const char* id;
        float value;
        int index;
    };

    // The first, third and fourth cases leave the value as it was, yet each must still produce a
    // full gesture.
    const Case cases[] = {
        { "master.volume", 0.75f, volumeIndex }, // the current value
        { "master.volume", 0.3f, volumeIndex },
        { "ui.size", 100.0f, sizeIndex },        // the current value
        { "ui.size", 102.0f, sizeIndex },        // snaps back to the current value
        { "filter.cutoff", 1200.0f, cutoffIndex },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Made fresh for each case, so it holds only that case's events.
        ParameterEventLog log (processor);
        setPlainParameterValue (tree, c.id, c.value);

        // Exactly one begin, one value change and one end, all on the written parameter and none
        // on any other.
        const std::vector<std::string> expected { "begin " + std::to_string (c.index),
                                                  "value " + std::to_string (c.index),
                                                  "end " + std::to_string (c.index) };
        EXPECT_EQ (log.events, expected);
    }
}

TEST_F (PlainParameterWrites, UnknownIdentifierWritesNothingAndSendsNoGesture)
{
    // Moves cutoff off its default first, so the comparison covers a written value.
    setPlainParameterValue (tree, "filter.cutoff", 1234.0f);
    const auto before = normalisedValues (processor);
    ParameterEventLog log (processor);

    // Ids match exactly: the empty id, a wrong case and a trailing blank all count as unknown.
    for (const char* id : { "no.such.parameter", "", "Filter.Cutoff", "filter.cutoff " })
        setPlainParameterValue (tree, id, 0.5f);

    // Not even a gesture may be sent for an id that matches nothing.
    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (normalisedValues (processor), before);
}

TEST_F (PlainParameterWrites, NotANumberLeavesTheParameterAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers a float, an int, a choice, a bool, a stepped float and a skewed float, each started
    // away from its default.
    const std::pair<const char*, float> starts[] = {
        { "filter.cutoff", 1234.0f }, { "osc1.octave", 1.0f }, { "filter.type", 2.0f },
        { "osc1.on", 0.0f },          { "ui.size", 115.0f },   { "amp.attack", 1.5f },
    };

    for (const auto& [id, start] : starts)
    {
        SCOPED_TRACE (id);
        setPlainParameterValue (tree, id, start);
        const float before = tree.getParameter (id)->getValue();

        setPlainParameterValue (tree, id, nan);

        // The normalised value must stay bit for bit, and the raw value must not become NaN.
        EXPECT_EQ (tree.getParameter (id)->getValue(), before);
        EXPECT_NEAR (getPlainParameterValue (tree, id), start, 1.0e-3f);
        EXPECT_FALSE (std::isnan (tree.getRawParameterValue (id)->load()));
    }
}
} // namespace
