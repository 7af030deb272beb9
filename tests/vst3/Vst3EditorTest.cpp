#include "Vst3TestHost.h"
#include "support/OnScreen.h"
#include "support/UnusedDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The plug-in's debug log inside this test process's own application-data folder.
juce::File pluginLogFile()
{
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    return juce::File (juce::String (config != nullptr ? config : ""))
        .getChildFile ("Orvel Labs").getChildFile ("Orvel Sonivera").getChildFile ("Logs").getChildFile ("OrvelSynth.log");
}

// The messages the plug-in logged since construction.
class PluginLogWatch
{
public:
    juce::StringArray messages() const
    {
        juce::FileInputStream in (pluginLogFile());
        juce::StringArray result;

        if (! in.openedOk())
            return result;

        in.setPosition (offset);
        juce::StringArray lines;
        lines.addLines (in.readEntireStreamAsString());

        for (const auto& line : lines)
            if (const int bar = line.indexOf (" | "); bar > 0)
                result.add (line.substring (bar + 3));

        return result;
    }

private:
    juce::int64 offset = pluginLogFile().getSize();
};

TEST (HostedSoniveraEditor, OpensAtItsDesignSizeAndClosesAgainSeveralTimes)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the plug-in's editor needs a display, and none answers";

    juce::String error;
    auto instance = vst3_test_host::loadBuiltPlugin (48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);

    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE ("opening " + juce::String (round));
        const PluginLogWatch log;

        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (instance->getActiveEditor(), window.get());
        EXPECT_EQ (window->getWidth(), 1500);
        EXPECT_EQ (window->getHeight(), 960);

        // Put it on screen, as a host does: the plug-in's view is embedded into the host's window.
        window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window->setVisible (true);

        // Wait until the embedded editor has painted itself on screen.
        for (int waited = 0; waited < 5000 && ! log.messages().contains ("Editor first paint"); waited += 50)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_TRUE (log.messages().contains ("Editor first paint"));
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_EQ (window->getWidth(), 1500);
        EXPECT_EQ (window->getHeight(), 960);

        window.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);

        // The plug-in built its designed editor, and the host's close deleted it.
        const auto messages = log.messages();
        const int created = messages.indexOf ("createEditor");
        const int begun = messages.indexOf ("Editor constructor begin");
        const int sized = messages.indexOf ("Editor resized width=1500 height=960");
        const int ended = messages.indexOf ("Editor constructor end");
        const int destroyed = messages.indexOf ("Editor destructor");
        EXPECT_GE (created, 0) << messages.joinIntoString ("\n");
        EXPECT_GT (begun, created);
        EXPECT_GT (sized, begun);
        EXPECT_GT (ended, sized);
        EXPECT_GT (destroyed, ended);
        EXPECT_EQ (destroyed, messages.size() - 1) << messages.joinIntoString ("\n");
    }

    instance->releaseResources();
}

//==============================================================================
// A host may create the editor where no display answers: a session opened on a machine without a
// desktop, or with DISPLAY naming a server that has gone. The host must survive it, and an
// opening that can show nothing must leave the first-run properties alone, or the tour, which
// shows only on the first counted opening, would be lost.

// AudioProcessor's XML envelope reader is a protected static; this opens it to the test.
struct StateEnvelope : juce::AudioProcessor
{
    using juce::AudioProcessor::getXmlFromBinary;
};

// The plug-in's own state ("SoniveraState") inside a session as JUCE's host saves it: the
// component's bytes, in base64, begin with the plug-in's XML envelope.
std::unique_ptr<juce::XmlElement> pluginStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock session;
    instance.getStateInformation (session);
    const auto hostState = StateEnvelope::getXmlFromBinary (session.getData(), (int) session.getSize());

    if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock component;
    component.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText());
    return StateEnvelope::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// Runs this test binary again with one test selected and the given extra environment; returns
// its wait status and what it printed.
std::pair<int, juce::String> runThisTestInChild (const std::string& testName, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment;

    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable (*entry);
        bool replaced = false;

        for (const auto& extra : extraEnvironment)
            replaced = replaced || variable.compare (0, extra.find ('=') + 1, extra, 0, extra.find ('=') + 1) == 0;

        if (! replaced)
            environment.push_back (variable);
    }

    environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());

    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::vector<std::string> arguments { program, "--gtest_filter=" + testName };
    const auto output = juce::File::createTempFile (".txt");

    auto pointers = [] (std::vector<std::string>& strings)
    {
        std::vector<char*> result;

        for (auto& text : strings)
            result.push_back (text.data());

        result.push_back (nullptr);
        return result;
    };

    auto argv = pointers (arguments);
    auto envp = pointers (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = -1;
    const int error = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    int status = -1;

    if (error == 0)
        waitpid (pid, &status, 0);

    auto printed = output.loadFileAsString();
    output.deleteFile();
    return { status, printed };
}

constexpr auto childMarker = "SONIVERA_TEST_WITHOUT_DISPLAY";

TEST (HostedSoniveraEditorWithoutDisplay, OpensAndClosesLeavingTheFirstRunStateAlone)
{
    if (haveDisplay())
    {
        // This process has a display and keeps it: the test runs again in a process of its own
        // whose DISPLAY names a display that nobody serves.
        ASSERT_EQ (std::getenv (childMarker), nullptr) << "the display named for this process answers";

        const auto display = unusedDisplayName();
        const auto [status, printed] = runThisTestInChild ("HostedSoniveraEditorWithoutDisplay.*",
                                                           { "DISPLAY=" + display, std::string (childMarker) + "=1" });
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            << "the host with DISPLAY=" << display << " ended "
            << (WIFSIGNALED (status) ? "by signal " + std::to_string (WTERMSIG (status)) : "with wait status " + std::to_string (status))
            << ":\n" << printed;
        EXPECT_TRUE (printed.contains ("[  PASSED  ] 1 test.")) << printed;
        return;
    }

    juce::String error;
    auto instance = vst3_test_host::loadBuiltPlugin (48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);

    const auto before = pluginStateOf (*instance);
    ASSERT_NE (before, nullptr);
    const PluginLogWatch log;

    {
        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);

        // A prompt is posted from the constructor, so it has had its turn by the editor's first
        // heartbeat, which comes later through the same message queue.
        for (int waited = 0; waited < 10000 && ! log.messages().contains ("Editor heartbeat 1"); waited += 50)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_TRUE (log.messages().contains ("Editor heartbeat 1")) << log.messages().joinIntoString ("\n");
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (log.messages().contains ("Editor destructor"));

    const auto after = pluginStateOf (*instance);
    ASSERT_NE (after, nullptr);
    const auto* parameters = after->getChildByName ("CaldrinParameters");
    ASSERT_NE (parameters, nullptr);

    for (const auto* property : { "soniveraLaunchCount", "soniveraTourSeen", "soniveraDonateAsked" })
        EXPECT_FALSE (parameters->hasAttribute (property)) << property;

    EXPECT_TRUE (after->isEquivalentTo (before.get(), false))
        << "before:\n" << before->toString() << "\nafter:\n" << after->toString();

    instance->releaseResources();
}
} // namespace
