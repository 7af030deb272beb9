#include "RawVst3Host.h"

#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <thread>

// A project reopened the way Ardour reopens one: the host re-selects the saved program through the
// program-change parameter on its own thread (never the plug-in's message thread), then restores
// the saved state, then processes, handing every output parameter change back to the controller
// and into the next call, as hosts do. The state must win.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int gravityBass = 5, lastProgram = 16;
constexpr double tweakedCutoff = 0.2, tweakedVolume = 0.25; // normalised, as the user left them

const juce::File moduleFile { SONIVERA_VST3_MODULE_FILE };

// Processes `blocks` calls the way a host does: each call's output changes go to the controller
// and into the next call. A note starts with the first call and is held; with `bypassFirst` the
// host bypasses the first call.
std::vector<float> play (RawVst3Host& host, int blocks, bool startNote, bool bypassFirst = false)
{
    std::vector<float> left;
    std::map<RawVst3Host::ParamId, double> fedBack;
    RawVst3Host::ParamId bypass = 0;

    for (const auto& parameter : host.getParameters())
        if (parameter.isBypass)
            bypass = parameter.id;

    for (int block = 0; block < blocks; ++block)
    {
        std::vector<RawVst3Host::Note> notes;
        auto input = fedBack;

        if (startNote && block == (bypassFirst ? 1 : 0))
            notes.push_back ({ 0, 57, true });

        if (bypassFirst && block < 2)
            input[bypass] = block == 0 ? 1.0 : 0.0;

        const auto result = host.process (blockSize, input, notes);
        host.handOutputToController (result);
        fedBack = result.outputChanges;
        left.insert (left.end(), result.left.begin(), result.left.end());
    }

    return left;
}

void selectProgramOnAHostThread (RawVst3Host& host, int program)
{
    std::thread hostThread ([&] { host.setParamNormalized (host.getProgramParameter(), (double) program / lastProgram); });
    hostThread.join();
}

// A parameter's plain value in the plug-in's own part of a state the host saved.
double savedValue (const juce::MemoryBlock& state, const juce::String& parameterId)
{
    const auto* bytes = static_cast<const char*> (state.getData());

    if (state.getSize() < 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return -1.0;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, juce::jmin (length, (int) state.getSize() - 8)));

    if (xml == nullptr)
        return -1.0;

    if (const auto* parameters = xml->getChildByName ("CaldrinParameters"))
        for (const auto* param : parameters->getChildIterator())
            if (param->getStringAttribute ("id") == parameterId)
                return param->getDoubleAttribute ("value");

    return -1.0;
}

// The user's session: Gravity Bass, picked from the host's program list, with the filter nearly
// closed and the volume down.
juce::MemoryBlock makeTweakedSession()
{
    RawVst3Host host (moduleFile);

    if (! host.isLoaded())
    {
        ADD_FAILURE() << host.error;
        return {};
    }

    host.startProcessing (sampleRate, blockSize);
    selectProgramOnAHostThread (host, gravityBass);
    play (host, 2, false);
    host.setParamNormalized (host.findParameter ("Filter Cutoff"), tweakedCutoff);
    host.setParamNormalized (host.findParameter ("Master Volume"), tweakedVolume);
    play (host, 2, false);
    return host.getState();
}
} // namespace

TEST (Vst3SessionReload, TheSavedStateWinsOverTheProgramSelectedBeforeIt)
{
    const auto session = makeTweakedSession();
    ASSERT_GT (session.getSize(), 0u);
    const double savedCutoffHz = savedValue (session, "filter.cutoff");
    ASSERT_NEAR (savedCutoffHz, 20.0 + 19980.0 * std::pow (tweakedCutoff, 4.0), 0.01);
    ASSERT_NEAR (savedValue (session, "master.volume"), tweakedVolume, 1e-6);

    // The first call after the restore may be bypassed: that one must not let the program's values
    // through either.
    for (const bool bypassFirst : { false, true })
    {
        SCOPED_TRACE (bypassFirst ? "first call bypassed" : "first call processed");

        // What the session sounds like when only the state is restored.
        RawVst3Host reference (moduleFile);
        ASSERT_TRUE (reference.isLoaded()) << reference.error;
        reference.startProcessing (sampleRate, blockSize);
        ASSERT_TRUE (reference.setState (session));
        const auto expectedSound = play (reference, 94, true, bypassFirst); // about a second

        // And reopened as Ardour does it.
        RawVst3Host reopened (moduleFile);
        ASSERT_TRUE (reopened.isLoaded()) << reopened.error;
        reopened.startProcessing (sampleRate, blockSize);
        selectProgramOnAHostThread (reopened, gravityBass);
        ASSERT_TRUE (reopened.setState (session));
        const auto sound = play (reopened, 94, true, bypassFirst);

        EXPECT_NEAR (reopened.getParamNormalized (reopened.findParameter ("Filter Cutoff")), tweakedCutoff, 1e-4);
        EXPECT_NEAR (reopened.getParamNormalized (reopened.findParameter ("Master Volume")), tweakedVolume, 1e-6);
        EXPECT_EQ (reopened.getParamNormalized (reopened.getProgramParameter()), (double) gravityBass / lastProgram);

        // The host shows every parameter as the state has it, and so does the next saved state.
        for (const auto& parameter : reopened.getParameters())
        {
            if (! parameter.isProgramChange && ! parameter.title.startsWith ("MIDI CC"))
            {
                EXPECT_EQ (reopened.getParamNormalized (parameter.id), reference.getParamNormalized (parameter.id)) << parameter.title;
            }
        }

        const auto savedAgain = reopened.getState();
        EXPECT_DOUBLE_EQ (savedValue (savedAgain, "filter.cutoff"), savedCutoffHz);
        EXPECT_DOUBLE_EQ (savedValue (savedAgain, "master.volume"), savedValue (session, "master.volume"));

        // And it sounds as saved, sample for sample. Gravity Bass's own 720 Hz filter and 0.66
        // volume would play the held note over a hundred times louder in its second half.
        ASSERT_EQ (sound.size(), expectedSound.size());
        const auto level = audio_analysis::rms (sound.data(), sound.size() / 2, sound.size());
        const auto expectedLevel = audio_analysis::rms (expectedSound.data(), expectedSound.size() / 2, expectedSound.size());
        EXPECT_GT (expectedLevel, 1e-4);
        EXPECT_EQ (level, expectedLevel);
        EXPECT_TRUE (sound == expectedSound);
    }
}
