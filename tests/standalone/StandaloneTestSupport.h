#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Helpers for running the built standalone program (and the tools that watch it) as child
// processes. Every wait has a limit, and a child still running when its owner goes away is killed.

using namespace std::chrono_literals;

// The test process's environment without the named variables, plus the given ones.
std::vector<std::string> makeEnvironment (const std::vector<std::string>& removed,
                                          const std::vector<std::string>& added);

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    // Starts the program (searched in PATH when it has no slash) with stdout and stderr going to
    // outputFile, in the given working folder (empty: the test's own).
    bool start (const std::string& program,
                const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment,
                const std::string& outputFile,
                const std::string& workingFolder = {});

    bool isRunning();
    void sendSignal (int signalNumber);

    // The raw wait status, or nothing when the child is still running after the timeout.
    std::optional<int> waitForExit (std::chrono::milliseconds timeout);

    // Ends the child for good (SIGKILL) if it still runs.
    void kill();

    pid_t getPid() const noexcept { return pid; }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

struct ToolResult
{
    int exitCode = -1; // -1: did not finish in time or could not start
    std::string output;
};

// Runs a short-lived tool to its end (killed after the timeout) and returns what it printed.
ToolResult runTool (const std::vector<std::string>& commandLine,
                    const std::vector<std::string>& environment,
                    std::chrono::milliseconds timeout = 10s);

// Polls until the condition holds or the time is up.
bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout);

std::string readWholeFile (const juce::File& file);

// The messages of the debug log's ordinary lines ("timestamp | message"), in file order.
std::vector<std::string> readLogMessages (const juce::File& logFile);

// Index of the first message at or after `from` that starts with the prefix, or -1.
int findMessage (const std::vector<std::string>& messages, const std::string& prefix, int from = 0);

// A JACK server on the dummy driver (48 kHz, 512-sample periods) under a name of its own: an
// audio device that needs no sound card and runs in real time.
class JackServer
{
public:
    JackServer (const juce::File& folder, const std::string& name);
    ~JackServer();

    bool isReady() const noexcept { return ready; }
    const std::string& getName() const noexcept { return name; }
    std::string describeFailure() const;

    static constexpr int sampleRate = 48000;
    static constexpr int blockSize = 512;

private:
    juce::File folder;
    std::string name;
    ChildProcess server;
    bool ready = false;
};

// One run's private world: its own application-data folder and home, with the file locations
// that the program uses there.
class StandaloneWorld
{
public:
    StandaloneWorld();
    ~StandaloneWorld();

    juce::File getFolder() const        { return folder; }
    juce::File getConfigHome() const    { return folder.getChildFile ("config"); }
    juce::File getHome() const          { return folder.getChildFile ("home"); }
    juce::File getDebugLog() const      { return getConfigHome().getChildFile ("Orvel Labs/Orvel Sonivera/Logs/OrvelSynth.log"); }
    juce::File getBootLog() const       { return getConfigHome().getChildFile ("Orvel Labs/Orvel Sonivera/Logs/OrvelSynthBoot.log"); }
    juce::File getSettingsFile() const  { return getConfigHome().getChildFile ("Orvel Sonivera/Orvel Sonivera.settings"); }
    juce::File getPresetFolder() const  { return getConfigHome().getChildFile ("Orvel Audio Labs/Orvel Sonivera/Presets"); }

    // The environment for a run: APPDATA unset, this world's folders, the given display or, when
    // none is given, one that no server answers (the program then runs headless even where ":0"
    // answers), and, with a JACK server, ALSA's default device routed to it. Without one, ALSA
    // finds no device at all, as on a machine with no sound card.
    std::vector<std::string> makeProgramEnvironment (const std::string& display, const JackServer* audio) const;

private:
    juce::File folder;
};

// The settings file's values by key (root "PROPERTIES", one "VALUE" per key), or nothing when
// the file is missing or not such XML.
std::optional<juce::StringPairArray> readSettings (const juce::File& settingsFile);

// The plug-in state kept under "filterState", decoded from base64 and unwrapped from JUCE's
// binary XML envelope.
std::unique_ptr<juce::XmlElement> decodeFilterState (const juce::String& base64);
juce::String encodeFilterState (const juce::XmlElement& state);

// Replaces one value of the settings file (the file must exist).
bool writeSetting (const juce::File& settingsFile, const juce::String& key, const juce::String& value);

// The per-thread scheduler counters of a process: thread name -> times the thread has run.
std::vector<std::pair<std::string, long long>> readThreadRunCounts (pid_t pid);
