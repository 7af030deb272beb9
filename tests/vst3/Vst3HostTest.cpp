#include "Vst3TestHost.h"

#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>

using vst3_test_host::HostedRenderer;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int continuous = 0; // a parameter the host is given no step count for

std::uint32_t fourCharCode (const char (&code)[5])
{
    return ((std::uint32_t) (unsigned char) code[0] << 24) | ((std::uint32_t) (unsigned char) code[1] << 16)
         | ((std::uint32_t) (unsigned char) code[2] << 8) | (std::uint32_t) (unsigned char) code[3];
}

// JUCE's VST3 wrapper turns a parameter's text identifier into the numeric VST3 id that hosts
// store in sessions and automation: the identifier's hash with the top bit cleared (the
// Studio One compatible form, on by default).
juce::String vst3IdOf (const char* parameterId)
{
    return juce::String ((std::uint32_t) juce::String (parameterId).hashCode() & 0x7fffffffu);
}

juce::String vst3IdOf (std::uint32_t numericId) { return juce::String (numericId); }

juce::String hostIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return "(not a hosted parameter)";
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    int steps;               // discrete steps the host is told about, or `continuous`
    const char* defaultText; // the host's text for the default value
};

// JUCE 7.0.5 marks only choice and bool parameters as discrete; int parameters reach the host as
// continuous ones. Float texts carry as many decimals as the parameter's step has.
const ExpectedParameter expectedParameters[] = {
    { "osc1.wave", "Oscillator 1 Wave", "", 4, "Saw" },
    { "osc1.octave", "Oscillator 1 Octave", "", continuous, "0" },
    { "osc1.semitone", "Oscillator 1 Semitone", "", continuous, "0" },
    { "osc1.fine", "Oscillator 1 Fine Tune", "cents", continuous, "0.0" },
    { "osc1.level", "Oscillator 1 Level", "", continuous, "0.800" },
    { "osc1.on", "Oscillator 1 On", "", 2, "On" },
    { "osc2.wave", "Oscillator 2 Wave", "", 4, "Saw" },
    { "osc2.octave", "Oscillator 2 Octave", "", continuous, "0" },
    { "osc2.semitone", "Oscillator 2 Semitone", "", continuous, "0" },
    { "osc2.fine", "Oscillator 2 Fine Tune", "cents", continuous, "0.0" },
    { "osc2.level", "Oscillator 2 Level", "", continuous, "0.000" },
    { "osc2.on", "Oscillator 2 On", "", 2, "Off" },
    { "noise.level", "Noise Level", "", continuous, "0.000" },
    { "filter.type", "Filter Type", "", 3, "Low-pass 24 dB" },
    { "filter.cutoff", "Filter Cutoff", "Hz", continuous, "9000.00" },
    { "filter.resonance", "Filter Resonance", "", continuous, "0.200" },
    { "filter.envAmount", "Filter Env Amount", "", continuous, "0.000" },
    { "amp.attack", "Amp Attack", "s", continuous, "0.010" },
    { "amp.decay", "Amp Decay", "s", continuous, "0.350" },
    { "amp.sustain", "Amp Sustain", "", continuous, "0.800" },
    { "amp.release", "Amp Release", "s", continuous, "0.180" },
    { "fenv.attack", "Filter Attack", "s", continuous, "0.010" },
    { "fenv.decay", "Filter Decay", "s", continuous, "0.350" },
    { "fenv.sustain", "Filter Sustain", "", continuous, "0.000" },
    { "fenv.release", "Filter Release", "s", continuous, "0.180" },
    { "lfo.wave", "LFO Wave", "", 3, "Sine" },
    { "lfo.rate", "LFO Rate", "Hz", continuous, "5.000" },
    { "lfo.sync", "LFO Tempo Sync", "", 2, "Off" },
    { "lfo.division", "LFO Division", "", 6, "1/4" },
    { "lfo.amount", "LFO Amount", "", continuous, "0.000" },
    { "lfo.destination", "LFO Destination", "", 3, "Pitch" },
    { "voice.mode", "Voice Mode", "", 2, "Poly" },
    { "master.volume", "Master Volume", "", continuous, "0.750" },
    { "ui.hints", "Learning Hints", "", 2, "On" },
    { "ui.theme", "Theme", "", 2, "Plasma Dark" },
    { "ui.size", "UI Size", "%", continuous, "100" },
};

const char* const factoryProgramNames[] = {
    "Init Patch",          "Oscilloscope Saw Lesson", "Warm Square Classroom", "Neon Glass Pluck",
    "Velvet Beginner Pad", "Gravity Bass",            "Moonlit Mono Lead",     "Waterline Arp",
    "Filter Classroom Sweep", "Noise Riser Lab",      "Aftertouch Bloom",      "Two-Osc Detune Choir",
    "Subtle Triangle Keys", "Chiptune Gate",          "Dark Sync Bass",        "Prism Bell",
    "Airwave Drone",
};

constexpr int numFactoryPrograms = (int) std::size (factoryProgramNames);

// JUCE's wrapper stands in for MIDI controllers with one parameter per channel and controller
// number (128 controllers plus aftertouch and pitch bend), numbered from 'mcm\0'.
constexpr int midiChannels = 16, controllersPerChannel = 130;
constexpr std::uint32_t firstMidiControllerId = 0x6d636d00;

juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }

int seconds (double s) { return (int) std::lround (s * sampleRate); }

double frequencyOf (const std::vector<float>& samples, double fromSeconds, double toSeconds)
{
    return audio_analysis::estimateFrequency (samples.data(), (std::size_t) seconds (fromSeconds),
                                              (std::size_t) seconds (toSeconds), sampleRate);
}

double peakOf (const std::vector<float>& samples, double fromSeconds, double toSeconds)
{
    return audio_analysis::peak (samples.data(), (std::size_t) seconds (fromSeconds), (std::size_t) seconds (toSeconds));
}

double rmsOf (const std::vector<float>& samples, double fromSeconds, double toSeconds)
{
    return audio_analysis::rms (samples.data(), (std::size_t) seconds (fromSeconds), (std::size_t) seconds (toSeconds));
}

// Equal tempering from A4 = 440 Hz. The zero-crossing estimate over 0.4 s of a steady tone is far
// better than this; a voice off by a few cents fails.
double expectedPitch (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
double pitchTolerance (int note) { return expectedPitch (note) * 0.0005; } // under one cent

// Each test gets a fresh instance of the built module, created and prepared as a host does
// before it starts its audio callback.
class HostedSonivera : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = vst3_test_host::loadBuiltPlugin (sampleRate, blockSize, error);

        if (instance == nullptr)
            ADD_FAILURE() << "the built VST3 module did not load: " << error;

        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
    {
        auto instance = load();

        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);

        return instance;
    }
};

TEST (Vst3Scan, ListsOneSynthInstrumentFromOrvelLabs)
{
    const auto found = vst3_test_host::scanBuiltBundle();
    ASSERT_EQ (found.size(), 1) << vst3_test_host::builtBundle().getFullPathName();
    const auto& description = *found.getFirst();

    EXPECT_EQ (description.name, "Orvel Sonivera");
    EXPECT_EQ (description.descriptiveName, "Orvel Sonivera");
    EXPECT_EQ (description.manufacturerName, "Orvel Labs");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.version, SONIVERA_EXPECTED_VERSION);
    EXPECT_TRUE (description.isInstrument);
    // The sub-categories exactly as JUCE 7.0.5 writes them from the build's category list; later
    // JUCE versions put "Instrument" in front once more.
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_FALSE (description.hasSharedContainer);
    EXPECT_EQ (juce::File (description.fileOrIdentifier), vst3_test_host::builtBundle());

    // Hosts key their sessions on the audio module's class id, which JUCE builds from two fixed
    // words and the manufacturer and plug-in codes; the description carries its hash.
    std::uint32_t classIdHash = 0;

    for (auto word : { 0xABCDEF01u, 0x9182FAEBu, fourCharCode ("Orvl"), fourCharCode ("Orsv") })
        classIdHash = classIdHash * 31u + word;

    EXPECT_EQ ((std::uint32_t) description.uniqueId, classIdHash);
}

TEST_F (HostedSonivera, ShowsOneStereoOutputAndTakesMidi)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Orvel Sonivera");
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // A host asks about layouts before it activates the plug-in; only then does JUCE pass the
    // question on to the module.
    const auto outputOnly = [] (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (outputOnly (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (outputOnly (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (outputOnly (juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (outputOnly (juce::AudioChannelSet::quadraphonic())));

    plugin->prepareToPlay (sampleRate, blockSize);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 8.0);
}

TEST_F (HostedSonivera, PlaysOnAMonoTrack)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    plugin->prepareToPlay (sampleRate, blockSize);
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 1);

    HostedRenderer renderer (*plugin);
    renderer.render (seconds (0.5), { { 0, noteOn (69) } });
    EXPECT_GT (rmsOf (renderer.left, 0.05, 0.45), 0.05);
    EXPECT_NEAR (frequencyOf (renderer.left, 0.05, 0.45), expectedPitch (69), pitchTolerance (69));
}

TEST_F (HostedSonivera, ListsTheParametersInOrderThenTheWrappersOwn)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = plugin->getParameters();
    constexpr int numOwn = (int) std::size (expectedParameters);
    ASSERT_EQ (parameters.size(), numOwn + 2 + midiChannels * controllersPerChannel);

    for (int i = 0; i < numOwn; ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& parameter = *parameters[i];
        SCOPED_TRACE (juce::String (i) + " " + expected.id);

        EXPECT_EQ (parameter.getName (1024), expected.name);
        EXPECT_EQ (parameter.getLabel(), expected.label);
        EXPECT_EQ (hostIdOf (parameter), vst3IdOf (expected.id));
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_EQ (parameter.isDiscrete(), expected.steps != continuous);
        EXPECT_EQ (parameter.getNumSteps(), expected.steps != continuous ? expected.steps
                                                                          : juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 1024), expected.defaultText);
    }

    // VST3 requires a bypass parameter; the processor has none, so the wrapper adds its own
    // with the fixed id 'byps', and the host recognises it as the bypass.
    const auto& bypass = *parameters[numOwn];
    EXPECT_EQ (bypass.getName (1024), "Bypass");
    EXPECT_EQ (hostIdOf (bypass), vst3IdOf (fourCharCode ("byps")));
    EXPECT_EQ (bypass.getNumSteps(), 2);
    EXPECT_TRUE (bypass.isAutomatable());
    EXPECT_EQ (plugin->getBypassParameter(), &bypass);

    // With more than one program the wrapper publishes them through a program parameter 'prst'.
    const auto& program = *parameters[numOwn + 1];
    EXPECT_EQ (program.getName (1024), "Program");
    EXPECT_EQ (hostIdOf (program), vst3IdOf (fourCharCode ("prst")));
    EXPECT_EQ (program.getNumSteps(), numFactoryPrograms);
    EXPECT_TRUE (program.isAutomatable());

    for (int channel = 0; channel < midiChannels; ++channel)
    {
        for (int controller = 0; controller < controllersPerChannel; ++controller)
        {
            const int index = channel * controllersPerChannel + controller;
            const auto& parameter = *parameters[numOwn + 2 + index];
            const auto expectedName = "MIDI CC " + juce::String (channel) + "|" + juce::String (controller);

            if (parameter.getName (1024) != expectedName || hostIdOf (parameter) != vst3IdOf (firstMidiControllerId + (std::uint32_t) index)
                || parameter.isAutomatable())
            {
                ADD_FAILURE() << "controller parameter " << index << ": \"" << parameter.getName (1024) << "\" id "
                              << hostIdOf (parameter) << (parameter.isAutomatable() ? " automatable" : "");
                return;
            }
        }
    }
}

TEST_F (HostedSonivera, ListsTheFactoryProgramsAndSwitchesBetweenThem)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), numFactoryPrograms);
    EXPECT_EQ (plugin->getCurrentProgram(), 0);

    for (int k = 0; k < numFactoryPrograms; ++k)
        EXPECT_EQ (plugin->getProgramName (k), factoryProgramNames[k]) << k;

    auto* program = vst3_test_host::findParameter (*plugin, "Program");
    ASSERT_NE (program, nullptr);

    for (int k = numFactoryPrograms; --k >= 0;)
    {
        plugin->setCurrentProgram (k);
        EXPECT_EQ (plugin->getCurrentProgram(), k);
        EXPECT_EQ (program->getCurrentValueAsText(), factoryProgramNames[k]) << k;
    }
}

TEST_F (HostedSonivera, ProgramChangeReachesTheSoundAndTheSavedSession)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    // Gravity Bass: mono, oscillators an octave down, cutoff 720 Hz. Its filter envelope sweeps
    // the filter's phase for its first 0.32 s, so the pitch is measured after that.
    plugin->setCurrentProgram (5);
    HostedRenderer bass (*plugin);
    bass.render (seconds (1.0), { { 0, noteOn (69) } });
    EXPECT_NEAR (frequencyOf (bass.left, 0.5, 1.0), expectedPitch (57), pitchTolerance (57));

    // JUCE's host keeps its own copy of every parameter value. On Linux the plug-in hands the
    // values of a program switch back only as output changes of the next block (the switch does
    // not arrive on what the plug-in takes for its message thread), and JUCE 7.0.5's host passes
    // those to the controller without updating its copy. It re-reads the controller when it
    // restores a session, which is when the new values show.
    juce::MemoryBlock session;
    plugin->getStateInformation (session);
    plugin->setStateInformation (session.getData(), (int) session.getSize());

    EXPECT_EQ (plugin->getCurrentProgram(), 5);
    EXPECT_EQ (vst3_test_host::findParameter (*plugin, "Voice Mode")->getCurrentValueAsText(), "Mono");
    EXPECT_EQ (vst3_test_host::findParameter (*plugin, "Filter Cutoff")->getCurrentValueAsText(), "720.00");
    EXPECT_EQ (vst3_test_host::findParameter (*plugin, "Oscillator 1 Wave")->getCurrentValueAsText(), "Square");
    EXPECT_EQ (vst3_test_host::findParameter (*plugin, "Oscillator 1 Octave")->getCurrentValueAsText(), "-1");

    // And back to the Init Patch: the saw at pitch again.
    plugin->setCurrentProgram (0);
    HostedRenderer init (*plugin);
    init.render (seconds (0.5), { { 0, noteOn (69) } });
    EXPECT_NEAR (frequencyOf (init.left, 0.05, 0.45), expectedPitch (69), pitchTolerance (69));
}

TEST_F (HostedSonivera, IsSilentUntilANoteThenPlaysItAtPitch)
{
    for (const int note : { 69, 60 })
    {
        SCOPED_TRACE (note);
        auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);

        HostedRenderer renderer (*plugin);
        renderer.render (seconds (0.25));
        EXPECT_EQ (peakOf (renderer.left, 0.0, 0.25), 0.0);
        EXPECT_EQ (peakOf (renderer.right, 0.0, 0.25), 0.0);

        renderer.render (seconds (0.5), { { 0, noteOn (note) } });
        EXPECT_GT (rmsOf (renderer.left, 0.3, 0.75), 0.05);
        EXPECT_NEAR (frequencyOf (renderer.left, 0.3, 0.75), expectedPitch (note), pitchTolerance (note));
        EXPECT_EQ (renderer.right, renderer.left);
    }
}

TEST_F (HostedSonivera, NoteOffFadesOverTheReleaseIntoSilence)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    // Init Patch: amp release 0.18 s.
    HostedRenderer renderer (*plugin);
    renderer.render (seconds (1.0), { { 0, noteOn (69) }, { seconds (0.3), noteOff (69) } });

    const double held = rmsOf (renderer.left, 0.2, 0.3);
    EXPECT_GT (held, 0.05);
    EXPECT_GT (rmsOf (renderer.left, 0.31, 0.33), 0.2 * held); // no cut at the note-off
    EXPECT_LT (rmsOf (renderer.left, 0.44, 0.46), 0.5 * held);
    EXPECT_EQ (peakOf (renderer.left, 0.5, 1.0), 0.0);
    EXPECT_EQ (peakOf (renderer.right, 0.5, 1.0), 0.0);
}

TEST_F (HostedSonivera, HostParameterChangesReachTheAudio)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    auto* volume = vst3_test_host::findParameter (*plugin, "Master Volume");
    auto* octave = vst3_test_host::findParameter (*plugin, "Oscillator 1 Octave");
    ASSERT_NE (volume, nullptr);
    ASSERT_NE (octave, nullptr);

    octave->setValueNotifyingHost (octave->getValueForText ("1"));
    HostedRenderer renderer (*plugin);
    renderer.render (seconds (0.5), { { 0, noteOn (69) } });
    EXPECT_NEAR (frequencyOf (renderer.left, 0.05, 0.45), expectedPitch (81), pitchTolerance (81));

    // Volume 0 ramps down over 20 ms and then gives exact silence with the note still held.
    volume->setValueNotifyingHost (0.0f);
    renderer.render (seconds (0.2));
    EXPECT_EQ (peakOf (renderer.left, 0.55, 0.7), 0.0);
}

TEST_F (HostedSonivera, TwoInstancesPlayIndependently)
{
    auto first = loadPrepared();
    auto second = loadPrepared();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // The second one switches to Gravity Bass (oscillators an octave down); the first stays on
    // the Init Patch.
    second->setCurrentProgram (5);
    HostedRenderer a (*first), b (*second);
    const auto noteAtStart = [] (int block, int note)
    {
        return block == 0 ? std::vector<HostedRenderer::Event> { { 0, noteOn (note) } }
                          : std::vector<HostedRenderer::Event> {};
    };

    // Interleaved blocks, as a host's callback runs its tracks: only the first one gets a note.
    const int blocksPerHalfSecond = seconds (0.5) / blockSize;

    for (int block = 0; block < blocksPerHalfSecond; ++block)
    {
        a.render (blockSize, noteAtStart (block, 69));
        b.render (blockSize);
    }

    EXPECT_NEAR (frequencyOf (a.left, 0.05, 0.45), expectedPitch (69), pitchTolerance (69));
    EXPECT_EQ (peakOf (b.left, 0.0, 0.45), 0.0);

    // Now the second plays its own note while the first keeps sounding; Gravity Bass is measured
    // once its filter envelope has settled.
    for (int block = 0; block < 2 * blocksPerHalfSecond; ++block)
    {
        a.render (blockSize);
        b.render (blockSize, noteAtStart (block, 60));
    }

    const double start = (double) (blocksPerHalfSecond * blockSize) / sampleRate;
    EXPECT_NEAR (frequencyOf (a.left, start + 0.05, start + 0.95), expectedPitch (69), pitchTolerance (69));
    EXPECT_NEAR (frequencyOf (b.left, start + 0.5, start + 0.95), expectedPitch (48), pitchTolerance (48));
}
} // namespace

TEST_F (HostedSonivera, SessionStoredByTheHostRestoresIntoAFreshInstance)
{
    auto original = loadPrepared();
    ASSERT_NE (original, nullptr);

    // A user's session: factory program 9, then edits made through the host. JUCE's host hands
    // both to the plug-in with the next block, so each gets a block of its own.
    original->setCurrentProgram (9);
    HostedRenderer (*original).render (blockSize);
    // Noise Riser Lab is all noise; the edits bring oscillator 1 back, an octave up.
    vst3_test_host::findParameter (*original, "Oscillator 1 On")->setValueNotifyingHost (1.0f);
    vst3_test_host::findParameter (*original, "Oscillator 1 Level")->setValueNotifyingHost (0.8f);
    vst3_test_host::findParameter (*original, "Noise Level")->setValueNotifyingHost (0.0f);
    auto* octave = vst3_test_host::findParameter (*original, "Oscillator 1 Octave");
    octave->setValueNotifyingHost (octave->getValueForText ("1"));
    auto* cutoff = vst3_test_host::findParameter (*original, "Filter Cutoff");
    cutoff->setValueNotifyingHost (cutoff->getValueForText ("5000"));
    HostedRenderer (*original).render (blockSize); // the edits reach the plug-in with a block

    juce::MemoryBlock session;
    original->getStateInformation (session);
    ASSERT_GT (session.getSize(), 0u);

    auto restored = loadPrepared();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (session.getData(), (int) session.getSize());

    EXPECT_EQ (restored->getCurrentProgram(), 9);

    // Every one of the 36 parameters comes back as the host shows it (the original re-reads its
    // own values when given its session back).
    original->setStateInformation (session.getData(), (int) session.getSize());
    const auto& originalParameters = original->getParameters();
    const auto& restoredParameters = restored->getParameters();

    for (int i = 0; i < 36; ++i)
        EXPECT_EQ (restoredParameters[i]->getCurrentValueAsText(), originalParameters[i]->getCurrentValueAsText())
            << restoredParameters[i]->getName (64);

    EXPECT_EQ (vst3_test_host::findParameter (*restored, "Oscillator 1 Octave")->getCurrentValueAsText(), "1");
    EXPECT_EQ (vst3_test_host::findParameter (*restored, "Filter Cutoff")->getCurrentValueAsText(), "5000.00");

    // And it sounds like the session: oscillator 1 an octave up, no noise. (The patch decays to
    // silence by 1.18 s; its filter sweeps, which moves the phase a little, so the tolerance is wider.)
    HostedRenderer renderer (*restored);
    renderer.render (seconds (1.0), { { 0, noteOn (69) } });
    EXPECT_NEAR (frequencyOf (renderer.left, 0.4, 1.0), expectedPitch (81), 4.0 * pitchTolerance (81));
}
