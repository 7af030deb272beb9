#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// Stands between a host and the processor's parameters.
//
// Non-finite values: a host may write NaN or an infinity to any parameter (JUCE's VST3 wrapper
// passes them on). The parameter then keeps its last finite value. JUCE's parameter classes take
// any value, but every write reaches the parameter's listeners with the value as written, newest
// listener first: the guard registers after the parameter tree, so it hears a write first, puts
// the last finite value back before the tree reads the parameter for the voices, and tells the
// listeners that heard the bad value what the parameter holds.
//
// What the host hears: JUCE's VST3 wrapper passes a change made off the message thread to the host
// only with its next process call, and passes none made while it hands the host's own changes or a
// state to the processor. So the host's copy of a value the guard kept, or an older value still
// queued when a state is restored, would win over what the sound uses. The guard announces such
// values again at the start of the next block, which replaces whatever the wrapper still holds.
//
// The audio thread's cost is one atomic flag test per block and, per parameter change, a few
// relaxed atomic stores; announcing is the only work that goes through JUCE's notification, and
// only after a bad value or a restore that may have left older values queued.
class ParameterGuard : private juce::AudioProcessorParameter::Listener,
                       private juce::AudioProcessorListener
{
public:
    explicit ParameterGuard (juce::AudioProcessor& processorToGuard);
    ~ParameterGuard() override;

    // Whether a change made off the message thread since the last block may still wait for the
    // host. Asked before a restore.
    bool hostMayHoldQueuedChanges() const noexcept;

    // After a restore: every parameter is announced at the next block.
    void announceAllAtNextBlock() noexcept;

    // Audio thread, at the start of every block, processed or bypassed.
    void blockStarts() noexcept;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    struct Slot
    {
        std::atomic<float> lastFinite { 0.0f }; // normalised
        std::atomic<bool> announce { false };
    };

    juce::AudioProcessor& processor;
    juce::Array<juce::AudioProcessorParameter*> guarded;
    std::unique_ptr<Slot[]> slots;
    std::atomic<bool> announcementDue { false };
    std::atomic<bool> changedOffMessageThread { false };

    JUCE_DECLARE_NON_COPYABLE (ParameterGuard)
};
