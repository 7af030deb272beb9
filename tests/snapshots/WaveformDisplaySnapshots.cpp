#include "snapshots/Snapshots.h"

#include "editor/WaveformDisplay.h"
#include "engine/CaldrinAudioProcessor.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// About one 33 ms display frame of audio at 44.1 kHz.
constexpr int blocksPerFrame = 3;

struct PlayingProcessor
{
    PlayingProcessor()
    {
        // "Gravity Bass": a square and a saw an octave down, so BUILD shows both layers and their mix.
        processor.loadFactoryPreset (5);
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::MidiBuffer noteOn;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        renderBlock (noteOn);

        // The ring holds 4 x 2048 samples of output: fill it with the held note.
        renderBlocks (24);
    }

    void renderBlock (juce::MidiBuffer& midi)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    void renderBlocks (int count)
    {
        juce::MidiBuffer none;

        for (int i = 0; i < count; ++i)
            renderBlock (none);
    }

    CaldrinAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

void chooseView (WaveformDisplay& display, int view)
{
    const auto now = juce::Time::getCurrentTime();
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
    PlayingProcessor playing;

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
                playing.renderBlocks (blocksPerFrame);
                renderComponent (display, 1.0f);
            }

            writePng (renderComponent (display), folder,
                      juce::String ("waveform-") + viewNames[view] + (light ? "-light" : "-dark"));
        }
    }
}
