#include "engine/ParameterGuard.h"

#include <cmath>

ParameterGuard::ParameterGuard (juce::AudioProcessor& processorToGuard)
    : processor (processorToGuard),
      guarded (processorToGuard.getParameters()),
      slots (std::make_unique<Slot[]> ((size_t) guarded.size()))
{
    for (int i = 0; i < guarded.size(); ++i)
    {
        auto* parameter = guarded.getUnchecked (i);
        jassert (parameter->getParameterIndex() == i);
        slots[(size_t) i].lastFinite.store (juce::jlimit (0.0f, 1.0f, parameter->getValue()), std::memory_order_relaxed);

        // Listeners hear a change newest first: from here on the guard hears each one before
        // the parameter tree does.
        parameter->addListener (this);
    }

    // The processor's listeners hear a change after its parameters' listeners, and JUCE's VST3
    // wrapper, which registers later, before the guard: by then the wrapper has queued the value.
    processor.addListener (this);
}

ParameterGuard::~ParameterGuard()
{
    processor.removeListener (this);

    for (auto* parameter : guarded)
        parameter->removeListener (this);
}

void ParameterGuard::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! juce::isPositiveAndBelow (parameterIndex, guarded.size()))
        return;

    auto& slot = slots[(size_t) parameterIndex];

    if (std::isfinite (newValue))
    {
        slot.lastFinite.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_relaxed);
        return;
    }

    // The parameter already holds what JUCE made of the bad value (NaN itself for a float, the
    // range's end for an infinity, 0 for a whole number). Put the last finite value back before
    // the parameter tree reads it, and tell every listener, those that heard the bad value too.
    auto& parameter = *guarded.getUnchecked (parameterIndex);
    const float kept = slot.lastFinite.load (std::memory_order_relaxed);
    parameter.setValue (kept);
    parameter.sendValueChangedMessageToListeners (kept);

    // The wrapper passes nothing on while it hands the processor a host's change, so the host's
    // own copy still holds the bad value: it hears the kept one with the next block.
    slot.announce.store (true, std::memory_order_release);
    announcementDue.store (true, std::memory_order_release);
}

void ParameterGuard::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    if (! juce::MessageManager::existsAndIsCurrentThread() && ! changedOffMessageThread.load (std::memory_order_relaxed))
        changedOffMessageThread.store (true, std::memory_order_release);
}

bool ParameterGuard::hostMayHoldQueuedChanges() const noexcept
{
    return changedOffMessageThread.load (std::memory_order_acquire);
}

void ParameterGuard::announceAllAtNextBlock() noexcept
{
    for (int i = 0; i < guarded.size(); ++i)
        slots[(size_t) i].announce.store (true, std::memory_order_release);

    announcementDue.store (true, std::memory_order_release);
}

void ParameterGuard::blockStarts() noexcept
{
    if (announcementDue.load (std::memory_order_acquire) && announcementDue.exchange (false, std::memory_order_acq_rel))
    {
        // Off the message thread, JUCE's VST3 wrapper queues these for the host at the end of this
        // process call, in place of whatever it queued for the same parameters before.
        for (int i = 0; i < guarded.size(); ++i)
        {
            if (slots[(size_t) i].announce.exchange (false, std::memory_order_acq_rel))
            {
                auto* parameter = guarded.getUnchecked (i);
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
            }
        }
    }

    // The wrapper hands the host everything queued so far at the end of this call.
    if (changedOffMessageThread.load (std::memory_order_relaxed))
        changedOffMessageThread.store (false, std::memory_order_release);
}
