#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test process gets its own application-data folder, so logs and presets never touch the
// real home and parallel test processes never see each other's files.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A fresh unique name: parallel test processes must never share (or delete) each other's folder.
    const auto folder = base.getChildFile ("sonivera-test-" + juce::Uuid().toString());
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
