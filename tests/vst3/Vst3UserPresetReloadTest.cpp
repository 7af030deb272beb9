#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <thread>

// A session saved while a user preset was current, reopened by a host: the plug-in names that
// preset again in the state the host saves next, while the host's program parameter keeps the
// factory program the session was on.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int gravityBass = 5, lastProgram = 16;

const juce::File moduleFile { SONIVERA_VST3_MODULE_FILE };

// The module loaded into this process finds its presets through this process's XDG_CONFIG_HOME,
// which the test main points at a temporary folder.
juce::File userPresetFolder()
{
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    return juce::File (juce::String (config != nullptr ? config : "")).getChildFile ("Orvel Audio Labs/Orvel Sonivera/Presets");
}

// A state as the host keeps it: the plug-in's own XML (JUCE's binary envelope) followed by what
// JUCE's VST3 wrapper appends to it, kept byte for byte.
struct HostState
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock wrapperTail;

    static HostState split (const juce::MemoryBlock& state)
    {
        HostState parts;
        const auto* bytes = static_cast<const char*> (state.getData());

        if (state.getSize() < 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
            return parts;

        const auto ownSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 1; // text and its null

        if (ownSize > state.getSize())
            return parts;

        parts.xml = juce::AudioProcessor::getXmlFromBinary (bytes, (int) ownSize);
        parts.wrapperTail.append (bytes + ownSize, state.getSize() - ownSize);
        return parts;
    }

    juce::MemoryBlock join() const
    {
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        state.append (wrapperTail.getData(), wrapperTail.getSize());
        return state;
    }
};

// What a host does between a restore and the next save: it processes, handing each call's output
// changes to the controller and into the next call.
void play (RawVst3Host& host, int blocks)
{
    std::map<RawVst3Host::ParamId, double> fedBack;

    for (int block = 0; block < blocks; ++block)
    {
        const auto result = host.process (blockSize, fedBack, block == 0 ? std::vector<RawVst3Host::Note> { { 0, 45, true } }
                                                                         : std::vector<RawVst3Host::Note> {});
        host.handOutputToController (result);
        fedBack = result.outputChanges;
    }
}

// The session: Gravity Bass picked from the host's program list, the filter turned down, saved.
juce::MemoryBlock makeGravityBassSession()
{
    RawVst3Host host (moduleFile);

    if (! host.isLoaded())
    {
        ADD_FAILURE() << host.error;
        return {};
    }

    host.startProcessing (sampleRate, blockSize);
    std::thread hostThread ([&] { host.setParamNormalized (host.getProgramParameter(), (double) gravityBass / lastProgram); });
    hostThread.join();
    play (host, 2);
    host.setParamNormalized (host.findParameter ("Filter Cutoff"), 0.3);
    play (host, 2);
    return host.getState();
}

const juce::String cutoffId { "filter.cutoff" };
constexpr double presetFileCutoffHz = 5000.0;

double cutoffOf (const juce::XmlElement& state)
{
    const auto* parameters = state.getChildByName ("CaldrinParameters");
    const auto* cutoff = parameters != nullptr ? parameters->getChildByAttribute ("id", cutoffId) : nullptr;
    return cutoff != nullptr ? cutoff->getDoubleAttribute ("value") : -1.0;
}

// A preset file of that name in the plug-in's format: the session's sound as it was saved, before
// the filter was moved once more.
void writeUserPresetFile (const juce::File& file, const juce::String& name, const juce::XmlElement& sessionXml)
{
    juce::XmlElement preset ("SoniveraPreset");
    preset.setAttribute ("plugin", "Orvel Sonivera");
    preset.setAttribute ("version", "1.0.0");
    preset.setAttribute ("presetName", name);
    preset.setAttribute ("category", "Night Bass");
    preset.setAttribute ("author", "User");
    preset.setAttribute ("description", "Gravity Bass with the filter turned down.");
    auto* values = preset.createNewChildElement ("Parameters");

    if (const auto* parameters = sessionXml.getChildByName ("CaldrinParameters"))
    {
        for (const auto* param : parameters->getChildWithTagNameIterator ("PARAM"))
        {
            auto* value = values->createNewChildElement ("Parameter");
            value->setAttribute ("id", param->getStringAttribute ("id"));
            value->setAttribute ("value", param->getStringAttribute ("id") == cutoffId ? presetFileCutoffHz
                                                                                        : param->getDoubleAttribute ("value"));
        }
    }

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.writeTo (file));
}
} // namespace

TEST (Vst3UserPresetReload, TheNextSavedStateNamesTheUserPresetTheSessionWasSavedOn)
{
    const auto session = makeGravityBassSession();
    auto parts = HostState::split (session);
    ASSERT_NE (parts.xml, nullptr);
    ASSERT_EQ (parts.xml->getIntAttribute ("factoryPresetIndex", -1), gravityBass);
    ASSERT_EQ (parts.xml->getStringAttribute ("presetName"), "Gravity Bass");
    ASSERT_GT (parts.wrapperTail.getSize(), 0u);
    const double sessionCutoffHz = cutoffOf (*parts.xml);
    ASSERT_NEAR (sessionCutoffHz, 20.0 + 19980.0 * std::pow (0.3, 4.0), 0.01);

    struct Case
    {
        const char* what;
        juce::String name;
        bool fileInFolder;
    };

    // The name a save of the factory preset's sound gives, and one with XML's special characters
    // and letters outside ASCII that no file in the folder has.
    const Case cases[] = {
        { "the preset file is in the folder", "Gravity Bass User", true },
        { "no preset file of that name", juce::String::fromUTF8 ("Sp\xc3\xa4te Glocke & <Bass>"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = userPresetFolder().getChildFile (c.name).withFileExtension ("soniverapreset");

        if (c.fileInFolder)
        {
            ASSERT_NO_FATAL_FAILURE (writeUserPresetFile (file, c.name, *parts.xml));
        }

        parts.xml->setAttribute ("presetName", c.name);
        const auto savedOnUserPreset = parts.join();

        // Reopened by a host whose instance starts on the first program.
        RawVst3Host reopened (moduleFile);
        ASSERT_TRUE (reopened.isLoaded()) << reopened.error;
        reopened.startProcessing (sampleRate, blockSize);
        ASSERT_EQ (reopened.getParamNormalized (reopened.getProgramParameter()), 0.0);
        ASSERT_TRUE (reopened.setState (savedOnUserPreset));
        play (reopened, 4);

        EXPECT_EQ (reopened.getParamNormalized (reopened.getProgramParameter()), (double) gravityBass / lastProgram);

        const auto savedAgain = HostState::split (reopened.getState());
        ASSERT_NE (savedAgain.xml, nullptr);
        EXPECT_EQ (savedAgain.xml->getStringAttribute ("presetName"), c.name);
        EXPECT_EQ (savedAgain.xml->getIntAttribute ("factoryPresetIndex", -1), gravityBass);

        // Naming the preset brings none of its sound: the session's filter stays, neither Gravity
        // Bass's 720 Hz nor the file's.
        EXPECT_DOUBLE_EQ (cutoffOf (*savedAgain.xml), sessionCutoffHz);

        file.deleteFile();
    }
}
