// Cost of CaldrinAudioProcessor::processBlock at 48 kHz in blocks of 512, with 1 or 8 sounding voices,
// on three factory presets: 0 (static filter), 3 (filter envelope moving) and 16 (LFO on the filter).
// The "realtime" counter is seconds of audio rendered per CPU second.

#include "engine/CaldrinAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <array>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Every note restarts every 16 blocks (about 0.17 s), so that the envelopes keep moving through
// attack and decay rather than settling into a static sustain.
constexpr int restartPeriodBlocks = 16;

constexpr std::array<int, CaldrinAudioProcessor::numVoices> chord { 45, 52, 57, 60, 64, 67, 69, 72 };

int countSoundingVoices (juce::Synthesiser& synth)
{
    int sounding = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice (i)->isVoiceActive())
            ++sounding;

    return sounding;
}

void processBlockCost (benchmark::State& state)
{
    const int presetIndex = (int) state.range (0);
    const int voices = (int) state.range (1);

    CaldrinAudioProcessor processor;
    processor.loadFactoryPreset (presetIndex);
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noteOns, noEvents;

    for (int i = 0; i < voices; ++i)
        noteOns.addEvent (juce::MidiMessage::noteOn (1, chord[(size_t) i], (juce::uint8) 100), 0);

    auto& synth = processor.getSynthesiser();
    int block = 0;

    // A restart silences the previous notes at once, so exactly `voices` voices sound at any time.
    auto renderBlock = [&]
    {
        const bool restart = block++ % restartPeriodBlocks == 0;

        if (restart)
            synth.allNotesOff (0, false);

        processor.processBlock (buffer, restart ? noteOns : noEvents);
    };

    for (int i = 0; i < restartPeriodBlocks; ++i)
        renderBlock();

    for (auto _ : state)
    {
        renderBlock();
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    if (const int sounding = countSoundingVoices (synth); sounding != voices)
        state.SkipWithError (("expected " + std::to_string (voices) + " sounding voices, found "
                              + std::to_string (sounding)).c_str());

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlockCost)
    ->ArgNames ({ "preset", "voices" })
    ->ArgsProduct ({ { 0, 3, 16 }, { 1, 8 } })
    ->Unit (benchmark::kMicrosecond);
