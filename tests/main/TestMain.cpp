#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test process gets its own application-data folder, so logs and presets never touch the
// real home and parallel test processes never see each other's files.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto folder = base.getNonexistentChildFile ("sonivera-test-", "", false);
    folder.createDirectory();
    setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    folder.deleteRecursively();
    return result;
}
