#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

#include <dlfcn.h>

namespace
{
int ignoreXError (void* /*display*/, void* /*event*/) { return 0; }

// A test program is its own host and owns X's error handling, as every JUCE application does
// (JUCE installs its handler only in a JUCEApplication, and a plug-in leaves it to its host).
// Without one, Xlib ends the process on the first harmless error, such as a window of another
// process on the shared test display going away while it is queried. Installed whether or not
// DISPLAY is set, since JUCE then connects to ":0".
void tolerateXErrors()
{
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (void* setHandler = dlsym (x11, "XSetErrorHandler"))
            reinterpret_cast<void* (*) (int (*) (void*, void*))> (setHandler) (ignoreXError);
}
} // namespace

// Every test process gets its own application-data folder, so logs and presets never touch the
// real home and parallel test processes never see each other's files.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    tolerateXErrors();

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
