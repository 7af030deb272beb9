#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
const std::regex crashHeader (R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \| CRASH HANDLER INVOKED$)");

// "index: module: symbol + 0xoffset", the offset in lower-case hex without leading zeros.
const std::regex frameLine (R"(^(\d+): ([^:/]+): (.+) \+ 0x(0|[1-9a-f][0-9a-f]*)$)");

struct Frame
{
    int index;
    std::string module, symbol;
};

struct ChildRun
{
    int status = 0;
    std::string log;
};

// Runs the crashing program with its own application-data folder and returns how it ended and
// the log it left behind.
ChildRun runCrashingChild (const char* mode, const juce::File& configHome)
{
    std::vector<std::string> variables;

    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp (*entry, "XDG_CONFIG_HOME=", 16) != 0)
            variables.emplace_back (*entry);

    variables.push_back ("XDG_CONFIG_HOME=" + configHome.getFullPathName().toStdString());

    std::vector<char*> envp;

    for (auto& variable : variables)
        envp.push_back (variable.data());

    envp.push_back (nullptr);

    std::string program = SONIVERA_CRASH_CHILD_PATH, argument = mode;
    char* argv[] = { program.data(), argument.data(), nullptr };

    ChildRun run;
    pid_t pid = 0;
    const int spawnError = posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data());
    EXPECT_EQ (spawnError, 0) << program;

    if (spawnError == 0)
    {
        EXPECT_EQ (waitpid (pid, &run.status, 0), pid);
    }

    juce::MemoryBlock data;
    configHome.getChildFile ("Orvel Labs/Orvel Sonivera/Logs/OrvelSynth.log").loadFileAsData (data);
    run.log = data.toString().toStdString();
    return run;
}

class CrashHandlerTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        configHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("sonivera-crash-" + juce::Uuid().toString());
        ASSERT_TRUE (configHome.createDirectory());
    }

    void TearDown() override { configHome.deleteRecursively(); }

    juce::File configHome;
};

TEST_P (CrashHandlerTest, CrashAppendsABacktraceBlock)
{
    const auto& mode = GetParam();
    const std::string faultingFunction = mode == "abort" ? "crashChildAbort" : "crashChildWriteThroughNull";
    const auto run = runCrashingChild (mode.c_str(), configHome);

    // JUCE's signal hook calls our handler and then kills the process.
    ASSERT_TRUE (WIFSIGNALED (run.status)) << "exit status " << run.status;
    EXPECT_EQ (WTERMSIG (run.status), SIGKILL);

    const auto headerAt = run.log.find (" | CRASH HANDLER INVOKED");
    ASSERT_NE (headerAt, std::string::npos) << run.log;
    const auto blockAt = run.log.rfind ('\n', headerAt) + 1;
    const auto ordinary = run.log.substr (0, blockAt);
    const auto block = run.log.substr (blockAt);

    // The ordinary lines before the block end in CR LF, the block's lines in LF alone.
    ASSERT_GE (ordinary.size(), 2u);
    EXPECT_EQ (ordinary.substr (ordinary.size() - 2), "\r\n");

    for (auto at = ordinary.find ('\n'); at != std::string::npos; at = ordinary.find ('\n', at + 1))
        EXPECT_TRUE (at > 0 && ordinary[at - 1] == '\r') << "bare LF at byte " << at;

    EXPECT_NE (ordinary.find ("| Logger initialised\r\n"), std::string::npos);
    EXPECT_NE (ordinary.find ("| crash child about to fault\r\n"), std::string::npos);
    EXPECT_EQ (block.find ('\r'), std::string::npos);

    std::vector<std::string> lines;

    for (size_t begin = 0, end; (end = block.find ('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back (block.substr (begin, end - begin));

    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (block.back(), '\n');
    EXPECT_TRUE (std::regex_match (lines.front(), crashHeader)) << lines.front();
    EXPECT_EQ (lines.back(), "") << "the block ends with one empty line";

    std::vector<Frame> frames;

    for (size_t i = 1; i + 1 < lines.size(); ++i)
    {
        std::smatch match;

        if (! std::regex_match (lines[i], match, frameLine))
        {
            ADD_FAILURE() << "not a frame line: \"" << lines[i] << "\"";
            continue;
        }

        frames.push_back ({ std::stoi (match[1].str()), match[2].str(), match[3].str() });
    }

    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT (frames[i].index, frames[i - 1].index);

    auto frameNamed = [&] (const std::string& prefix)
    {
        for (const auto& frame : frames)
            if (frame.module == SONIVERA_CRASH_CHILD_NAME && frame.symbol.rfind (prefix, 0) == 0)
                return frame.index;

        return -1;
    };

    // The handler's own frames come first (they are not exported, so they do not resolve here),
    // then the faulting function, then its caller.
    const int fault = frameNamed (faultingFunction + "(");
    const int entry = frameNamed ("main");

    EXPECT_GT (fault, 0) << block;
    EXPECT_GT (entry, fault) << block;
}

INSTANTIATE_TEST_SUITE_P (Faults, CrashHandlerTest,
                          ::testing::Values (std::string ("segv"), std::string ("abort")),
                          [] (const auto& fault) { return fault.param; });
} // namespace
