#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A processor that does nothing but hold a parameter tree built from the given layout, for tests
// that need a tree no preset has written to, or one with parameters of their own.
struct ParameterTreeHost final : juce::AudioProcessor
{
    ParameterTreeHost (const juce::Identifier& stateType, juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : tree (*this, nullptr, stateType, std::move (layout))
    {
    }

    const juce::String getName() const override { return "ParameterTreeHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};
