/*
 * Tests the debug logger by reading back the bytes it writes: where the log file lives, the
 * ten-line opening block, the message line format, the timestamp, and how an old log over 1 MiB is
 * trimmed when the logger opens. Each case points XDG_CONFIG_HOME at a fresh temporary folder so
 * the logger's path resolves inside it. The case then drives initialiseLogger, debugLog,
 * shutdownLogger or makeTimestamp and reads the file. splitCrLf and expectOpening check the result
 * line by line, and the logger is shut down before and after every case so no open log carries
 * over.
 */
#include "engine/DebugLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace
{
// 1024 * 1024 bytes, the size at which the trimming cases probe both sides of the limit.
constexpr size_t oneMiB = 1048576;
// The rule of 58 asterisks that forms the second line of every opening block.
const std::string stars (58, '*');
// Groups 1 to 7 capture the date, the time and the milliseconds. Group 8 is everything after the
// fixed-width prefix and its " | ", so a message that itself contains " | " still matches whole.
const std::regex ordinaryLine (R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3}) \| (.*)$)");
// The human-readable start line: day without a leading zero, a three-letter month, a four-digit
// year and a twelve-hour clock ending in am or pm.
const std::regex logStartedLine (R"(^Log started: \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}(am|pm)$)");

// Every case needs a log of its own: no logger open, and an application-data folder nobody has used.
class DebugLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Closes any logger left open so the next write opens against the new folder rather than
        // an old path.
        shutdownLogger();

        // getenv returns null when the variable is unset, and previousConfigHome then stays empty.
        if (const char* previous = std::getenv ("XDG_CONFIG_HOME"))
            previousConfigHome = previous;

        // A unique name: parallel test processes must never share this folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("sonivera-log-" + juce::Uuid().toString());
        // ASSERT inside SetUp stops the setup, and gtest then skips the test body.
        ASSERT_TRUE (folder.createDirectory());
        // The final 1 makes setenv overwrite any existing value.
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        // The path the logger is expected to resolve under the config home; no file exists there
        // until the logger writes.
        logFile = folder.getChildFile ("Orvel Labs/Orvel Sonivera/Logs/OrvelSynth.log");
    }

    void TearDown() override
    {
        // Shuts the logger before deleting the folder, so the deletion comes after the last write.
        shutdownLogger();
        setenv ("XDG_CONFIG_HOME", previousConfigHome.c_str(), 1);
        folder.deleteRecursively();
    }

    std::string readLog() const
    {
        juce::MemoryBlock data;
        // The result of loadFileAsData is not checked: if nothing was written, the comparisons
        // below see whatever the block holds.
        logFile.loadFileAsData (data);
        return data.toString().toStdString();
    }

    void writeLog (const std::string& bytes) const
    {
        // ASSERT in a void helper only returns from the helper; the calling test goes on.
        ASSERT_TRUE (logFile.getParentDirectory().createDirectory());
        // Plants an old log with exact bytes before the logger opens it.
        ASSERT_TRUE (logFile.replaceWithData (bytes.data(), bytes.size()));
    }

    // Splits at CR LF and insists that no other line break occurs.
    static std::vector<std::string> splitCrLf (const std::string& text)
    {
        std::vector<std::string> lines;
        size_t begin = 0;

        // Each pass takes the text up to the next CR LF and resumes two bytes past it; for
        // "a\r\nb\r\n" it yields "a" and "b" and leaves begin at 6.
        for (size_t end; (end = text.find ("\r\n", begin)) != std::string::npos; begin = end + 2)
            lines.push_back (text.substr (begin, end - begin));

        // Any bytes after the last CR LF fail this check; an empty text yields no lines and
        // passes.
        EXPECT_EQ (begin, text.size()) << "text after the last CR LF";

        // A lone CR or LF left inside a line means some break other than CR LF was written.
        for (const auto& line : lines)
            EXPECT_EQ (line.find_first_of ("\r\n"), std::string::npos) << "stray line break in: " << line;

        return lines;
    }

    static std::string messageOf (const std::string& line)
    {
        std::smatch match;
        // A line that does not match records a failure and leaves match empty, so the size check
        // below returns an empty message instead of indexing past the groups.
        EXPECT_TRUE (std::regex_match (line, match, ordinaryLine)) << line;
        return match.size() > 8 ? match[8].str() : std::string();
    }

    // Checks the opening block and the five start lines at `first`; returns the index after them.
    size_t expectOpening (const std::vector<std::string>& lines, size_t first) const
    {
        // Ten lines: blank, rule, title, start time, blank, then five timestamped start messages.
        EXPECT_GE (lines.size(), first + 10);

        // On a short list, returning its size keeps the callers' index arithmetic in bounds after
        // the failure is recorded.
        if (lines.size() < first + 10)
            return lines.size();

        EXPECT_EQ (lines[first], "");
        EXPECT_EQ (lines[first + 1], stars);
        EXPECT_EQ (lines[first + 2], "Orvel Sonivera debug log");
        EXPECT_TRUE (std::regex_match (lines[first + 3], logStartedLine)) << lines[first + 3];
        EXPECT_EQ (lines[first + 4], "");

        // The start lines name the running test binary and the resolved log path, so they are
        // built at run time.
        const std::string executable =
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        const std::vector<std::string> start {
            "Logger initialised",
            "Executable: " + executable,
            "Log file: " + logFile.getFullPathName().toStdString(),
            "JUCE version: JUCE v7.0.5",
            "OS: Linux",
        };

        for (size_t i = 0; i < start.size(); ++i)
            EXPECT_EQ (messageOf (lines[first + 5 + i]), start[i]);

        // Callers chain on this index: it is where the next message or the next opening block
        // begins.
        return first + 10;
    }

    std::string previousConfigHome;
    juce::File folder, logFile;
};

TEST_F (DebugLogTest, LogLivesInTheApplicationDataFolder)
{
    EXPECT_EQ (getLogFile(), logFile);
    // Resolving the path alone must not create the file.
    EXPECT_FALSE (logFile.exists());
}

TEST_F (DebugLogTest, InitialiseWritesTheOpeningBlockOnce)
{
    initialiseLogger();
    const auto first = readLog();
    const auto lines = splitCrLf (first);

    // initialiseLogger writes the opening block and nothing more.
    EXPECT_EQ (expectOpening (lines, 0), lines.size());

    // A second initialise while the logger is open adds nothing, so the file stays byte-identical.
    initialiseLogger();
    EXPECT_EQ (readLog(), first);
}

TEST_F (DebugLogTest, FirstLineOpensTheLogItself)
{
    // debugLog with no prior initialise opens the logger itself, so the block precedes the
    // message.
    debugLog ("first words");
    const auto lines = splitCrLf (readLog());

    const auto next = expectOpening (lines, 0);
    ASSERT_EQ (lines.size(), next + 1);
    EXPECT_EQ (messageOf (lines[next]), "first words");
}

TEST_F (DebugLogTest, ShutdownThenLineOpensAgainWithANewBlock)
{
    initialiseLogger();
    debugLog ("before");
    // Shutdown writes a "Logger shutdown" line; the next debugLog reopens and appends a second
    // block after it.
    shutdownLogger();
    debugLog ("after");

    const auto lines = splitCrLf (readLog());
    auto next = expectOpening (lines, 0);
    ASSERT_GE (lines.size(), next + 2);
    EXPECT_EQ (messageOf (lines[next]), "before");
    EXPECT_EQ (messageOf (lines[next + 1]), "Logger shutdown");

    next = expectOpening (lines, next + 2);
    ASSERT_EQ (lines.size(), next + 1);
    EXPECT_EQ (messageOf (lines[next]), "after");
}

TEST_F (DebugLogTest, MessagesKeepTheirTextVerbatim)
{
    // Covers an empty message, the separator inside a message, a tab with trailing whitespace, and
    // non-ASCII UTF-8 bytes with a percent sign.
    const std::vector<std::string> messages { "", "a | b", "tabs\tand trailing space ", "\xc3\xa9t\xc3\xa9 40%" };

    // fromUTF8 makes the multibyte bytes arrive as the intended characters, not as single bytes.
    for (const auto& message : messages)
        debugLog (juce::String::fromUTF8 (message.c_str()));

    const auto lines = splitCrLf (readLog());
    const auto next = expectOpening (lines, 0);
    ASSERT_EQ (lines.size(), next + messages.size());

    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ (messageOf (lines[next + i]), messages[i]);
}

TEST_F (DebugLogTest, TimestampIsLocalTimeWithMilliseconds)
{
    // Two clock reads bracket the call. The stamp has millisecond precision, so equal values at
    // either end still pass.
    const auto before = juce::Time::getCurrentTime();
    const auto stamp = makeTimestamp().toStdString();
    const auto after = juce::Time::getCurrentTime();

    const std::regex format (R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3})$)");
    std::smatch match;
    ASSERT_TRUE (std::regex_match (stamp, match, format)) << stamp;

    auto field = [&] (int i) { return std::stoi (match[(size_t) i].str()); };
    // juce::Time months are zero-based, hence the -1; the final true reads the fields as local
    // time.
    const juce::Time parsed (field (1), field (2) - 1, field (3), field (4), field (5), field (6), field (7), true);

    EXPECT_GE (parsed.toMilliseconds(), before.toMilliseconds()) << stamp;
    EXPECT_LE (parsed.toMilliseconds(), after.toMilliseconds()) << stamp;
}

// A log over 1 MiB keeps its last MiB from the first line break in it (that break included).
TEST_F (DebugLogTest, StartTrimsALargeLogAtALineBreak)
{
    const std::string line = "old line ......... end\r\n";
    std::string lines;

    // Whole 24-byte lines are added until the text passes 1 MiB plus four lines, so the cut always
    // falls among full lines.
    while (lines.size() < oneMiB + 4 * line.size())
        lines += line;

    // A crash may leave the last line unfinished; its length decides where the last MiB begins:
    // on a line's first byte, on its CR, or on its LF.
    for (const size_t column : { size_t (0), line.size() - 2, line.size() - 1 })
    {
        SCOPED_TRACE ("cut at column " + std::to_string (column));
        // Each column needs a logger that is closed, so initialiseLogger reads and trims the newly
        // planted file.
        shutdownLogger();

        // lines is a whole number of 24-byte lines, so (old.size() - oneMiB) % 24 reduces to (pad
        // - oneMiB) % 24, and this padding makes that equal to column. For column 0 the padding is
        // 1048576 % 24 = 16 bytes.
        const auto old = lines + std::string ((column + oneMiB) % line.size(), 'z');
        ASSERT_EQ ((old.size() - oneMiB) % line.size(), column);

        writeLog (old);
        initialiseLogger();
        const auto log = readLog();

        // The kept tail starts at the first CR or LF at or after the last-MiB boundary. At column
        // 0 that is the CR ending the same line, at column 22 the CR itself, and at column 23 the
        // LF itself.
        const auto kept = old.substr (old.find_first_of ("\r\n", old.size() - oneMiB));
        EXPECT_EQ (kept[0], column == line.size() - 1 ? '\n' : '\r');
        ASSERT_GE (log.size(), kept.size());
        // The kept bytes come first and unchanged; the new opening block follows them.
        EXPECT_EQ (log.substr (0, kept.size()), kept);

        const auto opening = splitCrLf (log.substr (kept.size()));
        // What follows the kept tail must be exactly one opening block.
        EXPECT_EQ (expectOpening (opening, 0), opening.size());
    }
}

TEST_F (DebugLogTest, StartKeepsALogOfExactlyOneMiB)
{
    std::string old;

    for (int i = 0; old.size() < oneMiB; ++i)
        old += "line " + std::to_string (i) + "\r\n";

    // Cutting the numbered lines and ending on CR LF gives a file of exactly 1 MiB that ends on a
    // line break.
    old.resize (oneMiB - 2);
    old += "\r\n";
    ASSERT_EQ (old.size(), oneMiB);

    writeLog (old);
    initialiseLogger();
    const auto log = readLog();

    // At exactly 1 MiB nothing is trimmed: the whole old text survives as the prefix, and the new
    // block comes after it.
    ASSERT_GT (log.size(), old.size());
    EXPECT_EQ (log.substr (0, old.size()), old);

    const auto lines = splitCrLf (log.substr (old.size()));
    EXPECT_EQ (expectOpening (lines, 0), lines.size());
}
} // namespace
