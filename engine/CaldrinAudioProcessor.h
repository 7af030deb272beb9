/*
 * Declares the synth processor. Each block reads the host tempo, the MIDI controllers and the mono
 * rule, renders eight voices, runs a smoothed, saturated master gain and pushes the result into
 * the scope ring. Saving writes the preset record and the parameter tree. A restore is refused
 * whole, and logged, when its text or sizes would not survive another save. Tempo and controller
 * values pass between threads through atomics.
 */
#pragma once

#include "engine/ParameterGuard.h"
#include "engine/PerformanceState.h"
#include "engine/PresetManager.h"
#include "engine/ScopeBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in processor of both deliverables: 36 parameters, eight voices, the master stage
// and the scope ring that the editor draws.
class CaldrinAudioProcessor : public juce::AudioProcessor
{
public:
    // The constructor adds this many SynthVoice objects, each built on the shared parameter tree;
    // note stealing is on.
    static constexpr int numVoices = 8;

    CaldrinAudioProcessor();
    ~CaldrinAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    // Changes nothing when the block is not JUCE's binary XML envelope or its parameters could not
    // be saved and read back; otherwise the preset record and the values change together.
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Message thread: silences every voice and resets the controllers.
    void panic();
    void loadFactoryPreset (int index);
    void loadPreviousFactoryPreset();
    void loadNextFactoryPreset();

    // Set each block from the host's tempo, clamped to 30–300 BPM, or 120 when the host gives
    // none.
    double getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }
    const PerformanceState& getPerformanceState() const noexcept { return performance; }
    juce::Synthesiser& getSynthesiser() noexcept { return synth; }

    juce::AudioProcessorValueTreeState parameters;
    PresetManager presetManager;
    ScopeBuffer scope;

private:
    void updateHostTempo() noexcept;
    void readPerformanceControllers (const juce::MidiBuffer& midi) noexcept;
    void applyMonoRule (const juce::MidiBuffer& midi);
    void pushPerformanceStateToVoices() noexcept;
    void applyMasterStage (juce::AudioBuffer<float>& buffer) noexcept;
    float readMasterVolume() noexcept;
    void replaceParameterState (juce::ValueTree parameterState);

    juce::Synthesiser synth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain;
    std::atomic<double> hostBpm { 120.0 };
    PerformanceState performance;
    // Raw parameter values read on the audio thread: mono mode above 0.5. The last finite master
    // volume is kept, so a non-finite read leaves the gain where it was.
    std::atomic<float>* voiceModeValue = nullptr;
    std::atomic<float>* masterVolumeValue = nullptr;
    float lastFiniteMasterVolume = 0.0f;

    // Last: it registers after the parameter tree, so it hears each change before the tree does,
    // and stops listening first.
    ParameterGuard parameterGuard { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaldrinAudioProcessor)
};
