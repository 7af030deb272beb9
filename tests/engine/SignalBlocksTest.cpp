/*
 * Checks the oscillator, LFO and voice filter in isolation. Each parameterised test prepares a
 * fresh block at a given sample rate, configures it and pulls samples one at a time. It then
 * compares getters, exact sample values or frequencies measured by the audio analysis helpers
 * against the numbers in its case table. The pitch cases are named through CaseName, so a failure
 * reports which case broke.
 */
#include "engine/Lfo.h"
#include "engine/Oscillator.h"
#include "engine/VoiceFilter.h"
#include "support/AudioAnalysis.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Plain int codes handed to setWave; the case structs store them as int, so these unscoped
// enumerators convert implicitly.
enum OscillatorWave { sine = 0, triangle = 1, saw = 2, square = 3 };
// LFO codes are numbered on their own, so lfoSquare is 2 while the oscillator's square is 3.
enum LfoWave { lfoSine = 0, lfoTriangle = 1, lfoSquare = 2 };

// Pulls numSamples consecutive samples, so the phase continues from wherever earlier calls left
// it.
std::vector<float> render (Oscillator& oscillator, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);

    for (auto& x : out)
        x = oscillator.nextSample();

    return out;
}

// LFO counterpart of the oscillator renderer above, with the same continuing-phase behaviour.
std::vector<float> render (Lfo& lfo, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);

    for (auto& x : out)
        x = lfo.nextSample();

    return out;
}

//==============================================================================
struct OscillatorPitchCase
{
    const char* name;
    int wave;
    double sampleRate;
    float requestedHz;
    float expectedHz;  // after the 1 Hz .. 0.45 x sample rate clamp
    // Length rendered; the 1 Hz cases use 3.5 s so that about 3.45 whole cycles remain after the
    // settling window.
    double seconds;
    double tolerance;  // Hz
};

class OscillatorPitch : public testing::TestWithParam<OscillatorPitchCase>
{
};

TEST_P (OscillatorPitch, PlaysTheClampedFrequency)
{
    const auto& c = GetParam();
    Oscillator oscillator;
    oscillator.prepare (c.sampleRate);
    oscillator.setWave (c.wave);
    oscillator.setFrequency (c.requestedHz);

    // Exact comparison: the clamp must return the bound itself, e.g. 30000 Hz at 44.1 kHz becomes
    // 0.45 × 44100 = 19845 Hz.
    EXPECT_EQ (oscillator.getFrequency(), c.expectedHz);

    const auto out = render (oscillator, (int) (c.seconds * c.sampleRate));
    // The triangle's integrator needs a few hundred samples to centre itself.
    const auto settled = (size_t) (0.05 * c.sampleRate);
    // Measures only from sample settled to the end, e.g. skipping the first 2205 samples at 44.1
    // kHz.
    EXPECT_NEAR (audio_analysis::estimateFrequency (out.data(), settled, out.size(), c.sampleRate), c.expectedHz,
                 c.tolerance);
}

// Covers each wave at A4, a non-integer pitch at 48 kHz, and both clamp edges: zero, negative or
// sub-1 Hz requests must play 1 Hz, and requests above 0.45 × rate play 19845 Hz at 44.1 kHz or
// 21600 Hz at 48 kHz.
INSTANTIATE_TEST_SUITE_P (
    Waves, OscillatorPitch,
    testing::Values (OscillatorPitchCase { "sine_A4", sine, 44100.0, 440.0f, 440.0f, 1.0, 0.002 },
                     OscillatorPitchCase { "triangle_A4", triangle, 44100.0, 440.0f, 440.0f, 1.0, 0.01 },
                     OscillatorPitchCase { "saw_A4", saw, 44100.0, 440.0f, 440.0f, 1.0, 0.01 },
                     OscillatorPitchCase { "square_A4", square, 44100.0, 440.0f, 440.0f, 1.0, 0.01 },
                     OscillatorPitchCase { "saw_C4_48k", saw, 48000.0, 261.6256f, 261.6256f, 1.0, 0.01 },
                     OscillatorPitchCase { "below_1Hz_plays_1Hz", sine, 1000.0, 0.25f, 1.0f, 3.5, 0.001 },
                     OscillatorPitchCase { "zero_plays_1Hz", saw, 1000.0, 0.0f, 1.0f, 3.5, 0.001 },
                     OscillatorPitchCase { "negative_plays_1Hz", sine, 1000.0, -50.0f, 1.0f, 3.5, 0.001 },
                     OscillatorPitchCase { "above_045sr_plays_19845Hz", sine, 44100.0, 30000.0f, 19845.0f, 1.0, 2.0 },
                     OscillatorPitchCase { "above_045sr_plays_21600Hz_at_48k", sine, 48000.0, 1.0e6f, 21600.0f, 1.0,
                                           2.0 }),
    CaseName());

//==============================================================================
struct TriangleCase
{
    float hz;
    // Whether the raw integrator state is expected to exceed magnitude 1 somewhere in the first
    // second.
    bool integratorLeavesRange;
};

class TriangleOutput : public testing::TestWithParam<TriangleCase>
{
};

// The integrator overshoots after a reset (it starts at 0, not at the bottom of the wave) and is
// left unclamped so that it can settle; only the value handed out is limited.
TEST_P (TriangleOutput, StaysWithinUnitRangeWhileTheIntegratorMayNot)
{
    const auto [hz, integratorLeavesRange] = GetParam();
    Oscillator oscillator;
    oscillator.prepare (44100.0);
    oscillator.setWave (triangle);
    oscillator.setFrequency (hz);

    float largestState = 0.0f;
    int mismatches = 0;

    for (int i = 0; i < 44100; ++i)
    {
        const float value = oscillator.nextSample();
        const float state = oscillator.getTriangleState();
        largestState = std::max (largestState, std::abs (state));

        // Each output must equal the state clamped to [-1, 1]: inside the range it passes through
        // unchanged, and outside it is pinned to the bound.
        if (value != std::clamp (state, -1.0f, 1.0f))
            ++mismatches;
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (largestState > 1.0f, integratorLeavesRange) << "largest |state| " << largestState;
}

// Overshoot is expected at 440 and 1000 Hz but not at 30 Hz or at the 19845 Hz ceiling.
INSTANTIATE_TEST_SUITE_P (Frequencies, TriangleOutput,
                          testing::Values (TriangleCase { 30.0f, false }, TriangleCase { 440.0f, true },
                                           TriangleCase { 1000.0f, true }, TriangleCase { 19845.0f, false }));

//==============================================================================
struct LfoRateCase
{
    float requestedHz;
    float expectedHz;
};

class LfoRate : public testing::TestWithParam<LfoRateCase>
{
};

TEST_P (LfoRate, IsClampedToTheLfoRange)
{
    const auto [requestedHz, expectedHz] = GetParam();
    Lfo lfo;
    lfo.prepare (44100.0);
    lfo.setRate (requestedHz);

    EXPECT_EQ (lfo.getRate(), expectedHz);

    // Sub-1 Hz rates skip the measurement, since three seconds of 0.05 Hz or slower holds less
    // than one cycle.
    if (expectedHz >= 1.0f)
    {
        const auto out = render (lfo, 3 * 44100);
        // The tolerance is 0.1 percent of the rate, e.g. 0.008 Hz at 8 Hz.
        EXPECT_NEAR (audio_analysis::estimateFrequency (out, 44100.0), expectedHz, expectedHz * 1.0e-3);
    }
}

// Requests below 0.01 Hz, including negatives, must clamp up to 0.01 Hz; 55 Hz clamps down to the
// 40 Hz ceiling.
INSTANTIATE_TEST_SUITE_P (Rates, LfoRate,
                          testing::Values (LfoRateCase { 0.001f, 0.01f }, LfoRateCase { -4.0f, 0.01f },
                                           LfoRateCase { 0.01f, 0.01f }, LfoRateCase { 0.05f, 0.05f },
                                           LfoRateCase { 8.0f, 8.0f }, LfoRateCase { 40.0f, 40.0f },
                                           LfoRateCase { 55.0f, 40.0f }));

struct LfoShapeCase
{
    int wave;
    // Expected values at samples 0, 32, 80 and 96 of each 128-sample cycle.
    float atStart, atQuarter, atFiveEighths, atThreeQuarters;
};

class LfoShape : public testing::TestWithParam<LfoShapeCase>
{
};

TEST_P (LfoShape, FollowsItsWaveOverEachCycle)
{
    const auto& c = GetParam();
    Lfo lfo;
    lfo.prepare (4096.0);
    lfo.setRate (32.0f); // 128 samples per cycle, a phase step that float holds exactly
    lfo.setWave (c.wave);

    const auto out = render (lfo, 3 * 128);

    // Checking all three cycles shows the phase wraps back to the same points without drift.
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        const auto* v = out.data() + cycle * 128;
        EXPECT_NEAR (v[0], c.atStart, 1.0e-6) << "cycle " << cycle;
        EXPECT_NEAR (v[32], c.atQuarter, 1.0e-6) << "cycle " << cycle;
        EXPECT_NEAR (v[80], c.atFiveEighths, 1.0e-6) << "cycle " << cycle;
        EXPECT_NEAR (v[96], c.atThreeQuarters, 1.0e-6) << "cycle " << cycle;
    }

    // No sample of any wave may exceed magnitude 1.
    EXPECT_LE (audio_analysis::peak (out.data(), 0, out.size()), 1.0);
}

// The sine starts at 0 and reaches 1 at a quarter cycle. The triangle rises from -1 through 0 to
// its top at half a cycle. The square holds +1 for the first half and -1 for the second.
INSTANTIATE_TEST_SUITE_P (Waves, LfoShape,
                          testing::Values (LfoShapeCase { lfoSine, 0.0f, 1.0f, -0.70710678f, -1.0f },
                                           LfoShapeCase { lfoTriangle, -1.0f, 0.0f, 0.5f, 0.0f },
                                           LfoShapeCase { lfoSquare, 1.0f, 1.0f, -1.0f, -1.0f }));

//==============================================================================
std::vector<float> filterSaw (int mode)
{
    // Renders 4096 samples of a 220 Hz oscillator, left on its initial wave, through the filter in
    // the given mode. The cutoff rises 2 Hz per sample, from 600 to 8790 Hz. Fresh objects on each
    // call make the output depend only on mode, so two calls can be compared exactly.
    Oscillator source;
    source.prepare (44100.0);
    source.setFrequency (220.0f);

    VoiceFilter filter;
    filter.prepare (44100.0, 512);
    filter.setMode (mode);
    filter.setResonance (0.6f);

    std::vector<float> out (4096);

    for (size_t i = 0; i < out.size(); ++i)
    {
        filter.setCutoff (600.0f + 2.0f * (float) i); // a moving cutoff, as the voice drives it
        out[i] = filter.filterSample (source.nextSample());
    }

    return out;
}

class VoiceFilterUnknownMode : public testing::TestWithParam<int>
{
};

// Any mode outside 0, 1 and 2 must match mode 1 sample for sample; modes 0 and 2 must differ from
// it, which proves the comparison can fail.
TEST_P (VoiceFilterUnknownMode, FiltersLikeTheTwelveDecibelLowPass)
{
    const auto twelveDb = filterSaw (1);

    EXPECT_EQ (filterSaw (GetParam()), twelveDb);
    EXPECT_NE (filterSaw (0), twelveDb);
    EXPECT_NE (filterSaw (2), twelveDb);
}

INSTANTIATE_TEST_SUITE_P (Modes, VoiceFilterUnknownMode, testing::Values (-1, 3, 42));
} // namespace
