/*
 * Pictures the waveform display in each of its three views and both themes, fed by a
 * SoundingProcessor that keeps producing audio blocks. Each picture gets a new display, switched
 * to its view by a synthetic left click. It is then painted twelve times between rendered blocks
 * before the saved picture is taken.
 */
#include "snapshots/Snapshots.h"

#include "editor/WaveformDisplay.h"
#include "engine/CaldrinAudioProcessor.h"

#include "support/SoundingProcessor.h"

namespace
{
void chooseView (WaveformDisplay& display, int view)
{
    const auto now = juce::Time::getCurrentTime();
    // x = view * width / 3 + 10 and y = 20; with a 1464 px width, view 2 is clicked at x 986.
    const juce::Point<float> position ((float) (view * display.getWidth() / 3 + 10), 20.0f);
    display.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation,
                                         juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                         juce::MouseInputSource::defaultTiltY, &display, &display, now, position, now, 1,
                                         false));
}
} // namespace

SONIVERA_SNAPSHOTS (waveformDisplay)
{
    static const char* const viewNames[] = { "build", "output", "spectrum" };
    SoundingProcessor playing;

    for (const bool light : { false, true })
    {
        for (int view = 0; view < 3; ++view)
        {
            // The editor's default layout gives the display 1464 x 300.
            WaveformDisplay display (&playing.processor.scope, &playing.processor.parameters);
            display.setSize (1464, 300);
            display.setLightTheme (light);
            chooseView (display, view);

            // Let the spectrum's smoothing settle over a few frames of sound, as on screen.
            for (int frame = 0; frame < 12; ++frame)
            {
                playing.renderBlocks (SoundingProcessor::blocksPerDisplayFrame);
                // The image is discarded; only the painting between blocks matters here.
                renderComponent (display, 1.0f);
            }

            // This final render uses the default scale of 2.
            writePng (renderComponent (display), folder,
                      juce::String ("waveform-") + viewNames[view] + (light ? "-light" : "-dark"));
        }
    }
}
