#pragma once

#include "standalone/QuitSignals.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// JUCE's standalone window and plug-in holder; needs the modules above first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace juce
{
// The standalone program's application: JUCE's standalone plug-in holder and window around the
// synth, the settings file, and a debug-log line at every lifecycle step.
class OrvelStandaloneApp : public JUCEApplication
{
public:
    OrvelStandaloneApp();
    ~OrvelStandaloneApp() override;

    const String getApplicationName() override;
    const String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const String& commandLineParameters) override;
    void shutdown() override;
    void anotherInstanceStarted (const String& commandLine) override;
    void systemRequestedQuit() override;
    void unhandledException (const std::exception* exception, const String& sourceFilename, int lineNumber) override;

private:
    std::unique_ptr<StandalonePluginHolder> createPluginHolder();
    StandaloneFilterWindow* createWindow();
    static void quitRetryCallback();

    ApplicationProperties appProperties;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    std::unique_ptr<StandalonePluginHolder> pluginHolder;
    QuitSignalListener quitSignals; // SIGTERM, SIGINT and SIGHUP become systemRequestedQuit on the message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelStandaloneApp)
};

} // namespace juce
