// Painting cost of the editor, measured the way a window pays it: a timer tick asks for repaints,
// and the areas asked for are then painted into a software image (JUCE's software renderer).
//   editorFullPaint     the whole editor at 1500 x 960, dark (0) and light (1)
//   displayFrame        one display tick and the paint it causes, with a note sounding, in each
//                       view; in BUILD a parameter moves every frame, so each frame has new content
//   idleHeartbeat       one editor heartbeat with nothing changing, and the paint it causes
//   idleDisplayTick     one display tick in BUILD with nothing moving, and the paint it causes

#include "editor/CaldrinAudioProcessorEditor.h"
#include "editor/WaveformDisplay.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/SoundingProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// An open editor in its window stand-in, after its first heartbeat and first full paint.
struct OpenEditor
{
    explicit OpenEditor (CaldrinAudioProcessor& processor, bool light)
    {
        setPlainParameterValue (processor.parameters, "ui.theme", light ? 1.0f : 0.0f);
        editor = std::make_unique<CaldrinAudioProcessorEditor> (processor);
        recorder = std::make_unique<RepaintRecorder> (*editor);
        editor->timerCallback();
        paintEverything();

        for (int i = 0; i < editor->getNumChildComponents(); ++i)
            if (auto* found = dynamic_cast<WaveformDisplay*> (editor->getChildComponent (i)))
                display = found;
    }

    ~OpenEditor()
    {
        recorder.reset();
        editor.reset();
    }

    void paintEverything()
    {
        recorder->clearPendingAreas();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    // A click below the tabs steps to the next view.
    void showView (int view)
    {
        while (display->getViewIndex() != view)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> position (20.0f, (float) display->getHeight() - 20.0f);
            display->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                                  juce::MouseInputSource::defaultPressure,
                                                  juce::MouseInputSource::defaultOrientation,
                                                  juce::MouseInputSource::defaultRotation,
                                                  juce::MouseInputSource::defaultTiltX,
                                                  juce::MouseInputSource::defaultTiltY, display, display, now,
                                                  position, now, 1, false));
        }

        recorder->paintPendingAreas (image);
    }

    std::unique_ptr<CaldrinAudioProcessorEditor> editor;
    std::unique_ptr<RepaintRecorder> recorder;
    WaveformDisplay* display = nullptr;
    juce::Image image { juce::Image::ARGB, CaldrinAudioProcessorEditor::designWidth,
                        CaldrinAudioProcessorEditor::designHeight, true };
};

void editorFullPaint (benchmark::State& state)
{
    SoundingProcessor sound;
    OpenEditor open (sound.processor, state.range (0) != 0);

    for (auto _ : state)
    {
        open.paintEverything();
        benchmark::DoNotOptimize (open.image.getPixelAt (700, 500));
    }
}

void displayFrame (benchmark::State& state)
{
    const int view = (int) state.range (0);
    SoundingProcessor sound;
    OpenEditor open (sound.processor, false);
    open.showView (view);
    int frame = 0;

    for (auto _ : state)
    {
        state.PauseTiming();

        sound.renderBlocks (SoundingProcessor::blocksPerDisplayFrame);

        if (view == WaveformDisplay::buildView)
            setPlainParameterValue (sound.processor.parameters, "osc1.fine", (float) (frame++ % 20 - 10));

        state.ResumeTiming();

        open.display->timerCallback();
        open.recorder->paintPendingAreas (open.image);
    }
}

void idleHeartbeat (benchmark::State& state)
{
    CaldrinAudioProcessor processor;
    OpenEditor open (processor, false);

    for (auto _ : state)
    {
        open.editor->timerCallback();
        open.recorder->paintPendingAreas (open.image);
    }
}

void idleDisplayTick (benchmark::State& state)
{
    CaldrinAudioProcessor processor;
    OpenEditor open (processor, false);

    for (auto _ : state)
    {
        open.display->timerCallback();
        open.recorder->paintPendingAreas (open.image);
    }
}
} // namespace

BENCHMARK (editorFullPaint)->ArgName ("light")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (displayFrame)->ArgName ("view")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (idleHeartbeat)->Unit (benchmark::kMicrosecond);
BENCHMARK (idleDisplayTick)->Unit (benchmark::kMicrosecond);
