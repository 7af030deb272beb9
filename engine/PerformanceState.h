#pragma once

#include <atomic>

// The MIDI performance values. Written by the audio thread and by a panic on the message thread,
// so every field is a relaxed atomic: the last write wins and nobody waits.
struct PerformanceState
{
    static constexpr float maxBendSemitones = 2.0f;

    void set (float bendSemitones, float wheel, float expressionLevel, float pressureLevel) noexcept;
    void reset() noexcept { set (0.0f, 0.0f, 1.0f, 0.0f); }

    std::atomic<float> pitchBendSemitones { 0.0f };
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> expression { 1.0f };
    std::atomic<float> pressure { 0.0f };
};

// MIDI data conversions shared by the processor and the voices.
float pitchWheelToSemitones (int wheelPosition) noexcept;  // 0..16383 -> -2..2
float midiValueToUnit (int value) noexcept;                 // 0..127 -> 0..1
