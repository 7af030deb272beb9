/*
 * Builds the parameter layout and reads or writes parameters in plain units by identifier. The
 * order of the add calls fixes each parameter's index: the sound parameters come first, in the
 * order of getSoundParameterIds, and the three ui. settings come last. Small factories wrap JUCE's
 * parameter classes so that every identifier carries the same version hint. The plain-value
 * helpers clamp through the normalised range, so a finite value always lands inside the
 * parameter's range.
 */
#include "engine/ParameterLayout.h"

namespace
{
constexpr int parameterVersionHint = 1;

// Index order matches Oscillator's numbering (0 sine, 1 triangle, 2 saw, 3 square), so the default
// index 2 below is Saw.
const juce::StringArray oscillatorWaveChoices { "Sine", "Triangle", "Saw", "Square" };

juce::ParameterID makeId (const juce::String& id)
{
    return juce::ParameterID { id, parameterVersionHint };
}

// Step is the grid the range snaps to; a skew below 1 gives more of the normalised 0..1 travel to
// the low end of the range.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name, float start,
                                                      float end, float step, float skew, float defaultValue,
                                                      const juce::String& label = {})
{
    return std::make_unique<juce::AudioParameterFloat> (makeId (id), name,
                                                        juce::NormalisableRange<float> (start, end, step, skew),
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterInt> makeInt (const juce::String& id, const juce::String& name, int minimum,
                                                  int maximum, int defaultValue)
{
    return std::make_unique<juce::AudioParameterInt> (makeId (id), name, minimum, maximum, defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (makeId (id), name, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, const juce::String& name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (makeId (id), name, choices, defaultIndex);
}

// Envelope times share one range: 1 ms to 8 s, skewed towards short times.
constexpr float envelopeTimeMin = 0.001f, envelopeTimeMax = 8.0f, envelopeTimeStep = 0.001f,
                envelopeTimeSkew = 0.35f;

// Adds six parameters with identifiers such as osc1.wave and names such as Oscillator 1 Wave; only
// the level default and the on default differ between oscillators.
void addOscillator (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number, float defaultLevel,
                    bool defaultOn)
{
    const juce::String id = "osc" + juce::String (number) + ".";
    const juce::String name = "Oscillator " + juce::String (number) + " ";

    layout.add (makeChoice (id + "wave", name + "Wave", oscillatorWaveChoices, 2),
                makeInt (id + "octave", name + "Octave", -2, 2, 0),
                makeInt (id + "semitone", name + "Semitone", -12, 12, 0),
                makeFloat (id + "fine", name + "Fine Tune", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, "cents"),
                makeFloat (id + "level", name + "Level", 0.0f, 1.0f, 0.001f, 1.0f, defaultLevel),
                makeBool (id + "on", name + "On", defaultOn));
}

void addEnvelope (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                  const juce::String& name, float defaultSustain)
{
    // Every stage time shares the envelope range, so only the default differs between stages.
    auto makeTime = [&] (const char* stage, const char* stageName, float defaultTime)
    {
        return makeFloat (id + stage, name + stageName, envelopeTimeMin, envelopeTimeMax, envelopeTimeStep,
                          envelopeTimeSkew, defaultTime, "s");
    };

    // Added as attack, decay, sustain and release, the order the sound-parameter list uses for
    // both amp. and fenv.
    layout.add (makeTime ("attack", "Attack", 0.01f),
                makeTime ("decay", "Decay", 0.35f),
                makeFloat (id + "sustain", name + "Sustain", 0.0f, 1.0f, 0.001f, 1.0f, defaultSustain),
                makeTime ("release", "Release", 0.18f));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Oscillator 1 sounds at 0.8 by default; oscillator 2 starts silent and switched off.
    addOscillator (layout, 1, 0.8f, true);
    addOscillator (layout, 2, 0.0f, false);

    // The cutoff skew of 0.25 spreads low frequencies across most of the control: the default 9000
    // Hz sits at about 0.82 normalised, since (8980 / 19980) ^ 0.25 ≈ 0.82.
    layout.add (makeFloat ("noise.level", "Noise Level", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
                makeChoice ("filter.type", "Filter Type", { "Low-pass 24 dB", "Low-pass 12 dB", "High-pass 12 dB" }, 0),
                makeFloat ("filter.cutoff", "Filter Cutoff", 20.0f, 20000.0f, 0.01f, 0.25f, 9000.0f, "Hz"),
                makeFloat ("filter.resonance", "Filter Resonance", 0.1f, 1.0f, 0.001f, 1.0f, 0.2f),
                makeFloat ("filter.envAmount", "Filter Env Amount", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f));

    addEnvelope (layout, "amp.", "Amp ", 0.8f);
    addEnvelope (layout, "fenv.", "Filter ", 0.0f);

    // The LFO wave choices follow Lfo's 0 sine, 1 triangle, 2 square numbering, and the 0.05 to 20
    // Hz rate range lies inside the 0.01 to 40 Hz that Lfo accepts.
    layout.add (makeChoice ("lfo.wave", "LFO Wave", { "Sine", "Triangle", "Square" }, 0),
                makeFloat ("lfo.rate", "LFO Rate", 0.05f, 20.0f, 0.001f, 0.4f, 5.0f, "Hz"),
                makeBool ("lfo.sync", "LFO Tempo Sync", false),
                makeChoice ("lfo.division", "LFO Division", makeLfoDivisionChoices(), 2),
                makeFloat ("lfo.amount", "LFO Amount", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
                makeChoice ("lfo.destination", "LFO Destination", { "Pitch", "Filter", "Amplitude" }, 0),
                makeChoice ("voice.mode", "Voice Mode", { "Poly", "Mono" }, 0),
                makeFloat ("master.volume", "Master Volume", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f),
                makeBool ("ui.hints", "Learning Hints", true),
                makeChoice ("ui.theme", "Theme", makeThemeChoices(), 0),
                makeFloat ("ui.size", "UI Size", 85.0f, 125.0f, 5.0f, 1.0f, 100.0f, "%"));

    return layout;
}

// Built once on first call. It lists the layout's first 33 identifiers in layout order and leaves
// out the ui. settings, so saving a preset never records them.
const juce::StringArray& getSoundParameterIds()
{
    static const juce::StringArray ids {
        "osc1.wave",      "osc1.octave",     "osc1.semitone",    "osc1.fine",     "osc1.level",
        "osc1.on",        "osc2.wave",       "osc2.octave",      "osc2.semitone", "osc2.fine",
        "osc2.level",     "osc2.on",         "noise.level",      "filter.type",   "filter.cutoff",
        "filter.resonance", "filter.envAmount", "amp.attack",    "amp.decay",     "amp.sustain",
        "amp.release",    "fenv.attack",     "fenv.decay",       "fenv.sustain",  "fenv.release",
        "lfo.wave",       "lfo.rate",        "lfo.sync",         "lfo.division",  "lfo.amount",
        "lfo.destination", "voice.mode",     "master.volume"
    };
    return ids;
}

// An unknown identifier reads 0, which a caller cannot tell apart from a real 0.
float getPlainParameterValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    auto* parameter = tree.getParameter (parameterId);

    if (parameter == nullptr)
        return 0.0f;

    // For example, filter.cutoff reads 20 Hz at normalised 0 and 20000 Hz at 1.
    return parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
}

void setPlainParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float plainValue)
{
    auto* parameter = tree.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    // A value that is not a number has no place in any range; keep the current one. (JUCE would
    // round it to 0 for whole-number parameters.)
    if (std::isnan (plainValue))
        return;

    // A finite value outside the range ends at the range's end: filter.cutoff 50000 normalises to
    // 1 and writes 20000 Hz.
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (plainValue));

    // The gesture brackets the single write so that a host records it as one edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

// The choice order is the index ui.theme stores; the default 0 selects the first entry.
juce::StringArray makeThemeChoices()
{
    return { "Plasma Dark", "Studio Light" };
}

// The index order is what lfo.division stores; the layout's default index 2 selects 1/4.
juce::StringArray makeLfoDivisionChoices()
{
    return { "1 bar", "1/2", "1/4", "1/8", "1/16", "1/8T" };
}
