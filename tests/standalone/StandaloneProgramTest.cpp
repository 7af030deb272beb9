#include "StandaloneTestSupport.h"

#include "editor/CaldrinAudioProcessorEditor.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <limits>
#include <memory>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The built standalone program run as a process, the way a person starts it: with a display
// (Xvfb from the environment) or without one, with an audio device that needs no sound card (a
// JACK server on its dummy driver, reached through ALSA's default device) or with no device at
// all, ended by the system's quit signals.

namespace
{
constexpr auto startTimeout = 60s; // sanitizer builds start slowly
constexpr auto exitTimeout = 30s;

const std::string programPath = SONIVERA_STANDALONE_PROGRAM;
const std::string faultProgramPath = SONIVERA_FAULT_PROGRAM;

std::string displayFromEnvironment()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr ? display : "";
}

std::string uniqueJackName()
{
    static int counter = 0;
    return "sonivera-" + std::to_string (getpid()) + "-" + std::to_string (++counter);
}

std::string describeStatus (int status)
{
    if (WIFEXITED (status))
        return "exit code " + std::to_string (WEXITSTATUS (status));

    if (WIFSIGNALED (status))
        return "killed by signal " + std::to_string (WTERMSIG (status));

    return "status " + std::to_string (status);
}

std::string joinLines (const std::vector<std::string>& lines)
{
    std::string text;

    for (const auto& line : lines)
        text += "  " + line + "\n";

    return text;
}

// Every expected prefix appears, each after the one before it.
void expectMessagesInOrder (const std::vector<std::string>& messages, const std::vector<std::string>& expected)
{
    int at = 0;

    for (const auto& prefix : expected)
    {
        const int found = findMessage (messages, prefix, at);

        if (found < 0)
        {
            ADD_FAILURE() << "missing \"" << prefix << "\" after line " << at << " of the debug log:\n" << joinLines (messages);
            return;
        }

        at = found + 1;
    }
}

int countMessages (const std::vector<std::string>& messages, const std::string& prefix)
{
    int count = 0;

    for (int at = findMessage (messages, prefix); at >= 0; at = findMessage (messages, prefix, at + 1))
        ++count;

    return count;
}

// One start of the program in a world, with its output kept for failure messages.
class ProgramRun
{
public:
    ProgramRun (const StandaloneWorld& worldToUse,
                std::vector<std::string> environmentToUse,
                std::string program = programPath,
                const std::vector<std::string>& arguments = {})
        : world (worldToUse),
          environment (std::move (environmentToUse)),
          output (world.getFolder().getChildFile ("program-output-" + juce::String (++runs) + ".txt"))
    {
        started = process.start (program, arguments, environment, output.getFullPathName().toStdString());
    }

    bool hasStarted() const noexcept { return started; }
    ChildProcess& getProcess() noexcept { return process; }

    // Waits for the debug log's "initialise end" (the message loop is about to run).
    bool waitForInitialised()
    {
        return waitUntil ([&]
        {
            return findMessage (readLogMessages (world.getDebugLog()), "initialise end") >= 0 || ! process.isRunning();
        }, startTimeout) && process.isRunning();
    }

    // Sends the signal and returns how the program ended; a program that does not end is killed.
    std::optional<int> stopWith (int signalNumber)
    {
        process.sendSignal (signalNumber);
        auto status = process.waitForExit (exitTimeout);
        process.kill();
        return status;
    }

    std::string describe() const
    {
        return "program output:\n" + readWholeFile (output) + "\ndebug log:\n" + joinLines (readLogMessages (world.getDebugLog()));
    }

private:
    static inline int runs = 0;

    const StandaloneWorld& world;
    std::vector<std::string> environment;
    juce::File output;
    ChildProcess process;
    bool started = false;
};

//==============================================================================
// X11 helpers (xdotool and xwininfo from the environment's display).

std::vector<std::string> findWindowIds (pid_t pid, const std::string& titlePattern)
{
    const auto result = runTool ({ "xdotool", "search", "--all", "--pid", std::to_string (pid), "--name", titlePattern },
                                 makeEnvironment ({}, {}));
    std::vector<std::string> ids;

    for (const auto& line : juce::StringArray::fromLines (result.output))
        if (line.trim().containsOnly ("0123456789") && line.trim().isNotEmpty())
            ids.push_back (line.trim().toStdString());

    return ids;
}

struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

std::optional<WindowGeometry> describeWindow (const std::string& windowId)
{
    const auto result = runTool ({ "xwininfo", "-id", windowId }, makeEnvironment ({}, {}));

    if (result.exitCode != 0)
        return std::nullopt;

    WindowGeometry geometry;
    const auto text = juce::String (result.output);
    auto field = [&] (const char* name) { return text.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue(); };

    geometry.x = field ("Absolute upper-left X:");
    geometry.y = field ("Absolute upper-left Y:");
    geometry.width = field ("Width:");
    geometry.height = field ("Height:");
    geometry.viewable = text.contains ("Map State: IsViewable");
    return geometry;
}

// Waits for exactly one viewable top-level window of the process with this title.
std::optional<std::pair<std::string, WindowGeometry>> waitForWindow (pid_t pid, const std::string& title)
{
    std::optional<std::pair<std::string, WindowGeometry>> found;

    waitUntil ([&]
    {
        for (const auto& id : findWindowIds (pid, "^" + title + "$"))
            if (const auto geometry = describeWindow (id); geometry.has_value() && geometry->viewable)
                found = std::make_pair (id, *geometry);

        return found.has_value();
    }, startTimeout);

    return found;
}

// A fresh state's first editor brings the first-run tour: a modal window that blocks clicks on
// the main window until it is answered.
const std::string tourTitle = "Sonivera, the 90-second tour";

// Answers the tour with Return ("Got it"), as a user does, and waits until it has closed.
bool dismissTour (pid_t pid)
{
    const auto tour = waitForWindow (pid, tourTitle);

    if (! tour.has_value())
        return false;

    const auto environment = makeEnvironment ({}, {});

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        runTool ({ "xdotool", "windowactivate", "--sync", tour->first }, environment);
        runTool ({ "xdotool", "key", "Return" }, environment);

        if (waitUntil ([&] { return ! describeWindow (tour->first).has_value(); }, 2s))
            return true;
    }

    return false;
}

// Writes a PNG of the window (with the window manager's frame when asked) into the build's
// snapshot folder for people to look at, and returns the picture read back.
juce::Image saveScreenshot (const std::string& windowId, const std::string& fileName, bool withFrame = false)
{
    const juce::File folder (SONIVERA_SNAPSHOT_FOLDER);
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    file.deleteFile();

    std::vector<std::string> command { "import", "-window", windowId };

    if (withFrame)
        command.push_back ("-frame");

    command.push_back (file.getFullPathName().toStdString());
    const auto result = runTool (command, makeEnvironment ({}, {}), 30s);
    EXPECT_EQ (result.exitCode, 0) << "import (ImageMagick) failed: " << result.output;

    return juce::ImageFileFormat::loadFrom (file);
}

// Opens the "Options" menu in the window's title bar and picks its first item, "Audio/MIDI
// Settings...". The menu opens at the pointer, so its first item lies just below it.
std::optional<std::pair<std::string, WindowGeometry>> openAudioSettings (pid_t pid, const std::string& windowId)
{
    const auto environment = makeEnvironment ({}, {});

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        runTool ({ "xdotool", "mousemove", "--window", windowId, "30", "14", "click", "1" }, environment);
        std::this_thread::sleep_for (600ms);
        runTool ({ "xdotool", "mousemove", "--window", windowId, "80", "26", "click", "1" }, environment);

        std::optional<std::pair<std::string, WindowGeometry>> dialog;

        waitUntil ([&]
        {
            for (const auto& id : findWindowIds (pid, "^Audio/MIDI Settings$"))
                if (const auto geometry = describeWindow (id); geometry.has_value() && geometry->viewable)
                    dialog = std::make_pair (id, *geometry);

            return dialog.has_value();
        }, 5s);

        if (dialog.has_value())
            return dialog;

        runTool ({ "xdotool", "key", "Escape" }, environment);
    }

    return std::nullopt;
}

// The audio device thread of JUCE's ALSA back end keeps running: it wakes once per block.
bool audioThreadKeepsRunning (pid_t pid)
{
    auto audioRuns = [pid]
    {
        long long total = -1;

        for (const auto& [name, runs] : readThreadRunCounts (pid))
            if (name == "JUCE ALSA")
                total = std::max (total, runs);

        return total;
    };

    const auto before = audioRuns();

    if (before < 0)
        return false;

    // A 48 kHz device with 512-sample blocks wakes the thread about 94 times a second.
    return waitUntil ([&] { return audioRuns() >= before + 20; }, 10s);
}

const std::string expectedPrepare = "prepareToPlay sampleRate=" + std::to_string (JackServer::sampleRate)
                                  + " blockSize=" + std::to_string (JackServer::blockSize);

const juce::XmlElement* findParameter (const juce::XmlElement& state, const juce::String& id)
{
    if (auto* parameters = state.getChildByName ("CaldrinParameters"))
        for (auto* parameter : parameters->getChildWithTagNameIterator ("PARAM"))
            if (parameter->getStringAttribute ("id") == id)
                return parameter;

    return nullptr;
}

//==============================================================================
// The editor's preset strip, compared by its pixels with what this process paints.

// The editor at its design size painted whole for a state, and where its preset strip lies in it.
// The strip is painted whole because it is see-through over the window's background.
struct PaintedEditor
{
    juce::Image pixels;
    juce::Rectangle<int> strip;
};

PaintedEditor paintEditorFor (const juce::MemoryBlock& state)
{
    CaldrinAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    PaintedEditor painted { paintToImage (*editor), {} };

    for (auto* child : editor->getChildren())
        if (dynamic_cast<PresetBrowser*> (child) != nullptr)
            painted.strip = child->getBounds();

    return painted;
}

// How many pixels of `area` differ (alpha aside) between the picture at `at` and the reference.
int countDifferences (const juce::Image& picture, juce::Point<int> at, const juce::Image& reference,
                      juce::Rectangle<int> area, int stopAfter = std::numeric_limits<int>::max())
{
    if (! picture.getBounds().contains (area + at))
        return area.getWidth() * area.getHeight();

    int differences = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight() && differences < stopAfter; ++x)
            if ((picture.getPixelAt (x + at.x, y + at.y).getARGB() ^ reference.getPixelAt (x, y).getARGB()) & 0xffffffu)
                ++differences;

    return differences;
}

// Where the editor's top-left corner lies in a picture of its window (below JUCE's title bar and
// inside any border): the one place where the editor's rows above the strip, which nothing
// in the window changes, show exactly as the reference paints them.
std::optional<juce::Point<int>> findEditorIn (const juce::Image& window, const PaintedEditor& reference)
{
    const juce::Rectangle<int> topRows (0, 0, reference.pixels.getWidth(), reference.strip.getY());
    std::optional<juce::Point<int>> found;

    for (int y = 0; y + reference.pixels.getHeight() <= window.getHeight(); ++y)
    {
        for (int x = 0; x + reference.pixels.getWidth() <= window.getWidth(); ++x)
        {
            if (countDifferences (window, { x, y }, reference.pixels, topRows, 1) == 0)
            {
                if (found.has_value())
                    return std::nullopt;

                found = juce::Point<int> (x, y);
            }
        }
    }

    return found;
}

void writeExpectedPicture (const juce::Image& image, const juce::String& fileName)
{
    const juce::File folder (SONIVERA_SNAPSHOT_FOLDER);
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

//==============================================================================
class StandaloneWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = displayFromEnvironment();

        if (display.empty())
            GTEST_SKIP() << "DISPLAY is not set: the window tests need an X display (Xvfb with openbox, as "
                            "scripts/test.sh starts one).";
    }

    std::string display;
    StandaloneWorld world;
};

TEST_F (StandaloneWindowTest, OpensWindowPlaysAndSavesEverythingOnSigterm)
{
    JackServer jack (world.getFolder(), uniqueJackName());
    ASSERT_TRUE (jack.isReady()) << jack.describeFailure();

    ProgramRun run (world, world.makeProgramEnvironment (display, &jack));
    ASSERT_TRUE (run.hasStarted());
    ASSERT_TRUE (run.waitForInitialised()) << run.describe();

    const auto window = waitForWindow (run.getProcess().getPid(), "Orvel Sonivera");
    ASSERT_TRUE (window.has_value()) << "no window titled \"Orvel Sonivera\"\n" << run.describe();

    // The editor opens at its design size: it logs its one resize during construction, and the
    // window is built around it (JUCE's title bar and border add a little to each side).
    {
        const auto messages = readLogMessages (world.getDebugLog());
        const int resize = findMessage (messages, "Editor resized width=");
        ASSERT_GE (resize, 0) << run.describe();
        EXPECT_EQ (messages[(size_t) resize], "Editor resized width=1500 height=960");
        EXPECT_GT (resize, findMessage (messages, "createEditor"));
        EXPECT_LT (resize, findMessage (messages, "createWindow end"));
        EXPECT_GE (window->second.width, 1500);
        EXPECT_GE (window->second.height, 960);
        EXPECT_LE (window->second.width, 1500 + 16);
        EXPECT_LE (window->second.height, 960 + 48);
    }

    // A first run shows the tour over the window. It is pictured and answered before the window
    // is, since it covers the window's middle.
    const auto tour = waitForWindow (run.getProcess().getPid(), tourTitle);
    ASSERT_TRUE (tour.has_value()) << "no first-run tour\n" << run.describe();
    std::this_thread::sleep_for (500ms); // let the windows paint before the pictures are taken
    EXPECT_TRUE (saveScreenshot (tour->first, "standalone-first-run-tour.png", true).isValid());
    ASSERT_TRUE (dismissTour (run.getProcess().getPid())) << "the first-run tour did not close\n" << run.describe();

    std::this_thread::sleep_for (500ms);
    const auto picture = saveScreenshot (window->first, "standalone-window.png");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), window->second.width);
    EXPECT_EQ (picture.getHeight(), window->second.height);

    EXPECT_TRUE (audioThreadKeepsRunning (run.getProcess().getPid())) << run.describe();

    const auto status = run.stopWith (SIGTERM);
    ASSERT_TRUE (status.has_value()) << "the program did not end after SIGTERM\n" << run.describe();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeStatus (*status) << "\n" << run.describe();

    const auto messages = readLogMessages (world.getDebugLog());
    expectMessagesInOrder (messages, { "Logger initialised",
                                       "Standalone app constructor begin",
                                       "Standalone app constructor end",
                                       "initialise begin commandLine=",
                                       "createWindow begin displayCount=",
                                       "createPluginHolder begin",
                                       "AudioProcessor constructor begin",
                                       "AudioProcessor constructor end",
                                       expectedPrepare,
                                       // JUCE 7.0.5's window makes the holder and then the editor
                                       // inside its constructor, so the editor comes first.
                                       "createEditor",
                                       "createPluginHolder end",
                                       "createWindow end",
                                       "mainWindow setVisible true",
                                       "initialise end",
                                       "systemRequestedQuit",
                                       "getStateInformation",
                                       "shutdown begin",
                                       "releaseResources",
                                       "shutdown end",
                                       "Logger shutdown" });

    const int windowBegin = findMessage (messages, "createWindow begin displayCount=");
    ASSERT_GE (windowBegin, 0);
    EXPECT_GE (juce::String (messages[(size_t) windowBegin]).fromLastOccurrenceOf ("=", false, false).getIntValue(), 1);
    EXPECT_EQ (findMessage (messages, "setStateInformation"), -1) << "a first run has no saved state";
    EXPECT_EQ (countMessages (messages, "systemRequestedQuit"), 1);

    EXPECT_EQ (readWholeFile (world.getBootLog()), "WinMain entered\nJUCE main returned 0\n");

    const auto settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value()) << readWholeFile (world.getSettingsFile());

    for (const auto* key : { "filterState", "audioSetup", "windowX", "windowY", "shouldMuteInput" })
        EXPECT_TRUE (settings->containsKey (key)) << key << " missing:\n" << readWholeFile (world.getSettingsFile());

    EXPECT_EQ (settings->getValue ("windowX", {}), juce::String (window->second.x));
    EXPECT_EQ (settings->getValue ("windowY", {}), juce::String (window->second.y));

    const auto state = decodeFilterState (settings->getValue ("filterState", {}));
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->hasTagName ("SoniveraState"));
    EXPECT_EQ (state->getStringAttribute ("presetName"), "Init Patch");

    // The opening was counted and the tour marked as seen, in the state the program keeps.
    const auto* parameters = state->getChildByName ("CaldrinParameters");
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (parameters->getIntAttribute ("soniveraLaunchCount"), 1);
    EXPECT_TRUE (parameters->getBoolAttribute ("soniveraTourSeen"));
}

TEST_F (StandaloneWindowTest, SecondRunRestoresTheStateAndPlaceTheFirstSaved)
{
    JackServer jack (world.getFolder(), uniqueJackName());
    ASSERT_TRUE (jack.isReady()) << jack.describeFailure();
    const auto environment = world.makeProgramEnvironment (display, &jack);

    {
        // The first run ends through the window's close button: it saves the state and quits
        // without a quit request.
        ProgramRun first (world, environment);
        ASSERT_TRUE (first.hasStarted());
        ASSERT_TRUE (first.waitForInitialised()) << first.describe();
        const auto window = waitForWindow (first.getProcess().getPid(), "Orvel Sonivera");
        ASSERT_TRUE (window.has_value()) << first.describe();

        // The first run's tour holds the window's clicks until it is answered.
        ASSERT_TRUE (dismissTour (first.getProcess().getPid())) << "the first-run tour did not close\n" << first.describe();

        // JUCE draws the close button at the right end of its 26-pixel title bar. A window that
        // has only just appeared may not take the click yet, so it is clicked again until the
        // program ends.
        std::optional<int> status;

        for (int attempt = 0; attempt < 5 && ! status.has_value(); ++attempt)
        {
            runTool ({ "xdotool", "mousemove", "--window", window->first, std::to_string (window->second.width - 19), "13", "click", "1" },
                     makeEnvironment ({}, {}));
            status = first.getProcess().waitForExit (5s);
        }

        first.getProcess().kill();
        ASSERT_TRUE (status.has_value()) << "the close button did not end the program\n" << first.describe();
        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeStatus (*status);

        // (The editor's own timer lines may fall between the save and the shut-down.)
        const auto messages = readLogMessages (world.getDebugLog());
        expectMessagesInOrder (messages, { "initialise end", "getStateInformation", "shutdown begin", "shutdown end" });
        EXPECT_EQ (findMessage (messages, "systemRequestedQuit"), -1) << joinLines (messages);
    }

    // Change the saved state the way another session of the program would have left it.
    auto settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value());
    auto state = decodeFilterState (settings->getValue ("filterState", {}));
    ASSERT_NE (state, nullptr);

    const int presetIndex = 3;
    ASSERT_GT ((int) getFactoryPresets().size(), presetIndex);
    state->setAttribute ("factoryPresetIndex", presetIndex);
    state->setAttribute ("presetName", getFactoryPresets()[(size_t) presetIndex].name);

    auto* cutoff = const_cast<juce::XmlElement*> (findParameter (*state, "filter.cutoff"));
    ASSERT_NE (cutoff, nullptr);
    cutoff->setAttribute ("value", "1234.5");

    const auto changedState = encodeFilterState (*state);
    juce::MemoryBlock changedBytes;
    changedBytes.fromBase64Encoding (changedState);

    ASSERT_TRUE (writeSetting (world.getSettingsFile(), "filterState", changedState));
    ASSERT_TRUE (writeSetting (world.getSettingsFile(), "windowX", "120"));
    ASSERT_TRUE (writeSetting (world.getSettingsFile(), "windowY", "90"));
    world.getDebugLog().deleteFile();

    ProgramRun second (world, environment);
    ASSERT_TRUE (second.hasStarted());
    ASSERT_TRUE (second.waitForInitialised()) << second.describe();

    const auto window = waitForWindow (second.getProcess().getPid(), "Orvel Sonivera");
    ASSERT_TRUE (window.has_value()) << second.describe();
    EXPECT_EQ (window->second.x, 120);
    EXPECT_EQ (window->second.y, 90);

    const auto status = second.stopWith (SIGTERM);
    ASSERT_TRUE (status.has_value() && WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << second.describe();

    // The holder hands the saved bytes to the processor before playback starts.
    expectMessagesInOrder (readLogMessages (world.getDebugLog()),
                           { "createPluginHolder begin",
                             "AudioProcessor constructor end",
                             "setStateInformation bytes=" + std::to_string (changedBytes.getSize()),
                             expectedPrepare,
                             "createPluginHolder end",
                             "systemRequestedQuit",
                             "getStateInformation" });

    settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value());
    const auto savedAgain = decodeFilterState (settings->getValue ("filterState", {}));
    ASSERT_NE (savedAgain, nullptr);
    EXPECT_EQ (savedAgain->getIntAttribute ("factoryPresetIndex", -1), presetIndex);
    EXPECT_EQ (savedAgain->getStringAttribute ("presetName"), getFactoryPresets()[(size_t) presetIndex].name);

    const auto* savedCutoff = findParameter (*savedAgain, "filter.cutoff");
    ASSERT_NE (savedCutoff, nullptr);
    EXPECT_DOUBLE_EQ (savedCutoff->getDoubleAttribute ("value"), 1234.5);

    // The second opening was counted on top of the first, and brought no tour (one quit request).
    const auto* parameters = savedAgain->getChildByName ("CaldrinParameters");
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (parameters->getIntAttribute ("soniveraLaunchCount"), 2);
    EXPECT_EQ (countMessages (readLogMessages (world.getDebugLog()), "systemRequestedQuit"), 1);

    EXPECT_EQ (readWholeFile (world.getBootLog()), "WinMain entered\nJUCE main returned 0\n"
                                                   "WinMain entered\nJUCE main returned 0\n");
}

// A user preset was current when the program last quit: the next start shows it in the preset
// strip, with the texts its file holds, and keeps it for the state saved at the next quit.
TEST_F (StandaloneWindowTest, SecondRunShowsTheUserPresetTheStateWasSavedOn)
{
    const auto environment = world.makeProgramEnvironment (display, nullptr);

    {
        // The first run leaves a state with the tour seen.
        ProgramRun first (world, environment);
        ASSERT_TRUE (first.hasStarted());
        ASSERT_TRUE (first.waitForInitialised()) << first.describe();
        ASSERT_TRUE (dismissTour (first.getProcess().getPid())) << "the first-run tour did not close\n" << first.describe();
        const auto status = first.stopWith (SIGTERM);
        ASSERT_TRUE (status.has_value() && WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << first.describe();
    }

    // Between the runs, as a person would: Gravity Bass with the filter turned down, saved as a
    // user preset. This process does it on the first run's state and hands the resulting state
    // and preset file to the program.
    const int gravityBass = 5;
    ASSERT_EQ (getFactoryPresets()[(size_t) gravityBass].name, "Gravity Bass");
    const juce::String userName ("Midnight Sub"), userCategory ("Bass Lab"), userDescription ("Gravity Bass, filter half closed.");
    auto settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value());
    juce::MemoryBlock firstState, userState;
    ASSERT_TRUE (firstState.fromBase64Encoding (settings->getValue ("filterState", {})));
    juce::File inProcessFile;

    {
        CaldrinAudioProcessor processor;
        processor.setStateInformation (firstState.getData(), (int) firstState.getSize());
        processor.loadFactoryPreset (gravityBass);
        setPlainParameterValue (processor.parameters, "filter.cutoff", 300.0f);
        ASSERT_TRUE (processor.presetManager.saveUserPreset (userName, userCategory, userDescription));
        inProcessFile = processor.presetManager.getUserPresetFile();
        processor.getStateInformation (userState);
    }

    const auto userStateXml = decodeFilterState (userState.toBase64Encoding());
    ASSERT_NE (userStateXml, nullptr);
    ASSERT_EQ (userStateXml->getStringAttribute ("presetName"), userName);
    ASSERT_EQ (userStateXml->getIntAttribute ("factoryPresetIndex"), gravityBass);

    const auto fileInWorld = world.getPresetFolder().getChildFile (inProcessFile.getFileName());
    ASSERT_TRUE (world.getPresetFolder().createDirectory());
    ASSERT_TRUE (inProcessFile.copyFileTo (fileInWorld));
    ASSERT_TRUE (writeSetting (world.getSettingsFile(), "filterState", userState.toBase64Encoding()));

    // The window goes where the pointer is not, so that nothing on it is hovered.
    ASSERT_TRUE (writeSetting (world.getSettingsFile(), "windowX", "60"));
    ASSERT_TRUE (writeSetting (world.getSettingsFile(), "windowY", "40"));
    runTool ({ "xdotool", "mousemove", "0", "0" }, makeEnvironment ({}, {}));

    // What this process paints for that state, with the same file in its own preset folder; for
    // the same state under the factory preset's name; and under the user name with no file.
    const auto userPainted = paintEditorFor (userState);
    juce::XmlElement factoryXml (*userStateXml);
    factoryXml.setAttribute ("presetName", "Gravity Bass");
    juce::MemoryBlock factoryState;
    factoryState.fromBase64Encoding (encodeFilterState (factoryXml));
    const auto factoryPainted = paintEditorFor (factoryState);
    ASSERT_TRUE (inProcessFile.deleteFile());
    const auto nameOnlyPainted = paintEditorFor (userState);

    const auto strip = userPainted.strip;
    ASSERT_FALSE (strip.isEmpty());
    ASSERT_EQ (factoryPainted.strip, strip);
    ASSERT_GT (countDifferences (factoryPainted.pixels, {}, userPainted.pixels, strip), 0) << "the strip shows no difference to tell";
    ASSERT_GT (countDifferences (nameOnlyPainted.pixels, {}, userPainted.pixels, strip), 0) << "the strip shows no difference to tell";

    ProgramRun second (world, environment);
    ASSERT_TRUE (second.hasStarted());
    ASSERT_TRUE (second.waitForInitialised()) << second.describe();
    const auto window = waitForWindow (second.getProcess().getPid(), "Orvel Sonivera");
    ASSERT_TRUE (window.has_value()) << second.describe();

    // The window may not have painted yet: pictures are taken until the strip is as expected, or
    // the time is up. A picture shows whatever covers the window, such as another test's window
    // on the shared display, so it is raised first.
    juce::Image picture;
    std::optional<juce::Point<int>> editorAt;
    int differences = -1;

    waitUntil ([&]
    {
        runTool ({ "xdotool", "windowraise", window->first }, makeEnvironment ({}, {}));
        picture = saveScreenshot (window->first, "standalone-user-preset-window.png");
        editorAt = picture.isValid() ? findEditorIn (picture, userPainted) : std::nullopt;
        differences = editorAt.has_value() ? countDifferences (picture, *editorAt, userPainted.pixels, strip) : -1;
        return differences == 0;
    }, 30s);

    ASSERT_TRUE (editorAt.has_value()) << "the editor was not found in the window's picture\n" << second.describe();
    EXPECT_EQ (differences, 0) << "of " << strip.getWidth() * strip.getHeight() << " pixels of the preset strip; "
                               << countDifferences (picture, *editorAt, factoryPainted.pixels, strip) << " differ from the factory preset's strip, "
                               << countDifferences (picture, *editorAt, nameOnlyPainted.pixels, strip) << " from the name's without its file";

    if (differences != 0)
        writeExpectedPicture (userPainted.pixels.getClippedImage (strip), "standalone-user-preset-strip-expected.png");

    const auto status = second.stopWith (SIGTERM);
    ASSERT_TRUE (status.has_value() && WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << second.describe();

    settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value());
    const auto savedAgain = decodeFilterState (settings->getValue ("filterState", {}));
    ASSERT_NE (savedAgain, nullptr);
    EXPECT_EQ (savedAgain->getStringAttribute ("presetName"), userName);
    EXPECT_EQ (savedAgain->getIntAttribute ("factoryPresetIndex", -1), gravityBass);
}

// No sound card at all: the program still comes up, its device selector shows that no device is
// open, and a quit signal while that dialog is open closes it and quits on the retry.
TEST_F (StandaloneWindowTest, WithoutSoundCardStartsAndQuitsThroughOpenDeviceDialog)
{
    ProgramRun run (world, world.makeProgramEnvironment (display, nullptr));
    ASSERT_TRUE (run.hasStarted());
    ASSERT_TRUE (run.waitForInitialised()) << run.describe();

    const auto pid = run.getProcess().getPid();
    const auto window = waitForWindow (pid, "Orvel Sonivera");
    ASSERT_TRUE (window.has_value()) << run.describe();

    // The first run's tour holds the window's clicks until it is answered.
    ASSERT_TRUE (dismissTour (pid)) << "the first-run tour did not close\n" << run.describe();

    const auto dialog = openAudioSettings (pid, window->first);
    ASSERT_TRUE (dialog.has_value()) << "the \"Audio/MIDI Settings\" dialog did not open\n" << run.describe();

    std::this_thread::sleep_for (500ms);
    EXPECT_TRUE (saveScreenshot (dialog->first, "standalone-no-audio-device.png", true).isValid());

    const auto status = run.stopWith (SIGINT);
    ASSERT_TRUE (status.has_value()) << "the program did not end after SIGINT\n" << run.describe();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeStatus (*status) << "\n" << run.describe();

    const auto messages = readLogMessages (world.getDebugLog());
    EXPECT_EQ (findMessage (messages, "prepareToPlay"), -1) << "no device should have been opened\n" << joinLines (messages);

    // The first request closes the modal dialog and tries again 100 ms later.
    expectMessagesInOrder (messages, { "initialise end",
                                       "systemRequestedQuit",
                                       "getStateInformation",
                                       "systemRequestedQuit",
                                       "getStateInformation",
                                       "shutdown begin",
                                       "shutdown end" });
    EXPECT_EQ (countMessages (messages, "systemRequestedQuit"), 2);

    const auto settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value());
    EXPECT_FALSE (settings->getValue ("audioSetup", {}).contains ("audioDeviceRate"));
    EXPECT_NE (decodeFilterState (settings->getValue ("filterState", {})), nullptr);
    EXPECT_EQ (readWholeFile (world.getBootLog()), "WinMain entered\nJUCE main returned 0\n");
}

//==============================================================================
class StandaloneHeadlessTest : public ::testing::TestWithParam<int>
{
protected:
    StandaloneWorld world;
};

TEST_P (StandaloneHeadlessTest, PlaysWithoutDisplayAndSavesOnQuitSignal)
{
    JackServer jack (world.getFolder(), uniqueJackName());
    ASSERT_TRUE (jack.isReady()) << jack.describeFailure();

    ProgramRun run (world, world.makeProgramEnvironment ({}, &jack), programPath, { "--demo", "42" });
    ASSERT_TRUE (run.hasStarted());
    ASSERT_TRUE (run.waitForInitialised()) << run.describe();
    EXPECT_TRUE (audioThreadKeepsRunning (run.getProcess().getPid())) << run.describe();

    const auto status = run.stopWith (GetParam());
    ASSERT_TRUE (status.has_value()) << "the program did not end\n" << run.describe();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeStatus (*status) << "\n" << run.describe();

    const auto messages = readLogMessages (world.getDebugLog());
    expectMessagesInOrder (messages, { "Standalone app constructor begin",
                                       "Standalone app constructor end",
                                       "initialise begin commandLine=--demo 42",
                                       "createWindow begin displayCount=0",
                                       "createWindow aborted: no displays available",
                                       "No window; creating headless plugin holder",
                                       "createPluginHolder begin",
                                       "AudioProcessor constructor begin",
                                       "AudioProcessor constructor end",
                                       expectedPrepare,
                                       "createPluginHolder end",
                                       "initialise end",
                                       "systemRequestedQuit",
                                       "getStateInformation",
                                       "shutdown begin",
                                       "releaseResources",
                                       "shutdown end",
                                       "Logger shutdown" });
    EXPECT_EQ (findMessage (messages, "createEditor"), -1);
    EXPECT_EQ (findMessage (messages, "mainWindow setVisible true"), -1);

    const auto settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value()) << "the headless holder's state was not saved";
    const auto state = decodeFilterState (settings->getValue ("filterState", {}));
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->hasTagName ("SoniveraState"));
    EXPECT_FALSE (settings->containsKey ("windowX"));

    EXPECT_EQ (readWholeFile (world.getBootLog()), "WinMain entered\nJUCE main returned 0\n");
}

// SIGHUP: the terminal the program was started from was closed.
INSTANTIATE_TEST_SUITE_P (QuitSignals, StandaloneHeadlessTest, ::testing::Values (SIGTERM, SIGINT, SIGHUP),
                          [] (const auto& signalCase)
                          {
                              return std::string (signalCase.param == SIGTERM ? "SIGTERM" : signalCase.param == SIGINT ? "SIGINT" : "SIGHUP");
                          });

// A quit signal that arrives while the program is still starting waits for the message loop,
// and then saves the state like any other quit request.
TEST (StandaloneStartTest, QuitSignalDuringStartIsHeldUntilTheProgramRuns)
{
    StandaloneWorld world;
    ProgramRun run (world, world.makeProgramEnvironment ({}, nullptr));
    ASSERT_TRUE (run.hasStarted());

    ASSERT_TRUE (waitUntil ([&] { return findMessage (readLogMessages (world.getDebugLog()), "Logger initialised") >= 0; }, startTimeout))
        << run.describe();

    const auto status = run.stopWith (SIGTERM);
    ASSERT_TRUE (status.has_value()) << "the program did not end\n" << run.describe();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeStatus (*status) << "\n" << run.describe();

    expectMessagesInOrder (readLogMessages (world.getDebugLog()),
                           { "initialise end", "systemRequestedQuit", "getStateInformation", "shutdown end" });

    const auto settings = readSettings (world.getSettingsFile());
    ASSERT_TRUE (settings.has_value());
    EXPECT_NE (decodeFilterState (settings->getValue ("filterState", {})), nullptr);
}

//==============================================================================
// The test build of the program whose processor factory fails inside initialise.
class StandaloneFaultTest : public ::testing::Test
{
protected:
    // Runs the fault program without a display or device and returns how it ended.
    std::optional<int> runWithFault (const std::string& fault)
    {
        auto environment = world.makeProgramEnvironment ({}, nullptr);
        environment.push_back ("SONIVERA_STANDALONE_FAULT=" + fault);

        ProgramRun run (world, environment, faultProgramPath);
        EXPECT_TRUE (run.hasStarted());
        auto status = run.getProcess().waitForExit (exitTimeout);
        run.getProcess().kill();

        if (! status.has_value())
            ADD_FAILURE() << "the program did not end\n" << run.describe();

        return status;
    }

    StandaloneWorld world;
};

TEST_F (StandaloneFaultTest, ExceptionsEscapingInitialiseAreBootLoggedWithExitCodeOne)
{
    struct Case
    {
        std::string fault, bootLogLine;
    };

    const Case cases[] = {
        { "std-exception", "Unhandled std::exception before JUCE logger: processor could not be created\nsecond line of the reason" },
        { "unknown-exception", "Unhandled unknown exception before JUCE logger" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        world.getBootLog().deleteFile();
        world.getDebugLog().deleteFile();

        const auto status = runWithFault (c.fault);
        ASSERT_TRUE (status.has_value());
        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 1) << describeStatus (*status);

        // The what() text is written unchanged, line breaks included.
        EXPECT_EQ (readWholeFile (world.getBootLog()), "WinMain entered\n" + c.bootLogLine + "\n");

        // The debug log keeps what came before; shutdown never ran.
        const auto messages = readLogMessages (world.getDebugLog());
        expectMessagesInOrder (messages, { "Standalone app constructor end", "initialise begin commandLine=", "createPluginHolder begin" });
        EXPECT_EQ (findMessage (messages, "createPluginHolder end"), -1);
        EXPECT_EQ (findMessage (messages, "shutdown begin"), -1);
    }
}

TEST_F (StandaloneFaultTest, CrashAppendsResolvedFramesToTheDebugLog)
{
    const auto status = runWithFault ("crash");
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (WIFSIGNALED (*status)) << describeStatus (*status);

    EXPECT_EQ (readWholeFile (world.getBootLog()), "WinMain entered\n");

    const auto log = readWholeFile (world.getDebugLog());
    const auto header = log.find (" | CRASH HANDLER INVOKED\n");
    ASSERT_NE (header, std::string::npos) << log;
    EXPECT_NE (log.rfind ("| createPluginHolder begin\r\n", header), std::string::npos);

    // "index: module: symbol + 0xoffset" lines follow, up to one empty line.
    const std::regex frameLine (R"(^(\d+): ([^:/]+): (.+) \+ 0x[0-9a-f]+$)");
    const std::string programName = SONIVERA_FAULT_PROGRAM_NAME;
    std::vector<std::string> programSymbols;
    auto at = log.find ('\n', header) + 1;

    for (auto end = log.find ('\n', at); end != std::string::npos && end > at; at = end + 1, end = log.find ('\n', at))
    {
        const auto line = log.substr (at, end - at);
        std::smatch match;
        ASSERT_TRUE (std::regex_match (line, match, frameLine)) << "not a frame line: " << line;

        if (match[2].str() == programName)
            programSymbols.push_back (match[3].str());
    }

    auto hasFrame = [&] (const std::string& prefix)
    {
        for (const auto& symbol : programSymbols)
            if (symbol.rfind (prefix, 0) == 0)
                return true;

        return false;
    };

    EXPECT_TRUE (hasFrame ("standaloneFaultWriteThroughNull(")) << log.substr (header);
    EXPECT_TRUE (hasFrame ("juce::OrvelStandaloneApp::initialise(")) << log.substr (header);
    EXPECT_TRUE (hasFrame ("main")) << log.substr (header);
}

} // namespace
