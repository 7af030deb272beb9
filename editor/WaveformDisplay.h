#pragma once

#include "engine/ScopeBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The editor's visual lab: BUILD draws what the oscillators, the noise and their mix would look like
// from the current parameter values, OUTPUT the processor's scope ring, SPECTRUM a smoothed spectrum
// of the same samples. Message thread only; the scope ring is read without a lock, so the audio
// thread never waits for the display. Keeps its own theme flag and colours.
class WaveformDisplay : public juce::Component, public juce::Timer
{
public:
    static constexpr int scopeSize = ScopeBuffer::size;
    static constexpr int fftOrder = 11;
    static constexpr int numBins = scopeSize / 2;
    static constexpr int repaintIntervalMs = 33;
    static constexpr int tabRowLimit = 48;

    enum View { buildView = 0, outputView = 1, spectrumView = 2 };
    enum class Curve { oscillator1, oscillator2, mix, output, spectrum };

    // Where paint puts its parts on a display of the given size.
    struct Layout
    {
        float tabHeight = 0.0f;
        juce::Rectangle<float> tabStrip;
        std::array<juce::Rectangle<float>, 3> tabs;
        juce::Rectangle<float> plot, curveArea, caption;
    };

    static Layout computeLayout (float width, float height) noexcept;

    // The reader side of the scope ring: destination[0] is the oldest sample, destination[scopeSize - 1]
    // the newest.
    static void copyOldestFirst (const ScopeBuffer& source, float* destination) noexcept;

    // Either pointer may be null: the views then show silence and switched-off oscillators.
    WaveformDisplay (const ScopeBuffer* scopeBuffer, const juce::AudioProcessorValueTreeState* parameters);
    ~WaveformDisplay() override;

    void setLightTheme (bool light);
    bool isLightTheme() const noexcept { return lightTheme; }
    int getViewIndex() const noexcept { return viewIndex; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // What the last paint worked with.
    const float* getScopeCopy() const noexcept { return scopeCopy.data(); }
    const float* getSpectrumLevels() const noexcept { return spectrumLevels.data(); }
    const juce::Path& getCurve (Curve curve) const noexcept;

private:
    struct Colours;
    const Colours& currentColours() const noexcept;

    float readParameter (juce::StringRef parameterId) const;
    void computeSpectrum() noexcept;

    void drawViewTabs (juce::Graphics& g, const Layout& layout);
    void drawBuildView (juce::Graphics& g, juce::Rectangle<float> area);
    void drawOutputWave (juce::Graphics& g, juce::Rectangle<float> area);
    void drawSpectrum (juce::Graphics& g, juce::Rectangle<float> area);


    const ScopeBuffer* scopeBuffer;
    const juce::AudioProcessorValueTreeState* parameters;
    std::array<float, scopeSize> scopeCopy {};
    std::array<float, 2 * scopeSize> fftData {};
    std::array<float, numBins> spectrumLevels {};
    juce::dsp::FFT fft;
    juce::dsp::WindowingFunction<float> window;
    int viewIndex = buildView;
    bool lightTheme = false;

    // Reused by every paint, so a frame builds its curves without allocating for them.
    juce::Path oscillator1Path, oscillator2Path, mixPath, outputPath, spectrumPath;
    juce::Font tabFont, captionFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
