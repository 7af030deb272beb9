#include "snapshots/Snapshots.h"

#include "editor/CaldrinAudioProcessorEditor.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// The editor's children by z-order: the filter section and the display.
constexpr int filterSectionChild = 11 + 3;
constexpr int displayChild = 19;

juce::MouseEvent mouseAt (juce::Component& component, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (x, y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// A processor holding a low note of "Gravity Bass", with the scope ring full of it.
void playNote (CaldrinAudioProcessor& processor)
{
    processor.loadFactoryPreset (5);
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);

    for (int block = 0; block < 25; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        midi.clear();
    }
}
} // namespace

SONIVERA_SNAPSHOTS (editorWindow)
{
    for (const bool light : { false, true })
    {
        CaldrinAudioProcessor processor;
        playNote (processor);
        setPlainParameterValue (processor.parameters, "ui.theme", light ? 1.0f : 0.0f);

        CaldrinAudioProcessorEditor editor (processor);
        editor.timerCallback(); // as on screen after the first heartbeat, which also colours the site link

        // The OUTPUT view shows the held note; the hint panel explains the filter cutoff.
        auto& display = *editor.getChildComponent (displayChild);
        display.mouseDown (mouseAt (display, (float) display.getWidth() / 2.0f, 20.0f));

        auto& cutoff = *dynamic_cast<SectionComponent&> (*editor.getChildComponent (filterSectionChild)).getControls()[1];
        cutoff.mouseEnter (mouseAt (cutoff, 5.0f, 5.0f));

        writePng (renderComponent (editor, 1.0f), folder, light ? "editor-light" : "editor-dark");
    }
}
