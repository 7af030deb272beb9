#pragma once

#include "editor/CachedLayer.h"
#include "engine/ScopeBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The editor's visual lab: BUILD draws what the oscillators, the noise and their mix would look like
// from the current parameter values, OUTPUT the processor's scope ring, SPECTRUM a smoothed spectrum
// of the same samples. Message thread only; the scope ring is read without a lock, so the audio
// thread never waits for the display. Keeps its own theme flag and colours. Its timer repaints
// only while what it shows moves: the parameters that BUILD draws, the scope ring, or a spectrum
// that is still settling.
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

    // What lies behind the display, painted in the display's coordinates. With one, the display
    // paints every pixel of its bounds and is opaque; without one (at first) it is not.
    void setBackdrop (CachedLayer::Backdrop newBackdrop);

    // The panel, tabs, plot and grid (with the backdrop) are drawn from a picture made once per
    // size, theme and view; off, they are painted straight every time.
    void setPaintCaching (bool shouldCache) { panelLayer.setEnabled (shouldCache); }

    // Whether a paint now would show another picture than the last paint did.
    bool nextFrameDiffers();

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

    // The parameter values that BUILD draws from, in the order of buildInputIds.
    static constexpr int numBuildInputs = 13;
    using BuildInputs = std::array<float, numBuildInputs>;

    float readParameter (juce::StringRef parameterId) const;
    BuildInputs readBuildInputs() const;
    void computeSpectrum() noexcept;

    void paintPanel (juce::Graphics& g, const Layout& layout);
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

    // What the last paint showed, so the timer can tell whether a new frame would differ.
    std::array<int, 4> currentLook() const noexcept { return { viewIndex, lightTheme ? 1 : 0, getWidth(), getHeight() }; }
    std::array<int, 4> paintedLook {};
    BuildInputs paintedBuildInputs {};
    std::array<float, scopeSize> latestScope {};
    bool spectrumSettling = false;
    bool lastPaintPartial = true;

    CachedLayer panelLayer;

    // Reused by every paint, so a frame builds its curves without allocating for them.
    juce::Path oscillator1Path, oscillator2Path, mixPath, outputPath, spectrumPath;
    juce::Font tabFont, captionFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
