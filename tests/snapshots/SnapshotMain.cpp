/*
 * Runs every registered snapshot writer into one output folder. Each SONIVERA_SNAPSHOTS use
 * creates a static registration object, and its constructor pushes the writer into a
 * function-local list during static initialisation. main points the configuration folder at a
 * scratch directory, starts JUCE's GUI, runs the writers in list order and counts thrown
 * exceptions as failures.
 */
#include "snapshots/Snapshots.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

std::vector<SnapshotWriter>& getSnapshotWriters()
{
    // A function-local static is built on first use, so registrations from any source file's
    // static initialisers find it ready.
    static std::vector<SnapshotWriter> writers;
    return writers;
}

SnapshotRegistration::SnapshotRegistration (const char* name, void (*write) (const juce::File&))
{
    getSnapshotWriters().push_back ({ name, write });
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    // Example: a 1464 x 76 component at scale 2 gives a 2928 x 152 image, cleared to transparent.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

void writePng (const juce::Image& image, const juce::File& folder, const juce::String& fileName)
{
    const auto file = folder.getChildFile (fileName + ".png");
    // A JUCE FileOutputStream writes at the end of an existing file, so an old picture is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        throw std::runtime_error ("could not write " + file.getFullPathName().toStdString());
}

// Usage: SoniveraSnapshots <output folder>
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        // Exit code 2 for bad usage, distinct from the 1 used when a writer fails.
        return 2;
    }

    // The editor reads and writes the application-data folder; keep that away from the real home.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("sonivera-snapshots-" + juce::Uuid().toString());
    scratch.createDirectory();
    setenv ("XDG_CONFIG_HOME", scratch.getFullPathName().toRawUTF8(), 1);

    // A relative argument is resolved against the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    int failures = 0;

    {
        // The GUI initialiser's scope closes before the scratch folder is removed.
        juce::ScopedJuceInitialiser_GUI juce;

        for (const auto& writer : getSnapshotWriters())
        {
            try
            {
                // An exception from one writer is reported and counted, and the remaining writers
                // still run.
                writer.write (folder);
                std::cout << "wrote " << writer.name << "\n";
            }
            catch (const std::exception& e)
            {
                std::cerr << writer.name << ": " << e.what() << "\n";
                ++failures;
            }
        }
    }

    scratch.deleteRecursively();
    std::cout << "pictures in " << folder.getFullPathName() << "\n";
    // 1 if any writer threw, 0 otherwise.
    return failures == 0 ? 0 : 1;
}
