#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "support/CaseName.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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
    std::string log, errors;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif

// Runs the crashing program with its own application-data folder and returns how it ended, the
// log it left behind and what it wrote to stderr.
ChildRun runCrashingChild (const std::vector<std::string>& arguments, const juce::File& configHome)
{
    std::vector<std::string> variables;
    std::string sanitizerOptions;

    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (underAddressSanitizer && std::strncmp (*entry, "ASAN_OPTIONS=", 13) == 0)
            sanitizerOptions = *entry + 13;
        else if (std::strncmp (*entry, "XDG_CONFIG_HOME=", 16) != 0)
            variables.emplace_back (*entry);
    }

    variables.push_back ("XDG_CONFIG_HOME=" + configHome.getFullPathName().toStdString());

    // AddressSanitizer ends with SIGABRT after its report, whatever the caller's options say.
    if (underAddressSanitizer)
        variables.push_back ("ASAN_OPTIONS=" + sanitizerOptions + (sanitizerOptions.empty() ? "" : ":") + "abort_on_error=1");

    std::vector<char*> envp;

    for (auto& variable : variables)
        envp.push_back (variable.data());

    envp.push_back (nullptr);

    std::vector<std::string> words { SONIVERA_CRASH_CHILD_PATH };
    words.insert (words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;

    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);

    const auto errorsFile = configHome.getChildFile ("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorsFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0600);

    ChildRun run;
    pid_t pid = 0;
    const int spawnError = posix_spawn (&pid, words.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    EXPECT_EQ (spawnError, 0) << words.front();

    if (spawnError == 0)
    {
        EXPECT_EQ (waitpid (pid, &run.status, 0), pid);
    }

    juce::MemoryBlock data;
    configHome.getChildFile ("Orvel Labs/Orvel Sonivera/Logs/OrvelSynth.log").loadFileAsData (data);
    run.log = data.toString().toStdString();
    run.errors = errorsFile.loadFileAsString().toStdString();
    return run;
}

size_t countOf (const std::string& text, const std::string& part)
{
    size_t count = 0;

    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
        ++count;

    return count;
}

// The log holds one crash block after CR LF lines, in its own layout, naming the faulting function
// and, after it, main.
void expectOneCrashBlock (const std::string& log, const std::string& faultingFunction)
{
    ASSERT_EQ (countOf (log, " | CRASH HANDLER INVOKED"), 1u) << log;

    const auto headerAt = log.find (" | CRASH HANDLER INVOKED");
    const auto blockAt = log.rfind ('\n', headerAt) + 1;
    const auto ordinary = log.substr (0, blockAt);
    const auto block = log.substr (blockAt);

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

    // The handler's own frames come first, then the faulting function, then its caller.
    const int fault = frameNamed (faultingFunction + "(");
    const int entry = frameNamed ("main");

    EXPECT_GT (fault, 0) << block;
    EXPECT_GT (entry, fault) << block;
}

struct CrashCase
{
    std::string name;
    std::vector<std::string> arguments; // earlier action, fault, set-up (see CrashChild.cpp)
    int endSignal;                      // the signal that ends the process
    std::string earlierLine;            // what the earlier handler writes, once; empty when there is none
    std::string faultingFunction;       // named in the one crash block; empty when none may be written
    bool segvReachesDefault = false;    // under AddressSanitizer that default is its report, then SIGABRT
};

const CrashCase crashCases[] = {
    // With nothing installed before, the default action ends the process by the signal itself.
    { "SegvWithNothingBefore", { "none", "segv" }, SIGSEGV, "", "crashChildWriteThroughNull", true },
    { "RaisedAbortWithNothingBefore", { "none", "raise" }, SIGABRT, "", "crashChildAbort" },

    // The earlier handler gets the crash after the block: a fault with the kernel's own code,
    // address and context, a raised signal, and a queued one with its original code and value.
    // Opening the log again does not install the handler a second time (it would chain to itself).
    { "SegvToEarlierSiginfoHandler", { "siginfo", "segv", "reopen" }, SIGSEGV,
      "earlier handler: signal=11 code=1 addr=(nil) context=set", "crashChildWriteThroughNull" },
    { "RaisedAbortToEarlierPlainHandler", { "plain", "raise" }, SIGABRT, "earlier handler: signal=6", "crashChildAbort" },
    { "QueuedAbortToEarlierSiginfoHandler", { "siginfo", "queue" }, SIGABRT,
      "earlier handler: signal=6 code=-1 sender=self value=1234 context=set", "crashChildQueueAbort" },

    // A signal that the process ignored before is no crash: nothing is written, it stays ignored,
    // and the handler is still there for the real fault that follows.
    { "IgnoredAbortStaysIgnored", { "ignore", "raise" }, SIGSEGV, "", "crashChildWriteThroughNull", true },

    // A crash inside the report (an allocation that aborts) gives the report up and hands the
    // first signal on, not the second.
    { "CrashInsideTheReportHandsTheFirstSignalOn", { "siginfo", "segv", "failing-report" }, SIGSEGV,
      "earlier handler: signal=11 code=1 addr=(nil) context=set", "" },

    // A module that is unloaded puts the earlier handler back: the crash after it reaches that
    // handler, not the unmapped code, and writes no block.
    { "UnloadedModuleRestoresEarlierHandler", { "siginfo", "segv", "module" }, SIGSEGV,
      "earlier handler: signal=11 code=1 addr=(nil) context=set", "" },
};

void PrintTo (const CrashCase& crashCase, std::ostream* out)
{
    *out << crashCase.name;
}

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase>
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

TEST_P (CrashHandlerTest, WritesTheBlockAndHandsTheSignalOn)
{
    const auto& c = GetParam();
    const auto run = runCrashingChild (c.arguments, configHome);
    const bool sanitizerReport = underAddressSanitizer && c.segvReachesDefault;

    ASSERT_TRUE (WIFSIGNALED (run.status)) << "exit status " << run.status << "\n" << run.errors;
    EXPECT_EQ (WTERMSIG (run.status), sanitizerReport ? SIGABRT : c.endSignal) << run.errors;

    if (sanitizerReport)
    {
        EXPECT_NE (run.errors.find ("ERROR: AddressSanitizer: SEGV on unknown address"), std::string::npos) << run.errors;
    }

    if (c.earlierLine.empty())
    {
        EXPECT_EQ (run.errors.find ("earlier handler"), std::string::npos) << run.errors;
    }
    else
    {
        EXPECT_EQ (countOf (run.errors, "earlier handler"), 1u) << run.errors;
        EXPECT_NE (run.errors.find (c.earlierLine + "\n"), std::string::npos) << run.errors;
    }

    if (c.faultingFunction.empty())
    {
        EXPECT_NE (run.log.find ("| Logger initialised\r\n"), std::string::npos) << run.log;
        EXPECT_EQ (run.log.find ("CRASH HANDLER INVOKED"), std::string::npos) << run.log;
    }
    else
    {
        expectOneCrashBlock (run.log, c.faultingFunction);
    }
}

INSTANTIATE_TEST_SUITE_P (Faults, CrashHandlerTest, ::testing::ValuesIn (crashCases), CaseName());
} // namespace
