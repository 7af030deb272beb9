#include "Vst3TestHost.h"
#include "support/OnScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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
        GTEST_SKIP() << "the plug-in's editor needs a display; DISPLAY is not set";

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
} // namespace
