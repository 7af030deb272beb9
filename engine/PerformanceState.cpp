/*
 * Stores the performance values clamped into their ranges, and converts raw MIDI wheel and
 * controller numbers into those ranges.
 */
#include "engine/PerformanceState.h"

#include <algorithm>

void PerformanceState::set (float bendSemitones, float wheel, float expressionLevel, float pressureLevel) noexcept
{
    pitchBendSemitones.store (std::clamp (bendSemitones, -maxBendSemitones, maxBendSemitones), std::memory_order_relaxed);
    modWheel.store (std::clamp (wheel, 0.0f, 1.0f), std::memory_order_relaxed);
    expression.store (std::clamp (expressionLevel, 0.0f, 1.0f), std::memory_order_relaxed);
    pressure.store (std::clamp (pressureLevel, 0.0f, 1.0f), std::memory_order_relaxed);
}

float pitchWheelToSemitones (int wheelPosition) noexcept
{
    // For example, position 0 gives -8192 / 8192 × 2 = -2 semitones and 16383 gives about 1.9998;
    // the clamp holds out-of-range positions at ±2.
    const float semitones = (float) (wheelPosition - 8192) / 8192.0f * PerformanceState::maxBendSemitones;
    return std::clamp (semitones, -PerformanceState::maxBendSemitones, PerformanceState::maxBendSemitones);
}

float midiValueToUnit (int value) noexcept
{
    return std::clamp ((float) value / 127.0f, 0.0f, 1.0f);
}
