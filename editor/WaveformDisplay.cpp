/*
 * Shows one of three views in a rounded panel: the curves built from the oscillator parameters,
 * the live output waveform, or its spectrum. A timer polls, and nextFrameDiffers compares the
 * current look, build inputs and scope samples with what the last paint recorded, so a repaint
 * happens only when the picture would change. paint first copies the scope buffer into scopeCopy.
 * It then draws the static panel (body, tabs and grid) through panelLayer, keyed by theme and
 * view, and draws the live curve for the selected view over it. The curve paths are cleared and
 * rebuilt on every paint into space reserved by the constructor. The spectrum keeps smoothed
 * per-bin levels across paints.
 */
#include "editor/WaveformDisplay.h"

#include "editor/EditorPalette.h"

#include <algorithm>
#include <cmath>

// One set per theme, chosen by currentColours. Fields are listed in the same order as the static
// tables' initialisers.
struct WaveformDisplay::Colours
{
    juce::Colour shadow, bodyTop, bodyMiddle, bodyBottom, outline, innerLine;
    juce::Colour selectedTab, otherTab, selectedLabel, otherLabel;
    juce::Colour plot, grid, caption;
    juce::Colour oscillator1, oscillator2, mixGlow, mixLine;
    juce::Colour outputGlow, outputLine, spectrumFill, spectrumLine;
};

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float cornerRadius = 8.0f;
constexpr float stripInset = 18.0f;
constexpr float maxTabHeight = 34.0f;
// Samples per build curve; the output curve uses one point per scope sample instead.
constexpr int buildPoints = 640;
constexpr int spectrumPoints = 512;
constexpr float spectrumFloorDb = -80.0f;
// Each spectrum pass keeps 55% of a bin's previous smoothed level and takes 45% of the new one.
constexpr float levelMemory = 0.55f;

// Forces the alpha byte to full before replacing it, so an RGB such as 0x57f6ff with 0.40 ends up
// 40% opaque.
juce::Colour rgbWithAlpha (juce::uint32 rgb, float alpha)
{
    return juce::Colour (0xff000000 | rgb).withAlpha (alpha);
}

float nonNegative (float value) noexcept { return juce::jmax (0.0f, value); }

// Index 0 begins a new subpath, so a freshly cleared path starts at its first point instead of
// joining from an earlier one.
void appendPoint (juce::Path& path, int index, float x, float y)
{
    if (index == 0)
        path.startNewSubPath (x, y);
    else
        path.lineTo (x, y);
}

// Read in this order by BUILD.
const char* const buildInputIds[] = { "osc1.on", "osc2.on", "osc1.level", "osc2.level", "noise.level",
                                      "osc1.wave", "osc2.wave", "osc1.octave", "osc1.semitone", "osc1.fine",
                                      "osc2.octave", "osc2.semitone", "osc2.fine" };

// Octaves, semitones and cents (fine / 100) become one semitone count. Example: octave 1 gives a
// ratio of 2, octave -1 gives 0.5, and fine 100 equals one semitone, about 1.0595.
float pitchRatio (float octave, float semitone, float fine)
{
    return std::pow (2.0f, (12.0f * octave + semitone + fine / 100.0f) / 12.0f);
}
} // namespace

// Worked example at 300 x 200: the strip is 264 wide, tabs are 34 tall at x 22, 110 and 198 (80 x
// 28 each, y 17), the plot starts at y 54 and is 126 tall, and the curve area is inset 12 inside
// the plot. Every size is clamped to zero for tiny bounds.
WaveformDisplay::Layout WaveformDisplay::computeLayout (float width, float height) noexcept
{
    Layout layout;
    const float belowTabs = nonNegative (height - 28.0f);
    const float stripWidth = nonNegative (width - 2.0f * stripInset);
    const float columnWidth = stripWidth / 3.0f;

    layout.tabHeight = juce::jmin (belowTabs, maxTabHeight);
    layout.tabStrip = { stripInset, 14.0f, stripWidth, layout.tabHeight };

    for (int i = 0; i < 3; ++i)
        layout.tabs[(size_t) i] = { 22.0f + (float) i * columnWidth, 17.0f, nonNegative (columnWidth - 8.0f),
                                    nonNegative (layout.tabHeight - 6.0f) };

    const float plotY = layout.tabHeight + 20.0f;
    const float plotHeight = nonNegative (belowTabs - layout.tabHeight - 12.0f);
    layout.plot = { stripInset, plotY, stripWidth, plotHeight };
    layout.curveArea = { stripInset + 12.0f, plotY + 12.0f, nonNegative (stripWidth - 24.0f),
                         nonNegative (plotHeight - 24.0f) };
    // The caption overlaps the plot's top-left corner and is at most 20 pixels tall.
    layout.caption = { 26.0f, plotY, nonNegative (stripWidth - 16.0f), juce::jmin (plotHeight, 20.0f) };
    return layout;
}

void WaveformDisplay::copyOldestFirst (const ScopeBuffer& source, float* destination) noexcept
{
    source.copyOldestFirst (destination);
}

WaveformDisplay::WaveformDisplay (const ScopeBuffer* scopeBufferToRead,
                                  const juce::AudioProcessorValueTreeState* parametersToRead)
    : scopeBuffer (scopeBufferToRead),
      parameters (parametersToRead),
      fft (fftOrder),
      window ((size_t) scopeSize, juce::dsp::WindowingFunction<float>::hann, true),
      tabFont (13.0f, juce::Font::bold),
      captionFont (11.0f, juce::Font::bold)
{
    // Room for every point of the longest curve of each path: three floats per point.
    oscillator1Path.preallocateSpace (3 * buildPoints);
    oscillator2Path.preallocateSpace (3 * buildPoints);
    mixPath.preallocateSpace (3 * buildPoints);
    outputPath.preallocateSpace (3 * scopeSize);
    // Besides the 512 traced points, the spectrum path needs room for its bottom-left start, the
    // closing corner and the close marker.
    spectrumPath.preallocateSpace (3 * (spectrumPoints + 3));

    // The display stays non-opaque until a backdrop is set, because without one the rounded
    // corners let the parent show through.
    setOpaque (false);
    startTimer (repaintIntervalMs);
}

WaveformDisplay::~WaveformDisplay()
{
    stopTimer();
}

void WaveformDisplay::setBackdrop (CachedLayer::Backdrop newBackdrop)
{
    panelLayer.setBackdrop (std::move (newBackdrop));
    // The display is opaque only while a backdrop is held, since the cached panel picture then
    // starts with what lies behind it.
    setOpaque (panelLayer.hasBackdrop());
    repaint();
}

void WaveformDisplay::setLightTheme (bool light)
{
    // Returning on an unchanged theme avoids a repaint.
    if (light == lightTheme)
        return;

    lightTheme = light;
    repaint();
}

void WaveformDisplay::timerCallback()
{
    if (nextFrameDiffers())
        repaint();
}

bool WaveformDisplay::nextFrameDiffers()
{
    // A paint that covered only part of the display may have drawn newer data than the rest shows.
    if (lastPaintPartial || paintedLook != currentLook())
        return true;

    // The build view depends only on parameters, so the scope is not read there and new samples
    // alone never repaint it.
    if (viewIndex == buildView)
        return readBuildInputs() != paintedBuildInputs;

    if (scopeBuffer != nullptr)
    {
        copyOldestFirst (*scopeBuffer, latestScope.data());

        // latestScope is scratch space for the comparison. scopeCopy itself changes only in paint,
        // so the comparison holds against what was last drawn.
        if (latestScope != scopeCopy)
            return true;
    }

    // Unchanged samples and levels that the last paint left as they were give the same picture.
    return viewIndex == spectrumView && spectrumSettling;
}

void WaveformDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The hit test splits the whole width into thirds; it does not follow the drawn tabs.
    if (e.y > tabRowLimit)
        viewIndex = (viewIndex + 1) % 3;
    else
        viewIndex = juce::jlimit (0, 2, e.x / juce::jmax (1, getWidth() / 3));

    repaint();
}

const juce::Path& WaveformDisplay::getCurve (Curve curve) const noexcept
{
    // Curve::spectrum and any value outside the enum fall through to spectrumPath.
    switch (curve)
    {
        case Curve::oscillator1: return oscillator1Path;
        case Curve::oscillator2: return oscillator2Path;
        case Curve::mix: return mixPath;
        case Curve::output: return outputPath;
        case Curve::spectrum: break;
    }

    return spectrumPath;
}

const WaveformDisplay::Colours& WaveformDisplay::currentColours() const noexcept
{
    // Both tables are built once, on first call, and shared by every display.
    static const Colours dark {
        juce::Colour (0x66040910), juce::Colour (0xee121827), juce::Colour (0xee1b2436), juce::Colour (0xee05070c),
        juce::Colour (0x44ffffff), rgbWithAlpha (0x57f6ff, 0.40f),
        juce::Colour (0x3357f6ff), juce::Colour (0x11000000), juce::Colour (0xffdffcff), juce::Colour (0xff93a2b7),
        juce::Colour (0xff050a12), juce::Colour (0x22d8fbff), juce::Colour (0x88ffffff),
        rgbWithAlpha (0x57f6ff, 0.24f), rgbWithAlpha (0xff4fd8, 0.22f), rgbWithAlpha (0x63ffb1, 0.24f),
        juce::Colour (0xffe9feff),
        rgbWithAlpha (0x57f6ff, 0.24f), juce::Colour (0xfff4feff), rgbWithAlpha (0x57f6ff, 0.24f),
        juce::Colour (0xd1ffc15a)
    };
    static const Colours light {
        juce::Colour (0x334b5260), juce::Colour (0xfff7f8fb), juce::Colour (0xffeef2f6), juce::Colour (0xffdce2eb),
        juce::Colour (0xddffffff), rgbWithAlpha (0x21aef4, 0.35f),
        juce::Colour (0x3340b8ff), juce::Colour (0x11ffffff), juce::Colour (0xff465161), juce::Colour (0xff8c96a6),
        juce::Colour (0xfff9fbfe), juce::Colour (0x334f6174), juce::Colour (0xff465161),
        rgbWithAlpha (0x21aef4, 0.18f), rgbWithAlpha (0x8d80ff, 0.16f), rgbWithAlpha (0x44c987, 0.18f),
        juce::Colour (0xff3f5966),
        rgbWithAlpha (0x21aef4, 0.18f), juce::Colour (0xff3f5966), rgbWithAlpha (0x21aef4, 0.16f),
        juce::Colour (0xd170808f)
    };
    return lightTheme ? light : dark;
}

WaveformDisplay::BuildInputs WaveformDisplay::readBuildInputs() const
{
    BuildInputs inputs;

    // Entry i reads buildInputIds[i], so BuildInputs and the id list must agree in size and order;
    // drawBuildView relies on these positions.
    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = readParameter (buildInputIds[i]);

    return inputs;
}

float WaveformDisplay::readParameter (juce::StringRef parameterId) const
{
    // A missing tree or unknown id reads as 0, which the build view shows as a switched-off
    // oscillator at zero level.
    if (parameters == nullptr)
        return 0.0f;

    // Each value is loaded on its own, so a set of build inputs is not one snapshot of the
    // parameters.
    if (const auto* value = parameters->getRawParameterValue (parameterId))
        return value->load (std::memory_order_relaxed);

    return 0.0f;
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    // Copying here, before any drawing, gives both the curves and nextFrameDiffers the same
    // samples to work from.
    if (scopeBuffer != nullptr)
        copyOldestFirst (*scopeBuffer, scopeCopy.data());

    const auto& colours = currentColours();
    const auto layout = computeLayout ((float) getWidth(), (float) getHeight());
    // A clip that misses any part of the bounds is remembered, so the next tick repaints the whole
    // display even when nothing changed.
    lastPaintPartial = ! g.getClipBounds().contains (getLocalBounds());
    paintedLook = currentLook();

    // The tabs highlight the selected view inside the cached panel, so the view index is part of
    // the key along with the theme.
    panelLayer.draw (g, *this, { lightTheme ? 1 : 0, viewIndex, 0, 0 }, [this, &layout] (juce::Graphics& layer)
    {
        paintPanel (layer, layout);
    });

    // This default caption is the one the spectrum view keeps.
    const char* caption = "LIVE OUTPUT SPECTRUM";

    if (viewIndex == buildView)
    {
        drawBuildView (g, layout.curveArea);
        caption = "BUILT FROM CURRENT OSCILLATORS";
    }
    else if (viewIndex == outputView)
    {
        drawOutputWave (g, layout.curveArea);
        caption = "LIVE OUTPUT OSCILLOSCOPE";
    }
    else
    {
        drawSpectrum (g, layout.curveArea);
    }

    g.setColour (colours.caption);
    g.setFont (captionFont);
    g.drawText (caption, layout.caption.toNearestInt(), juce::Justification::centredLeft, true);
}

void WaveformDisplay::paintPanel (juce::Graphics& g, const Layout& layout)
{
    const auto& colours = currentColours();
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    g.setColour (colours.shadow);
    // The shadow is the full body shape moved 4 pixels down, so it shows only below the body.
    g.fillRoundedRectangle (0.0f, 4.0f, width, height, cornerRadius);

    juce::ColourGradient body (colours.bodyTop, 0.0f, 0.0f, colours.bodyBottom, width, height, false);
    body.addColour (0.45, colours.bodyMiddle);
    g.setGradientFill (body);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, cornerRadius);

    g.setColour (colours.outline);
    // The 0.75 inset keeps the 1.1-pixel stroke inside the bounds.
    g.drawRoundedRectangle (0.75f, 0.75f, nonNegative (width - 1.5f), nonNegative (height - 1.5f), cornerRadius, 1.1f);

    g.setColour (colours.innerLine);
    g.drawRoundedRectangle (4.0f, 4.0f, nonNegative (width - 8.0f), nonNegative (height - 8.0f), 5.0f, 1.0f);

    drawViewTabs (g, layout);

    const auto plot = layout.plot;
    g.setColour (colours.plot);
    g.fillRoundedRectangle (plot, 5.0f);

    g.setColour (colours.grid);
    const float gridRight = plot.getRight() - 8.0f;

    // Five horizontal lines sit at sixths of the plot. Example: a plot at y 54 and 126 tall gets
    // lines at 75, 96, 117, 138 and 159. They are skipped when the plot is too narrow to leave
    // them any width.
    if (gridRight > 26.0f)
        for (int k = 1; k <= 5; ++k)
            g.fillRect (juce::Rectangle<float> (26.0f, (float) juce::roundToInt (plot.getY() + (float) k * plot.getHeight() / 6.0f),
                                                gridRight - 26.0f, 1.0f));

    const float gridTop = plot.getY() + 8.0f;
    const float gridSpan = plot.getBottom() - 8.0f - gridTop;

    // Seven vertical lines at eighths of the width, each 8 pixels short of the plot's top and
    // bottom.
    if (gridSpan > 0.0f)
        for (int k = 1; k <= 7; ++k)
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (stripInset + (float) k * plot.getWidth() / 8.0f),
                                                gridTop, 1.0f, gridSpan));
}

void WaveformDisplay::drawViewTabs (juce::Graphics& g, const Layout& layout)
{
    // Labels are indexed by view number, so their order has to follow the view indices.
    static const char* const labels[] = { "BUILD", "OUTPUT", "SPECTRUM" };
    const auto& colours = currentColours();
    g.setFont (tabFont);

    for (int i = 0; i < 3; ++i)
    {
        const auto tab = layout.tabs[(size_t) i];
        const bool selected = i == viewIndex;

        g.setColour (selected ? colours.selectedTab : colours.otherTab);
        g.fillRoundedRectangle (tab, 4.0f);

        g.setColour (selected ? colours.selectedLabel : colours.otherLabel);
        g.drawText (labels[i], tab.toNearestInt(), juce::Justification::centred, true);
    }
}

void WaveformDisplay::drawBuildView (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto inputs = readBuildInputs();
    // Recorded so the timer can tell when the parameters have moved since this drawing.
    paintedBuildInputs = inputs;

    const bool on1 = inputs[0] > 0.5f;
    const bool on2 = inputs[1] > 0.5f;
    const float level1 = inputs[2];
    const float level2 = inputs[3];
    const float noiseLevel = inputs[4];
    const int shape1 = juce::roundToInt (inputs[5]);
    const int shape2 = juce::roundToInt (inputs[6]);
    const float ratio1 = pitchRatio (inputs[7], inputs[8], inputs[9]);
    const float ratio2 = pitchRatio (inputs[10], inputs[11], inputs[12]);

    const float x0 = area.getX(), width = area.getWidth();
    const float mid = area.getY() + 0.5f * area.getHeight();
    const float amp = 0.38f * area.getHeight();

    oscillator1Path.clear();
    oscillator2Path.clear();
    mixPath.clear();

    for (int i = 0; i < buildPoints; ++i)
    {
        // t runs from 0 to exactly 1, so the curves span the full area width.
        const float t = (float) i / (float) (buildPoints - 1);
        const float x = x0 + t * width;

        // Two cycles across the view at ratio 1; a switched-off oscillator stays on the midline.
        const float layer1 = on1 ? waveShapeValue (shape1, std::fmod (2.0f * t * ratio1, 1.0f)) * level1 : 0.0f;
        const float layer2 = on2 ? waveShapeValue (shape2, std::fmod (2.0f * t * ratio2, 1.0f)) * level2 : 0.0f;

        // A fixed pattern standing in for noise, so the picture does not flicker.
        const float noise = std::sin (twoPi * (97.0f * t + 0.13f)) * std::sin (twoPi * (31.0f * t + 0.31f)) * noiseLevel;
        // The 0.75 scale leaves headroom before the clamp. Example: two full-level layers both at
        // 1 give 1.5, which is clamped to 1.
        const float mix = juce::jlimit (-1.0f, 1.0f, 0.75f * (layer1 + layer2 + noise));

        // Screen y grows downward, so subtracting puts positive values above the midline. 0.38 of
        // the height keeps full scale inside the area.
        appendPoint (oscillator1Path, i, x, mid - amp * layer1);
        appendPoint (oscillator2Path, i, x, mid - amp * layer2);
        appendPoint (mixPath, i, x, mid - amp * mix);
    }

    const auto& colours = currentColours();
    const juce::PathStrokeType layerStroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    g.setColour (colours.oscillator1);
    g.strokePath (oscillator1Path, layerStroke);
    g.setColour (colours.oscillator2);
    g.strokePath (oscillator2Path, layerStroke);

    g.setColour (colours.mixGlow);
    g.strokePath (mixPath, juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colours.mixLine);
    g.strokePath (mixPath, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void WaveformDisplay::drawOutputWave (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float mid = area.getY() + 0.5f * area.getHeight();
    const float scale = 0.42f * area.getHeight();

    outputPath.clear();

    // Samples are spread evenly with the oldest at the left. A sample of ±1 reaches 42% of the
    // height from the midline, and larger samples are drawn past the area.
    for (int i = 0; i < scopeSize; ++i)
        appendPoint (outputPath, i, area.getX() + (float) i * area.getWidth() / (float) (scopeSize - 1),
                     mid - scale * scopeCopy[(size_t) i]);

    const auto& colours = currentColours();
    g.setColour (colours.outputGlow);
    g.strokePath (outputPath, juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colours.outputLine);
    g.strokePath (outputPath, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void WaveformDisplay::computeSpectrum() noexcept
{
    std::copy (scopeCopy.begin(), scopeCopy.end(), fftData.begin());
    // Everything after scopeSize is zero padding for the FFT.
    std::fill (fftData.begin() + scopeSize, fftData.end(), 0.0f);
    window.multiplyWithWindowingTable (fftData.data(), (size_t) scopeSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data());

    // A full-scale sine at a bin's centre gives a magnitude of half the window's sum: 0 dB.
    const float fullScale = (float) numBins;
    spectrumSettling = false;

    for (int k = 0; k < numBins; ++k)
    {
        const float magnitude = fftData[(size_t) k] / fullScale;
        const float db = magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude), spectrumFloorDb) : spectrumFloorDb;
        // -80 dB maps to 0 and 0 dB to 1, linear in dB. Example: -20 dB gives 0.75.
        const float level = juce::jlimit (0.0f, 1.0f, (db - spectrumFloorDb) / -spectrumFloorDb);
        auto& smoothed = spectrumLevels[(size_t) k];
        const float previous = smoothed;
        // Example rising from 0 toward 1: 0.45, then 0.6975. Any bin that moved keeps
        // spectrumSettling set, so the timer repaints again.
        smoothed = levelMemory * smoothed + (1.0f - levelMemory) * level;
        spectrumSettling = spectrumSettling || smoothed != previous;
    }
}

void WaveformDisplay::drawSpectrum (juce::Graphics& g, juce::Rectangle<float> area)
{
    computeSpectrum();

    const float x0 = area.getX(), width = area.getWidth(), height = area.getHeight();
    const float bottom = area.getBottom();

    spectrumPath.clear();
    // The path starts and ends on the bottom edge so it closes into a fillable area under the
    // curve.
    spectrumPath.startNewSubPath (x0, bottom);

    // The squared mapping gives the low bins most of the width; bin 0 is never drawn.
    for (int i = 0; i < spectrumPoints; ++i)
    {
        const float t = (float) i / (float) (spectrumPoints - 1);
        // t squared maps halfway across the width to about a quarter of the bins, so low
        // frequencies get most of the width.
        const int bin = juce::jlimit (1, numBins - 1, juce::roundToInt (t * t * (float) (numBins - 1)));
        // The 0.95 factor keeps a full-level bin just below the area's top.
        spectrumPath.lineTo (x0 + t * width, bottom - height * spectrumLevels[(size_t) bin] * 0.95f);
    }

    spectrumPath.lineTo (x0 + width, bottom);
    spectrumPath.closeSubPath();

    const auto& colours = currentColours();
    g.setColour (colours.spectrumFill);
    g.fillPath (spectrumPath);
    g.setColour (colours.spectrumLine);
    g.strokePath (spectrumPath, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
