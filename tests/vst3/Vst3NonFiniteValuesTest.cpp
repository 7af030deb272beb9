#include "RawVst3Host.h"

#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// A host may write NaN or an infinity to any parameter, through the controller or as a point in a
// process call's parameter queue. Two instances play the same held chord; one of them gets the
// bad values, parameter by parameter, and must go on sounding exactly like the other.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numOwnParameters = 36;

const juce::File moduleFile { SONIVERA_VST3_MODULE_FILE };

struct Pair
{
    Pair() : host (moduleFile), twin (moduleFile) {}

    // One process call on each, the host's output changes handed back as a host does.
    void play (const std::map<RawVst3Host::ParamId, double>& hostInput = {}, const std::vector<RawVst3Host::Note>& notes = {})
    {
        auto input = hostFeedback;
        input.insert (hostInput.begin(), hostInput.end());
        hostBlock = host.process (blockSize, input, notes);
        host.handOutputToController (hostBlock);
        hostFeedback = hostBlock.outputChanges;

        twinBlock = twin.process (blockSize, twinFeedback, notes);
        twin.handOutputToController (twinBlock);
        twinFeedback = twinBlock.outputChanges;
    }

    // A host's own edit through the controller; it sends that value from now on, not what it
    // last heard from the plug-in.
    void editOnHost (RawVst3Host::ParamId id, double value)
    {
        host.setParamNormalized (id, value);
        hostFeedback.erase (id);
    }

    void editOnTwin (RawVst3Host::ParamId id, double value)
    {
        twin.setParamNormalized (id, value);
        twinFeedback.erase (id);
    }

    RawVst3Host host, twin;
    RawVst3Host::ProcessResult hostBlock, twinBlock;
    std::map<RawVst3Host::ParamId, double> hostFeedback, twinFeedback;
};

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); });
}

enum class Route { controller, processQueue };
} // namespace

TEST (Vst3NonFiniteValues, NeverReachTheSoundAndLeaveEveryParameterAsItWas)
{
    Pair pair;
    ASSERT_TRUE (pair.host.isLoaded()) << pair.host.error;
    ASSERT_TRUE (pair.twin.isLoaded()) << pair.twin.error;
    pair.host.startProcessing (sampleRate, blockSize);
    pair.twin.startProcessing (sampleRate, blockSize);

    // The Init Patch holds a chord at its sustain level for as long as the keys are down.
    pair.play ({}, { { 0, 57, true }, { 0, 64, true }, { 0, 69, true } });

    for (int block = 0; block < 8; ++block)
        pair.play();

    ASSERT_GT (audio_analysis::rms (pair.hostBlock.left.data(), 0, blockSize), 0.05);

    const auto& parameters = pair.host.getParameters();
    ASSERT_GE (parameters.size(), (size_t) numOwnParameters);
    constexpr double infinity = std::numeric_limits<double>::infinity();

    for (int index = 0; index < numOwnParameters; ++index)
    {
        const auto& parameter = parameters[(size_t) index];

        for (const double bad : { std::numeric_limits<double>::quiet_NaN(), infinity, -infinity })
        {
            for (const auto route : { Route::controller, Route::processQueue })
            {
                SCOPED_TRACE (parameter.title + " = " + juce::String (bad)
                              + (route == Route::controller ? " through the controller" : " in the process queue"));
                const double before = pair.host.getParamNormalized (parameter.id);
                ASSERT_EQ (before, pair.twin.getParamNormalized (parameter.id));

                // JUCE's controller limits what it is given to 0..1 before anything else, which
                // turns an infinity into the end of the range, a finite value the twin gets too;
                // NaN passes that limit. The process queue passes all of them on as they are.
                const bool becomesRangeEnd = route == Route::controller && ! std::isnan (bad);

                if (route == Route::controller)
                {
                    pair.editOnHost (parameter.id, bad);

                    if (becomesRangeEnd)
                        pair.editOnTwin (parameter.id, bad > 0 ? 1.0 : 0.0);

                    pair.play();
                }
                else
                {
                    pair.play ({ { parameter.id, bad } });
                }

                EXPECT_TRUE (allFinite (pair.hostBlock.left) && allFinite (pair.hostBlock.right));

                // (At the range's end the noise level would play each instance's own random noise.)
                if (! becomesRangeEnd)
                {
                    EXPECT_TRUE (pair.hostBlock.left == pair.twinBlock.left && pair.hostBlock.right == pair.twinBlock.right)
                        << "the sound changed";
                    EXPECT_GT (audio_analysis::rms (pair.hostBlock.left.data(), 0, blockSize), 0.05);
                    EXPECT_EQ (pair.host.getParamNormalized (parameter.id), before);
                }

                EXPECT_EQ (pair.host.getParamNormalized (parameter.id), pair.twin.getParamNormalized (parameter.id));
                EXPECT_TRUE (pair.host.getState() == pair.twin.getState()) << "the saved states differ";

                // Back to where both were, for the next case.
                if (becomesRangeEnd)
                {
                    pair.editOnHost (parameter.id, before);
                    pair.editOnTwin (parameter.id, before);
                    pair.play();
                    pair.play();
                }

                if (HasFailure())
                    return;
            }
        }
    }
}
