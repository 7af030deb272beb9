/*
 * Checks how getBootLogFile chooses its path from APPDATA, XDG_CONFIG_HOME and HOME, and what
 * writeBootLog leaves on disk. ScopedVariable sets or clears one variable for a scope and restores
 * the earlier value afterwards. The fixture makes a fresh folder the working directory, so
 * relative paths land inside it, and deletes it after each test.
 */
#include "standalone/BootLog.h"

#include "engine/DebugLog.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

// Where the boot log goes and what writing it does, in this process: the variables it reads are
// set per case and restored afterwards, and everything lands in a temporary folder.

namespace
{
class ScopedVariable
{
public:
    // nullopt unsets the variable; an empty string sets it to empty, which the cases treat
    // differently.
    ScopedVariable (const char* nameToUse, std::optional<std::string> value) : name (nameToUse)
    {
        // The old value is copied at once, since a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv (name))
            previous = old;

        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    // A variable that was unset before the scope is unset again, not set to empty.
    ~ScopedVariable()
    {
        if (previous.has_value())
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; every caller passes a
    // literal.
    const char* name;
    std::optional<std::string> previous;
};

class BootLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sonivera-bootlog-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
        previousDirectory = juce::File::getCurrentWorkingDirectory();
        // The empty-APPDATA cases depend on this to put the relative log path inside the temporary
        // folder.
        ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());
    }

    void TearDown() override
    {
        // Restores the working directory before the folder is deleted.
        previousDirectory.setAsCurrentWorkingDirectory();
        folder.deleteRecursively();
    }

    std::string path (const juce::String& relative) const
    {
        return folder.getChildFile (relative).getFullPathName().toStdString();
    }

    juce::File folder, previousDirectory;
};

TEST_F (BootLogTest, PathFollowsAppDataThenTheApplicationDataFolder)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> appData, configHome, home;
        std::string expected;
    };

    const std::string tail = "Orvel Labs/Orvel Sonivera/Logs/OrvelSynthBoot.log";
    // Each row gives the three variables (nullopt meaning unset) and the full path expected, built
    // from the shared tail.
    const Case cases[] = {
        { "APPDATA set", path ("roaming"), path ("config"), path ("home"), path ("roaming") + "/" + tail },
        { "APPDATA empty: relative to the working folder", std::string(), path ("config"), path ("home"), tail },
        { "APPDATA unset: the debug log's folder", std::nullopt, path ("config"), path ("home"), path ("config") + "/" + tail },
        { "APPDATA unset, XDG_CONFIG_HOME unset", std::nullopt, std::nullopt, path ("home"), path ("home") + "/.config/" + tail },
        { "APPDATA unset, XDG_CONFIG_HOME relative", std::nullopt, std::string ("relative"), path ("home"), path ("home") + "/.config/" + tail },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared inside the loop, so all three variables are restored before the next case.
        const ScopedVariable appData ("APPDATA", c.appData), configHome ("XDG_CONFIG_HOME", c.configHome), home ("HOME", c.home);
        EXPECT_EQ (getBootLogFile().string(), c.expected);
    }

    // Without APPDATA the boot log lies beside the debug log.
    const ScopedVariable appData ("APPDATA", std::nullopt), configHome ("XDG_CONFIG_HOME", path ("config"));
    // Ties the no-APPDATA path to the debug log's own location instead of a spelled-out path.
    EXPECT_EQ (getBootLogFile().string(), getLogFile().getSiblingFile ("OrvelSynthBoot.log").getFullPathName().toStdString());
}

TEST_F (BootLogTest, AppendsLinesUnchangedAndCreatesTheFolders)
{
    const ScopedVariable appData ("APPDATA", path ("roaming"));
    const auto file = folder.getChildFile ("roaming/Orvel Labs/Orvel Sonivera/Logs/OrvelSynthBoot.log");

    writeBootLog ("WinMain entered");
    writeBootLog ("Unhandled std::exception before JUCE logger: first\nsecond");
    writeBootLog ("JUCE main returned -1");

    // Each call appends its text plus one newline, with embedded line breaks kept as they are.
    EXPECT_EQ (file.loadFileAsString().toStdString(),
               "WinMain entered\nUnhandled std::exception before JUCE logger: first\nsecond\nJUCE main returned -1\n");
}

TEST_F (BootLogTest, EmptyAppDataWritesBelowTheWorkingFolder)
{
    const ScopedVariable appData ("APPDATA", std::string());

    writeBootLog ("WinMain entered");

    // The empty APPDATA gives a relative path, resolved against the working folder set in SetUp.
    EXPECT_EQ (folder.getChildFile ("Orvel Labs/Orvel Sonivera/Logs/OrvelSynthBoot.log").loadFileAsString(), "WinMain entered\n");
}

TEST_F (BootLogTest, AFolderThatCannotBeCreatedCostsOnlyTheLine)
{
    // A plain file where the "Orvel Labs" folder would have to be.
    ASSERT_TRUE (folder.getChildFile ("blocked").replaceWithText ("not a folder"));
    const ScopedVariable appData ("APPDATA", path ("blocked"));

    // A folder that cannot be created must not throw; the line is simply dropped.
    EXPECT_NO_THROW (writeBootLog ("WinMain entered"));
    // The blocking file is left exactly as it was.
    EXPECT_EQ (folder.getChildFile ("blocked").loadFileAsString(), "not a folder");
}
} // namespace
