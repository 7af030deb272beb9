/*
 * Starts, watches and reaps the child processes that tests of the standalone program depend on,
 * and reads the files those children leave behind. makeEnvironment builds an envp from this
 * process's own environment. ChildProcess::start spawns into an output file, and isRunning,
 * waitForExit and kill reap the child with waitpid, caching its raw wait status. runTool,
 * JackServer and StandaloneWorld build on these: JackServer starts jackd and polls jack_lsp until
 * its playback ports appear, and StandaloneWorld makes a temporary config and home folder plus the
 * environment that points the program at them. The remaining functions parse the settings XML, the
 * debug log, the plug-in state envelope and per-thread scheduler counters under /proc.
 */
#include "StandaloneTestSupport.h"

#include "support/UnusedDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The POSIX process environment, a null-terminated array of "NAME=value" strings, which
// makeEnvironment copies from.
extern char** environ;

namespace
{
bool hasName (const std::string& entry, const std::string& name)
{
    // Matches only "NAME=…": the size check guarantees a character follows the name, so
    // "HOMEDIR=x" and a bare "HOME" both fail for "HOME".
    return entry.size() > name.size() && entry.compare (0, name.size(), name) == 0 && entry[name.size()] == '=';
}

std::string nameOf (const std::string& entry)
{
    // Without '=' find gives npos, so the whole entry is taken as the name.
    return entry.substr (0, entry.find ('='));
}

// The pointers point into the strings' own buffers, so the strings must outlive them and must not
// change size. The trailing nullptr ends the array, as argv and envp require.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;

    for (auto& s : strings)
        pointers.push_back (s.data());

    pointers.push_back (nullptr);
    return pointers;
}

int uniqueCounter()
{
    // Atomic, so worlds made on different threads still get distinct numbers, starting at 1.
    static std::atomic<int> counter { 0 };
    return ++counter;
}
} // namespace

std::vector<std::string> makeEnvironment (const std::vector<std::string>& removed,
                                          const std::vector<std::string>& added)
{
    std::vector<std::string> result;

    // Example: environ holds HOME=/root and PATH=/bin, removed is {"DISPLAY"} and added is
    // {"HOME=/tmp/x"}. The result is PATH=/bin then HOME=/tmp/x: survivors keep their order and
    // the added entries come last.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable (*entry);
        bool drop = false;

        for (const auto& name : removed)
            drop = drop || hasName (variable, name);

        for (const auto& replacement : added)
            drop = drop || hasName (variable, nameOf (replacement));

        if (! drop)
            result.push_back (variable);
    }

    result.insert (result.end(), added.begin(), added.end());
    return result;
}

//==============================================================================
ChildProcess::~ChildProcess()
{
    // A child still running is killed and reaped, so no process outlives its owner.
    kill();
}

bool ChildProcess::start (const std::string& program,
                          const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::string& outputFile,
                          const std::string& workingFolder)
{
    std::vector<std::string> argv { program };
    argv.insert (argv.end(), arguments.begin(), arguments.end());
    auto argvPointers = pointersTo (argv);

    // A copy, because pointersTo needs mutable strings and the parameter is const.
    auto envCopy = environment;
    auto envPointers = pointersTo (envCopy);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Stdin is /dev/null so the child never waits on the terminal. Stdout is appended to the
    // output file (created 0644), and the dup2, run after that open, sends stderr to the same
    // file.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    if (! workingFolder.empty())
        posix_spawn_file_actions_addchdir_np (&actions, workingFolder.c_str());

    // A child of its own process group, so that a terminal's Ctrl+C never reaches it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // An empty mask unblocks every signal in the child. SETSIGDEF resets the four listed signals
    // to their default action, because a signal this process ignores would stay ignored across
    // exec, and sendSignal's SIGTERM would then do nothing. Process group 0 means a new group
    // whose id is the child's pid.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup (&attributes, 0);
    sigset_t noSignals, defaultSignals;
    sigemptyset (&noSignals);
    sigemptyset (&defaultSignals);
    sigaddset (&defaultSignals, SIGTERM);
    sigaddset (&defaultSignals, SIGINT);
    sigaddset (&defaultSignals, SIGHUP);
    sigaddset (&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &defaultSignals);

    // A name without '/' goes to posix_spawnp, which searches PATH; any name with a slash is used
    // as a path.
    const bool searchPath = program.find ('/') == std::string::npos;
    const int error = searchPath ? posix_spawnp (&pid, program.c_str(), &actions, &attributes, argvPointers.data(), envPointers.data())
                                 : posix_spawn (&pid, program.c_str(), &actions, &attributes, argvPointers.data(), envPointers.data());

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    // posix_spawn functions return the error number instead of setting errno, and pid is reset so
    // isRunning reports false.
    if (error != 0)
    {
        pid = -1;
        return false;
    }

    // Drops the status left by an earlier child, which would otherwise make isRunning report false
    // at once.
    status.reset();
    return true;
}

bool ChildProcess::isRunning()
{
    // Once a status is cached the child has been reaped and its pid may belong to another process,
    // so it is neither waited on nor signalled again.
    if (pid <= 0 || status.has_value())
        return false;

    int rawStatus = 0;
    // WNOHANG returns 0 while the child runs and the pid once it has exited and been reaped now.
    // It returns -1 on error, which counts as not running but leaves status empty.
    const auto result = waitpid (pid, &rawStatus, WNOHANG);

    if (result == pid)
    {
        status = rawStatus;
        return false;
    }

    return result == 0;
}

void ChildProcess::sendSignal (int signalNumber)
{
    if (isRunning())
        ::kill (pid, signalNumber);
}

std::optional<int> ChildProcess::waitForExit (std::chrono::milliseconds timeout)
{
    // status stays empty when the wait runs out, which callers use to tell a timeout from an exit.
    waitUntil ([this] { return ! isRunning(); }, timeout);
    return status;
}

void ChildProcess::kill()
{
    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        int rawStatus = 0;

        // The blocking wait after SIGKILL reaps the child so it leaves no zombie, and it stores
        // the kill's status.
        if (waitpid (pid, &rawStatus, 0) == pid)
            status = rawStatus;
    }
}

//==============================================================================
ToolResult runTool (const std::vector<std::string>& commandLine,
                    const std::vector<std::string>& environment,
                    std::chrono::milliseconds timeout)
{
    ToolResult result;
    // The Uuid keeps concurrent tools from sharing an output file.
    const auto outputFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("sonivera-tool-" + juce::Uuid().toString() + ".txt");

    ChildProcess tool;

    // An empty command line or a failed start returns exitCode -1 with empty output.
    if (commandLine.empty()
        || ! tool.start (commandLine.front(), { commandLine.begin() + 1, commandLine.end() }, environment,
                         outputFile.getFullPathName().toStdString()))
        return result;

    const auto status = tool.waitForExit (timeout);
    // Ends a tool that outlasted the timeout before its output is read and the file deleted.
    tool.kill();

    result.output = readWholeFile (outputFile);
    outputFile.deleteFile();

    // Only a normal exit sets exitCode. Example: exit(3) gives 3, but a timeout followed by
    // SIGKILL leaves -1.
    if (status.has_value() && WIFEXITED (*status))
        result.exitCode = WEXITSTATUS (*status);

    return result;
}

bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // steady_clock, so clock adjustments cannot move the deadline. The condition is tested before
    // the deadline, so even a zero timeout checks it once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        if (condition())
            return true;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (20ms);
    }
}

std::string readWholeFile (const juce::File& file)
{
    juce::MemoryBlock data;

    // A missing or unreadable file reads as an empty string.
    if (! file.loadFileAsData (data))
        return {};

    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

std::vector<std::string> readLogMessages (const juce::File& logFile)
{
    std::vector<std::string> messages;
    const auto text = readWholeFile (logFile);

    // Example: "t1 | go\r\nplain\nt2 | a | b" yields "go" and "a | b": the CR is stripped, lines
    // without " | " are skipped, and only the first separator splits. A trailing newline adds no
    // empty line.
    for (size_t begin = 0; begin < text.size();)
    {
        auto end = text.find ('\n', begin);

        if (end == std::string::npos)
            end = text.size();

        auto line = text.substr (begin, end - begin);

        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        if (const auto separator = line.find (" | "); separator != std::string::npos)
            messages.push_back (line.substr (separator + 3));

        begin = end + 1;
    }

    return messages;
}

int findMessage (const std::vector<std::string>& messages, const std::string& prefix, int from)
{
    // A negative from starts at 0. rfind at position 0 is a starts-with test, so an empty prefix
    // matches the first message searched.
    for (int i = std::max (0, from); i < (int) messages.size(); ++i)
        if (messages[(size_t) i].rfind (prefix, 0) == 0)
            return i;

    return -1;
}

//==============================================================================
JackServer::JackServer (const juce::File& folderToUse, const std::string& serverName)
    : folder (folderToUse), name (serverName)
{
    // JACK_DEFAULT_SERVER sends jack_lsp to this named server, and JACK_NO_START_SERVER stops it
    // from launching one of its own when none answers.
    const auto environment = makeEnvironment ({}, { "HOME=" + folder.getFullPathName().toStdString(),
                                                   "JACK_NO_AUDIO_RESERVATION=1",
                                                   "JACK_NO_START_SERVER=1",
                                                   "JACK_DEFAULT_SERVER=" + name });

    const auto output = folder.getChildFile ("jackd.txt").getFullPathName().toStdString();

    // Runs jackd without real-time scheduling on the dummy driver, using the class's rate and
    // period, with output to jackd.txt for describeFailure. If the start fails, ready stays false.
    if (! server.start ("jackd", { "--name", name, "--no-realtime", "-d", "dummy",
                                   "-r", std::to_string (sampleRate), "-p", std::to_string (blockSize) },
                        environment, output))
        return;

    // Ready once a client can see the server's playback ports.
    ready = waitUntil ([&]
    {
        // Once the server has exited, every poll fails until the 15 s run out.
        if (! server.isRunning())
            return false;

        const auto ports = runTool ({ "jack_lsp" }, environment, 5s);
        return ports.exitCode == 0 && ports.output.find ("system:playback_1") != std::string::npos;
    }, 15s);
}

JackServer::~JackServer()
{
    // SIGTERM first lets jackd shut down, and SIGKILL follows only after 5 s. A server that never
    // started has pid -1, so nothing is sent.
    server.sendSignal (SIGTERM);

    if (! server.waitForExit (5s).has_value())
        server.kill();
}

std::string JackServer::describeFailure() const
{
    return "JACK server \"" + name + "\" did not come up (is jackd installed? apt-get install jackd2 "
           "libasound2-plugins). Its output:\n" + readWholeFile (folder.getChildFile ("jackd.txt"));
}

//==============================================================================
StandaloneWorld::StandaloneWorld()
{
    // The counter and the Uuid together keep worlds in one run and across runs apart.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("sonivera-standalone-" + juce::String (uniqueCounter()) + "-" + juce::Uuid().toString());
    getConfigHome().createDirectory();
    getHome().createDirectory();
}

StandaloneWorld::~StandaloneWorld()
{
    // Removes everything the runs wrote: logs, settings, presets and the ALSA file.
    folder.deleteRecursively();
}

std::vector<std::string> StandaloneWorld::makeProgramEnvironment (const std::string& display, const JackServer* audio) const
{
    // The get…File accessors resolve under XDG_CONFIG_HOME's folder, so the program's files land
    // where the tests read them.
    std::vector<std::string> added { "XDG_CONFIG_HOME=" + getConfigHome().getFullPathName().toStdString(),
                                     "HOME=" + getHome().getFullPathName().toStdString(),
                                     "JACK_NO_START_SERVER=1" };

    // Without DISPLAY the program would try ":0", so a headless run names a display nobody serves.
    added.push_back ("DISPLAY=" + (display.empty() ? unusedDisplayName() : display));

    const auto alsaConfig = getConfigHome().getChildFile ("alsa/asoundrc");

    if (audio != nullptr)
    {
        added.push_back ("JACK_DEFAULT_SERVER=" + audio->getName());

        // ALSA unloads its JACK plug-in, and with it the JACK client library, when the program
        // closes the device; the library's own static objects then look like leaks to
        // LeakSanitizer. Loading the library up front keeps it, and them, until the end.
        added.push_back ("LD_PRELOAD=libjack.so.0");
        // Any existing ASAN_OPTIONS are kept, joined by ':'. verify_asan_link_order=0 lets
        // AddressSanitizer start even though LD_PRELOAD puts libjack ahead of its runtime.
        const char* asanOptions = std::getenv ("ASAN_OPTIONS");
        added.push_back (std::string ("ASAN_OPTIONS=") + (asanOptions != nullptr ? std::string (asanOptions) + ":" : std::string())
                         + "verify_asan_link_order=0");
        alsaConfig.getParentDirectory().createDirectory();
        alsaConfig.replaceWithText ("pcm.!default {\n"
                                    "    type jack\n"
                                    "    playback_ports {\n"
                                    "        0 system:playback_1\n"
                                    "        1 system:playback_2\n"
                                    "    }\n"
                                    "}\n");
    }
    else
    {
        // Deleting the file keeps one run's JACK routing from carrying over to a later run in the
        // same world.
        alsaConfig.deleteFile();
    }

    // APPDATA, WAYLAND_DISPLAY and ALSA_CONFIG_PATH end up unset. DISPLAY, and JACK_DEFAULT_SERVER
    // when audio is given, come back only from added.
    return makeEnvironment ({ "APPDATA", "DISPLAY", "WAYLAND_DISPLAY", "ALSA_CONFIG_PATH", "JACK_DEFAULT_SERVER" }, added);
}

//==============================================================================
std::optional<juce::StringPairArray> readSettings (const juce::File& settingsFile)
{
    const auto xml = juce::XmlDocument::parse (settingsFile);

    // parse returns null for a missing file or malformed XML.
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return std::nullopt;

    juce::StringPairArray values;

    // StringPairArray::set replaces an earlier value, so a duplicated name keeps its last one.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        // JUCE keeps a value that is itself XML (the device set-up) as a child element.
        if (auto* child = value->getFirstChildElement())
            values.set (value->getStringAttribute ("name"), child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));
    }

    return values;
}

namespace
{
// AudioProcessor's XML envelope helpers are protected statics; this opens them to the tests.
struct StateEnvelope : juce::AudioProcessor
{
    using juce::AudioProcessor::copyXmlToBinary;
    using juce::AudioProcessor::getXmlFromBinary;
};
} // namespace

std::unique_ptr<juce::XmlElement> decodeFilterState (const juce::String& base64)
{
    juce::MemoryBlock block;

    // Invalid base64 or an empty block gives null.
    if (! block.fromBase64Encoding (base64) || block.getSize() == 0)
        return nullptr;

    return StateEnvelope::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::String encodeFilterState (const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    // copyXmlToBinary wraps the XML in the envelope that getXmlFromBinary reads back, so encode
    // and decode round-trip.
    StateEnvelope::copyXmlToBinary (state, block);
    return block.toBase64Encoding();
}

bool writeSetting (const juce::File& settingsFile, const juce::String& key, const juce::String& value)
{
    auto xml = juce::XmlDocument::parse (settingsFile);

    if (xml == nullptr)
        return false;

    for (auto* element : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (element->getStringAttribute ("name") == key)
        {
            // Child elements are removed so that a value JUCE stored as XML, which readSettings
            // prefers over val, no longer hides the new val. Only the first element with the key
            // is changed; a missing key is appended.
            element->deleteAllChildElements();
            element->setAttribute ("val", value);
            return xml->writeTo (settingsFile);
        }
    }

    auto* element = xml->createNewChildElement ("VALUE");
    element->setAttribute ("name", key);
    element->setAttribute ("val", value);
    return xml->writeTo (settingsFile);
}

std::vector<std::pair<std::string, long long>> readThreadRunCounts (pid_t pid)
{
    std::vector<std::pair<std::string, long long>> counts;
    // /proc/<pid>/task holds one folder per thread.
    const juce::File tasks ("/proc/" + juce::String (pid) + "/task");

    for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
    {
        // Thread names in comm need not be unique, so several entries may share a name.
        const auto name = task.getChildFile ("comm").loadFileAsString().trim().toStdString();
        // schedstat: time on the CPU, time waiting to run, number of times the thread ran
        const auto fields = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString(), false);

        // A thread that ended after the listing reads as empty and is skipped.
        if (fields.size() >= 3)
            counts.emplace_back (name, fields[2].getLargeIntValue());
    }

    return counts;
}
