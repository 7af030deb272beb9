/*
 * Builds the editor's control sections. Each build method creates a SectionComponent with its
 * title, takes the processor's parameter tree and one hover callback, and adds one control per
 * parameter through the three helpers. Each control gets its parameter ID, its label, its hint
 * text and its picture kind. All the hover callbacks lead to the editor's showHint, so every
 * control reports to the same hint panel.
 */
#include "editor/CaldrinAudioProcessorEditor.h"

#include "editor/ParameterCombo.h"
#include "editor/ParameterSlider.h"
#include "editor/ParameterToggle.h"

// The eight control sections: every label, identifier, picture kind and hint text a user meets when
// hovering a control.

namespace
{
using Tree = juce::AudioProcessorValueTreeState;

// The three helpers differ only in the control class they create. The toggle is the one control
// without a picture kind.
void addSlider (SectionComponent& section, Tree& tree, const juce::String& id, const juce::String& label,
                const juce::String& hint, ControlVisualType type, const HoverCallback& hover)
{
    // The section takes ownership of the new control through the unique_ptr.
    section.addControl (std::make_unique<ParameterSlider> (tree, id, label, hint, type, hover));
}

void addChoice (SectionComponent& section, Tree& tree, const juce::String& id, const juce::String& label,
                const juce::String& hint, ControlVisualType type, const HoverCallback& hover)
{
    section.addControl (std::make_unique<ParameterCombo> (tree, id, label, hint, type, hover));
}

void addToggle (SectionComponent& section, Tree& tree, const juce::String& id, const juce::String& label,
                const juce::String& hint, const HoverCallback& hover)
{
    section.addControl (std::make_unique<ParameterToggle> (tree, id, label, hint, hover));
}
} // namespace

// Every control of every section gets a copy of this callback.
HoverCallback CaldrinAudioProcessorEditor::makeHoverCallback()
{
    // The callback keeps a raw pointer to the editor, so it is valid only while the editor lives.
    // The sections, and the controls inside them, are members of the editor.
    return [editor = this] (const juce::String& title, const juce::String& text, ControlVisualType type, float value)
    {
        editor->showHint (title, text, type, value);
    };
}

std::unique_ptr<SectionComponent> CaldrinAudioProcessorEditor::buildOscillatorSection (int oscillatorNumber)
{
    auto section = std::make_unique<SectionComponent> ("Oscillator " + juce::String (oscillatorNumber));
    auto& tree = audioProcessor.parameters;
    const auto hover = makeHoverCallback();
    // Any number other than 1 binds the osc2 parameters. For example, 3 would give the title
    // "Oscillator 3" but use IDs such as "osc2.wave".
    const juce::String prefix = oscillatorNumber == 1 ? "osc1." : "osc2.";

    addChoice (*section, tree, prefix + "wave", "Waveform",
               "The oscillator shape. Sine is smooth, saw is bright, square is hollow, and triangle sits between sine and square.",
               ControlVisualType::waveform, hover);
    addToggle (*section, tree, prefix + "on", "On", "Turns this oscillator layer on or off.", hover);
    addSlider (*section, tree, prefix + "octave", "Octave", "Moves the oscillator in wide octave steps.",
               ControlVisualType::pitch, hover);
    addSlider (*section, tree, prefix + "semitone", "Semitone", "Moves the oscillator by musical semitones for intervals.",
               ControlVisualType::pitch, hover);
    addSlider (*section, tree, prefix + "fine", "Fine",
               "Tiny cent tuning creates chorus-like beating when two oscillators play together.",
               ControlVisualType::pitch, hover);
    // The Mixer section binds the same "level" IDs again, with shorter labels and its own hints.
    addSlider (*section, tree, prefix + "level", "Level", "How much of this oscillator enters the mixer before the filter.",
               ControlVisualType::level, hover);
    return section;
}

std::unique_ptr<SectionComponent> CaldrinAudioProcessorEditor::buildMixerSection()
{
    auto section = std::make_unique<SectionComponent> ("Mixer / Noise");
    auto& tree = audioProcessor.parameters;
    const auto hover = makeHoverCallback();

    // These use the same parameter IDs as the Level controls in the oscillator sections; only the
    // label and the hint text differ.
    addSlider (*section, tree, "osc1.level", "Osc 1", "Sets oscillator 1 level before the filter.",
               ControlVisualType::level, hover);
    addSlider (*section, tree, "osc2.level", "Osc 2", "Sets oscillator 2 level before the filter.",
               ControlVisualType::level, hover);
    addSlider (*section, tree, "noise.level", "Noise",
               "Adds white noise for texture, air, risers, percussion, and filter experiments.",
               ControlVisualType::level, hover);
    return section;
}

std::unique_ptr<SectionComponent> CaldrinAudioProcessorEditor::buildFilterSection()
{
    auto section = std::make_unique<SectionComponent> ("Filter");
    auto& tree = audioProcessor.parameters;
    const auto hover = makeHoverCallback();

    addChoice (*section, tree, "filter.type", "Type",
               "Low-pass removes highs, high-pass removes lows, and 24 dB low-pass is the deeper classic synth slope.",
               ControlVisualType::filter, hover);
    addSlider (*section, tree, "filter.cutoff", "Cutoff",
               "The brightness door. Lower cutoff sounds darker; higher cutoff reveals more harmonics.",
               ControlVisualType::filter, hover);
    addSlider (*section, tree, "filter.resonance", "Resonance",
               "Boosts the area around the cutoff point, making sweeps more vocal or sharp.",
               ControlVisualType::filter, hover);
    // This control sits in the Filter section but uses the envelope picture, because it sets how
    // far the filter envelope moves the cutoff.
    addSlider (*section, tree, "filter.envAmount", "Env Amt",
               "How strongly the filter envelope moves the cutoff after each note starts.",
               ControlVisualType::envelope, hover);
    return section;
}

std::unique_ptr<SectionComponent> CaldrinAudioProcessorEditor::buildEnvelopeSection (const juce::String& sectionTitle,
                                                                                    bool filterEnvelope)
{
    auto section = std::make_unique<SectionComponent> (sectionTitle);
    auto& tree = audioProcessor.parameters;
    const auto hover = makeHoverCallback();
    // With filterEnvelope true this gives IDs such as "fenv.attack" and hints such as "How quickly
    // the filter brightness rises after a note begins." With it false, the IDs start "amp." and
    // the hints say "sound volume".
    const juce::String prefix = filterEnvelope ? "fenv." : "amp.";
    const juce::String word = filterEnvelope ? "filter brightness" : "sound volume";

    addSlider (*section, tree, prefix + "attack", "Attack", "How quickly the " + word + " rises after a note begins.",
               ControlVisualType::envelope, hover);
    addSlider (*section, tree, prefix + "decay", "Decay", "How quickly the " + word + " falls after the attack peak.",
               ControlVisualType::envelope, hover);
    // The sustain hint does not use word, so both envelope sections show the same text.
    addSlider (*section, tree, prefix + "sustain", "Sustain", "The held level while your finger stays on the note.",
               ControlVisualType::envelope, hover);
    addSlider (*section, tree, prefix + "release", "Release", "How long the " + word + " fades after the note ends.",
               ControlVisualType::envelope, hover);
    return section;
}

std::unique_ptr<SectionComponent> CaldrinAudioProcessorEditor::buildLfoSection()
{
    auto section = std::make_unique<SectionComponent> ("LFO");
    auto& tree = audioProcessor.parameters;
    const auto hover = makeHoverCallback();

    // Picture kind modulation together with the label "Wave" is how isLfoWaveControl recognises
    // the LFO wave choice. Changing either one would draw its third choice as a saw instead of a
    // square.
    addChoice (*section, tree, "lfo.wave", "Wave",
               "The repeating modulation shape. Sine is smooth, triangle rises and falls evenly, square jumps.",
               ControlVisualType::modulation, hover);
    addSlider (*section, tree, "lfo.rate", "Rate", "How fast the LFO moves when Sync is off.",
               ControlVisualType::modulation, hover);
    addToggle (*section, tree, "lfo.sync", "Sync", "Locks the LFO to the host tempo so movement follows the song.", hover);
    addChoice (*section, tree, "lfo.division", "Division", "The musical note value used when Sync is enabled.",
               ControlVisualType::modulation, hover);
    addSlider (*section, tree, "lfo.amount", "Amount",
               "How strongly the LFO changes its destination. The mod wheel adds extra movement while you play.",
               ControlVisualType::modulation, hover);
    // Destination and the voice mode use the routing picture, not the modulation one.
    addChoice (*section, tree, "lfo.destination", "Destination",
               "Choose whether the LFO moves pitch, filter cutoff, or volume.", ControlVisualType::routing, hover);
    return section;
}

std::unique_ptr<SectionComponent> CaldrinAudioProcessorEditor::buildVoiceSection()
{
    auto section = std::make_unique<SectionComponent> ("Voice / Master");
    auto& tree = audioProcessor.parameters;
    const auto hover = makeHoverCallback();

    addChoice (*section, tree, "voice.mode", "Voice",
               "Poly plays chords. Mono plays one note at a time for basses and leads.", ControlVisualType::routing, hover);
    addSlider (*section, tree, "master.volume", "Master",
               "Final output level after the synth voice and soft safety saturation.", ControlVisualType::level, hover);
    return section;
}
