/*
 * Runs the synth as a standalone JUCE application. The constructor opens the debug log and points
 * the settings file at the application-data folder. initialise builds a window, or a headless
 * plug-in holder when there is no display. Quit requests save the plug-in state of whichever of
 * the two exists, wait for open modal components to close, and then quit. Quit signals reach
 * systemRequestedQuit on the message thread through quitSignals.
 */
#include "standalone/OrvelStandaloneApp.h"

#include "engine/ApplicationDataFolder.h"
#include "engine/DebugLog.h"

namespace juce
{
namespace
{
// Names both the application and the settings subfolder, so the two always match.
const char* const applicationNameUtf8 = "Orvel Sonivera";
// The wait before quitting is tried again after modal components were asked to close.
constexpr int quitRetryDelayMs = 100;

// "Orvel Sonivera.settings" in the folder "Orvel Sonivera" of the application-data folder.
PropertiesFile::Options createSettingsOptions()
{
    PropertiesFile::Options options;
    options.applicationName = String::fromUTF8 (applicationNameUtf8);
    options.filenameSuffix = ".settings";
    // JUCE's Linux default would be ~/.Orvel Sonivera; an absolute folder puts the file in the
    // application-data folder instead, as on Windows.
    options.folderName = getApplicationDataFolder().getChildFile (applicationNameUtf8).getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Pending changes are written at most three seconds after they are made; shutdown writes any
    // that are still waiting.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
} // namespace

OrvelStandaloneApp::OrvelStandaloneApp()
    : quitSignals ([]
      {
          // The lambda looks up the running application when a signal batch arrives rather than
          // capturing this; with no application, the request is dropped.
          if (auto* app = JUCEApplicationBase::getInstance())
              app->systemRequestedQuit();
      })
{
    // The logger opens before anything else, so every later step of construction is logged.
    initialiseLogger();
    debugLog ("Standalone app constructor begin");

    appProperties.setStorageParameters (createSettingsOptions());

    debugLog ("Standalone app constructor end");
}

OrvelStandaloneApp::~OrvelStandaloneApp()
{
    // The window and holder were given appProperties' user settings, so they are destroyed before
    // the settings files close.
    pluginHolder = nullptr;
    mainWindow = nullptr;
    appProperties.closeFiles();
}

const String OrvelStandaloneApp::getApplicationName()    { return String::fromUTF8 (applicationNameUtf8); }
const String OrvelStandaloneApp::getApplicationVersion() { return "1.0.0"; }
bool OrvelStandaloneApp::moreThanOneInstanceAllowed()    { return true; }

void OrvelStandaloneApp::initialise (const String& commandLineParameters)
{
    debugLog ("initialise begin commandLine=" + commandLineParameters);

    // A null result means no display was found, and the synth then runs without a window.
    mainWindow.reset (createWindow());

    if (mainWindow != nullptr)
    {
        debugLog ("mainWindow setVisible true");
        mainWindow->setVisible (true);
    }
    else
    {
        debugLog ("No window; creating headless plugin holder");
        pluginHolder = createPluginHolder();
    }

    debugLog ("initialise end");
}

StandaloneFilterWindow* OrvelStandaloneApp::createWindow()
{
    const int displayCount = Desktop::getInstance().getDisplays().displays.size();
    debugLog ("createWindow begin displayCount=" + String (displayCount));

    // With zero displays, for example under a session with no display server, no window is built.
    if (displayCount == 0)
    {
        debugLog ("createWindow aborted: no displays available");
        return nullptr;
    }

    const auto background = LookAndFeel::getDefaultLookAndFeel().findColour (ResizableWindow::backgroundColourId);

    // JUCE 7.0.5's window builds its plug-in holder itself, with the arguments createPluginHolder
    // would use, and creates the editor straight after; so the holder's two log lines frame the
    // whole window construction, and the editor's lines come before the second.
    debugLog ("createPluginHolder begin");
    // The settings stay owned by appProperties (false), and the device name, setup options and
    // channel configuration are left at their defaults.
    auto* window = new StandaloneFilterWindow (getApplicationName(), background, appProperties.getUserSettings(),
                                               false, String(), nullptr,
                                               Array<StandalonePluginHolder::PluginInOuts>(), false);
    debugLog ("createPluginHolder end");

    debugLog ("createWindow end");
    return window;
}

std::unique_ptr<StandalonePluginHolder> OrvelStandaloneApp::createPluginHolder()
{
    debugLog ("createPluginHolder begin");

    auto holder = std::make_unique<StandalonePluginHolder> (appProperties.getUserSettings(),
                                                            false,
                                                            String(),
                                                            nullptr,
                                                            Array<StandalonePluginHolder::PluginInOuts>(),
                                                            false);

    debugLog ("createPluginHolder end");
    return holder;
}

void OrvelStandaloneApp::systemRequestedQuit()
{
    debugLog ("systemRequestedQuit");

    // Either one, both or neither may exist. Each one that does exist has its state saved on every
    // attempt, retries included.
    if (pluginHolder != nullptr)
        pluginHolder->savePluginState();

    // The window keeps its own holder, so its state is saved through that holder.
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // True means some modal components were open. Quitting now would pull them down mid-use, so
    // the whole request repeats after 100 ms until none is left.
    if (ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        Timer::callAfterDelay (quitRetryDelayMs, quitRetryCallback);
        return;
    }

    quit();
}

// Being static, it keeps no pointer to this object; it finds the application only when the timer
// fires.
void OrvelStandaloneApp::quitRetryCallback()
{
    if (auto* app = JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void OrvelStandaloneApp::shutdown()
{
    debugLog ("shutdown begin");

    // These are released in the same order as in the destructor. The logger closes last, so
    // "shutdown end" is still recorded.
    pluginHolder = nullptr;
    mainWindow = nullptr;
    appProperties.saveIfNeeded();

    debugLog ("shutdown end");
    shutdownLogger();
}

void OrvelStandaloneApp::anotherInstanceStarted (const String& commandLine)
{
    // Since more than one instance is allowed, a second launch runs on its own, and this one only
    // logs it.
    debugLog ("anotherInstanceStarted commandLine=" + commandLine);
}

void OrvelStandaloneApp::unhandledException (const std::exception* exception, const String& sourceFilename, int lineNumber)
{
    // The exception is only logged here; what happens next is left to JUCE.
    debugLog ("Unhandled exception at " + sourceFilename + ":" + String (lineNumber));

    if (exception != nullptr)
        debugLog ("Exception what(): " + String (exception->what()));
    else
        debugLog ("Unknown exception type");
}

} // namespace juce
