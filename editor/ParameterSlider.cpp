/*
 * Draws and drives a card for one numeric parameter. A JUCE slider, bound to the parameter by an
 * attachment, runs as a thin strip along the bottom, or sits below the card as a knob for one
 * parameter id. paint draws the card, the label, the value text and a small picture chosen by the
 * control's visual type, all from the parameter's normalised 0 to 1 value. Each slider value
 * change reports the hover callback and repaints, so the text and picture follow the parameter.
 * Pitch controls labelled Octave or Semitone draw a keyboard that fills the card instead of a line
 * under the label.
 */
#include "editor/ParameterSlider.h"

#include "editor/EditorPalette.h"

#include <cmath>

namespace
{
// Only the parameter with exactly this id becomes a rotary knob; every other id gets the linear
// strip.
const juce::String rotaryParameterId { "master.volume" };

// The knob turns from 7 o'clock to 5 o'clock (π × 1.18 to π × 2.82).
constexpr float rotaryStartAngle = 3.7070792f;
constexpr float rotaryEndAngle = 8.859291f;
// Pixel size of the knob's value box under it; linear sliders have no text box at all.
constexpr int rotaryTextBoxWidth = 92;
constexpr int rotaryTextBoxHeight = 22;

// Layout: the knob's card is at most 40 px high; a linear slider is an 18 px strip along the bottom,
// inset 12 px, and its card leaves the bottom 20 px to it.
constexpr int rotaryCardHeight = 40;
constexpr int linearStripHeight = 18;
constexpr int linearStripInset = 12;
constexpr float linearStripReserve = 20.0f;

// Card geometry in pixels: the card is inset 2 px on every side, content starts 9 px in, and the
// value text takes a right-hand column of at most 48 px.
constexpr float cardInset = 2.0f;
constexpr float cardCornerRadius = 6.0f;
constexpr float innerMargin = 14.0f;
constexpr float contentX = 9.0f;
constexpr float valueColumnWidth = 48.0f;
constexpr float labelFontHeight = 10.5f;
constexpr float keyboardLabelFontHeight = 9.5f;
constexpr float valueFontHeight = 9.5f;
// Longest value text, in characters, asked of the parameter's getText.
constexpr int maxValueTextLength = 16;

constexpr juce::uint32 valueTextDark = 0xffffd36f, valueTextLight = 0xff7d7055;
constexpr juce::uint32 labelBackingDark = 0xcc03070d, labelBackingLight = 0xbbf9fbff;
constexpr juce::uint32 cardFillLight = 0xddfbfcff;

// Keyboard picture colours.
constexpr juce::uint32 keyBackdropDark = 0x22000000, keyBackdropLight = 0x66ffffff;
constexpr juce::uint32 whiteKeyDark = 0xff20283b, whiteKeyLight = 0xffedf3f8;
constexpr juce::uint32 blackKeyDark = 0xff05070d, blackKeyLight = 0xff8893a2;
constexpr juce::uint32 centreLineDark = 0x55ffffff, centreLineLight = 0x442d3340;

// A picture area at or below either size is skipped entirely.
constexpr float minimumPictureWidth = 8.0f, minimumPictureHeight = 6.0f;
constexpr float strokeThickness = 1.3f;
constexpr float strokeAlpha = 0.82f;
// Normalised value sent on hover when the id did not resolve to a parameter.
constexpr float unvaluedHoverValue = 0.5f;


// Rounds each coordinate on its own, so text boxes land on whole pixels.
juce::Rectangle<int> toWholePixels (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}

// Octave gets ten white keys; every other keyboard label gets fourteen, two rows of seven.
int whiteKeyCount (const juce::String& labelText)
{
    return labelText == "Octave" ? 10 : 14;
}

void drawKeyboardVisual (juce::Graphics& g, float x, float y, float w, float h, float value,
                         const juce::String& labelText)
{
    const bool light = lightThemeActive;
    const float keyY = y + 1.0f;
    // Keys leave a pixel above and below; the clamp keeps a very short area from giving a negative
    // height.
    const float keyH = juce::jmax (0.0f, h - 2.0f);
    const int n = whiteKeyCount (labelText);
    // Each white key gets an equal slice: w = 140 with 14 keys gives kw = 10, drawn 8 px wide so
    // gaps show.
    const float kw = w / (float) n;
    const juce::Rectangle<float> keyArea (x, keyY, w, keyH);

    g.setColour (juce::Colour (light ? keyBackdropLight : keyBackdropDark));
    g.fillRoundedRectangle (keyArea, 2.0f);

    g.setColour (juce::Colour (light ? whiteKeyLight : whiteKeyDark));
    for (int i = 0; i < n; ++i)
        g.fillRoundedRectangle (x + (float) i * kw + 0.5f, keyY, juce::jmax (0.0f, kw - 2.0f), keyH, 1.5f);

    // Black keys sit between white keys 0-1, 1-2, 3-4, 4-5, 5-6 of each octave.
    g.setColour (juce::Colour (light ? blackKeyLight : blackKeyDark));
    for (int octave = 0; octave < 2; ++octave)
    {
        for (const int step : { 0, 1, 3, 4, 5 })
        {
            // k counts across both octaves, and a black key is centred on the boundary after white
            // key k. With n = 10 the second octave's k = 10, 11 and 12 reach n - 1 = 9 and are
            // skipped, leaving seven black keys; with n = 14 all ten are drawn.
            const int k = step + 7 * octave;

            if (k >= n - 1)
                continue;

            const float blackW = 0.52f * kw;
            const float centre = x + (float) (k + 1) * kw;
            // Each black key starts at 0.02 of the key height and is 0.56 of it tall, so it covers
            // only the upper half.
            g.fillRoundedRectangle (centre - blackW / 2.0f, keyY + 0.3f * keyH - 0.28f * keyH, blackW,
                                    0.56f * keyH, 1.2f);
        }
    }

    // The marker follows the clamped value across the full width: w = 140, kw = 10 and value 0.5
    // give cx = x + 70 and a marker 8.8 px wide starting at x + 65.6.
    const float cx = x + juce::jlimit (0.0f, 1.0f, value) * w;
    // Clipping to the key area halves the marker at value 0 or 1 instead of letting it spill out;
    // an empty result draws no marker.
    const auto marker = juce::Rectangle<float> (cx - 0.44f * kw, keyY, 0.88f * kw, keyH).getIntersection (keyArea);

    if (! marker.isEmpty())
    {
        g.setColour (getAccentColour().withAlpha (light ? 0.48f : 0.58f));
        g.fillRoundedRectangle (marker, 2.0f);
    }

    g.setColour (getHotAccentColour());
    g.drawVerticalLine (juce::roundToInt (cx), keyY, keyY + keyH);
}
} // namespace

// A fixed fill in the light theme, the palette's well at 0.92 alpha in the dark one, then a 1 px
// accent outline.
void drawParameterCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();

    g.setColour (light ? juce::Colour (cardFillLight) : palette.well.withAlpha (0.92f));
    g.fillRoundedRectangle (card, cardCornerRadius);

    g.setColour (palette.accent.withAlpha (light ? 0.3f : 0.36f));
    g.drawRoundedRectangle (card, cardCornerRadius, 1.0f);
}

ParameterSlider::ParameterSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                  const juce::String& labelText, const juce::String& hintText,
                                  ControlVisualType type, HoverCallback hoverCallback)
    : parameter (tree.getParameter (parameterId)),
      label (labelText),
      hint (hintText),
      visualType (type),
      rotary (parameterId == rotaryParameterId),
      onHover (std::move (hoverCallback))
{
    // The style hangs only on the parameter id compared in the initialiser list.
    slider.setSliderStyle (rotary ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearHorizontal);

    if (rotary)
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, rotaryTextBoxWidth, rotaryTextBoxHeight);
    else
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // Set for both styles but only drawn by the rotary one; true stops a drag at either end
    // instead of wrapping past it.
    slider.setRotaryParameters (rotaryStartAngle, rotaryEndAngle, true);

    // getDefaultValue is normalised, so it is converted to the parameter's own range, which the
    // attached slider uses, before it becomes the double-click value.
    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    slider.setTooltip (hint);
    // Each change resends hover information, so a hint panel follows a drag, and repaints the
    // value text and picture.
    slider.onValueChange = [this]
    {
        reportHover();
        repaint();
    };

    addAndMakeVisible (slider);
    // The attachment takes its range and value from the parameter and keeps slider and parameter
    // in step both ways.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);
}

// The attachment is declared last, so it is destroyed first and detaches before the slider it
// drives goes away.
ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::reportHover()
{
    // Sends the normalised value, or 0.5 when there is no parameter.
    if (onHover)
        onHover (label, hint, visualType, parameter != nullptr ? parameter->getValue() : unvaluedHoverValue);
}

void ParameterSlider::mouseEnter (const juce::MouseEvent&)
{
    reportHover();
}

void ParameterSlider::resized()
{
    const int width = getWidth(), height = getHeight();

    if (rotary)
    {
        // Knob: the card takes the top, up to 40 px, and the slider fills the rest after a 1 px
        // gap; height 120 gives a slider at y = 41, 78 px tall.
        const int cardHeight = juce::jmin (height, rotaryCardHeight);
        slider.setBounds (0, cardHeight + 1, juce::jmax (0, width), juce::jmax (0, height - cardHeight - 2));
    }
    else
    {
        // Strip: height 60 and width 200 give a slider at x = 12, y = 43, 176 px wide and 16 px
        // tall.
        const int strip = juce::jmin (height, linearStripHeight);
        slider.setBounds (linearStripInset, height - strip + 1, juce::jmax (0, width - 2 * linearStripInset),
                          juce::jmax (0, strip - 2));
    }
}

bool ParameterSlider::usesKeyboardLayout() const
{
    // Only pitch controls labelled exactly these get the keyboard; other pitch controls draw a
    // centre line and a marker.
    return visualType == ControlVisualType::pitch && (label == "Octave" || label == "Semitone");
}

void ParameterSlider::paint (juce::Graphics& g)
{
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();
    const float width = (float) getWidth(), height = (float) getHeight();

    const float cw = juce::jmax (0.0f, width - 2.0f * cardInset);
    // Linear cards leave the bottom 20 px to the strip: height 60 gives ch = 36; a knob card of
    // height 120 gives ch = 36 as well.
    const float ch = rotary ? juce::jmax (0.0f, juce::jmin (height, (float) rotaryCardHeight) - 2.0f * cardInset)
                            : juce::jmax (0.0f, height - juce::jmin (height, linearStripReserve) - 2.0f * cardInset);
    // getValue is normalised, 0 to 1, and every drawing step below works in that range.
    const float value = parameter != nullptr ? parameter->getValue() : 0.0f;
    const bool keyboard = usesKeyboardLayout();

    drawParameterCard (g, { cardInset, cardInset, cw, ch });

    const float iw = juce::jmax (0.0f, cw - innerMargin);
    const float vw = juce::jmin (iw, valueColumnWidth);
    float lh, ty, labelHeight;

    if (keyboard)
    {
        // The keyboard row is shorter (at most 12 px) and starts 1 px higher than the plain 14 px
        // row.
        lh = juce::jmin (juce::jmax (0.0f, ch - 6.0f), 12.0f);
        ty = 5.0f;
        labelHeight = keyboardLabelFontHeight;

        // The keyboard fills the card; the label sits on a backing so it stays readable.
        drawParameterVisual (g, { contentX, 7.0f, iw, juce::jmax (0.0f, ch - 10.0f) }, value);
        g.setColour (juce::Colour (light ? labelBackingLight : labelBackingDark));
        // The backing runs from x = 6 to 3 px past the label column, so the value text sits
        // straight on the keyboard.
        g.fillRoundedRectangle (6.0f, 4.0f, juce::jmax (0.0f, iw - vw + 6.0f), juce::jmax (0.0f, lh + 2.0f), 3.0f);
    }
    else
    {
        lh = juce::jmin (juce::jmax (0.0f, ch - 8.0f), 14.0f);
        ty = 6.0f;
        labelHeight = labelFontHeight;
    }

    g.setColour (palette.text);
    g.setFont (makeEditorFont (labelHeight, true));
    // Width 200 gives iw = 182 and vw = 48: the label spans x = 9 to 143 and the value x = 143 to
    // 191.
    g.drawFittedText (label, toWholePixels (contentX, ty, iw - vw, lh), juce::Justification::centredLeft, 1);

    // Text of the normalised value, at most 16 characters; nothing is shown without a parameter.
    const auto valueText = parameter != nullptr ? parameter->getText (value, maxValueTextLength) : juce::String();
    g.setColour (juce::Colour (light ? valueTextLight : valueTextDark));
    g.setFont (makeEditorFont (valueFontHeight, false));
    g.drawFittedText (valueText, toWholePixels (iw + contentX - vw, ty, vw, lh), juce::Justification::centredRight, 1);

    if (! keyboard)
        drawParameterVisual (g, { contentX, lh + 7.0f, iw, juce::jmax (0.0f, juce::jmax (0.0f, ch - 8.0f) - lh - 2.0f) },
                             value);
}

void ParameterSlider::drawParameterVisual (juce::Graphics& g, juce::Rectangle<float> area, float value) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Too small to read, so nothing is drawn.
    if (w <= minimumPictureWidth || h <= minimumPictureHeight)
        return;

    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();
    juce::Path path;

    // The first point starts the path and each later one extends it.
    auto addPoint = [&path] (int i, float px, float py)
    {
        if (i == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    };

    switch (visualType)
    {
        // A track with a filled bar value × w wide; returning here skips the stroke at the end.
        case ControlVisualType::level:
            g.setColour (palette.thirdAccent.withAlpha (light ? 0.18f : 0.22f));
            g.fillRoundedRectangle (area, 2.0f);
            g.setColour (palette.thirdAccent.withAlpha (light ? 0.72f : 0.82f));
            g.fillRoundedRectangle (x, y, juce::jmax (0.0f, value * w), h, 2.0f);
            return;

        case ControlVisualType::pitch:
            // Both pitch drawings are complete on their own and also return before the stroke.
            if (usesKeyboardLayout())
            {
                drawKeyboardVisual (g, x, y, w, h, value, label);
            }
            else
            {
                g.setColour (juce::Colour (light ? centreLineLight : centreLineDark));
                g.drawHorizontalLine (juce::roundToInt (y + h / 2.0f), x, x + w);
                g.setColour (getHotAccentColour());
                g.drawVerticalLine (juce::roundToInt (x + value * w), y, y + h);
            }
            return;

        case ControlVisualType::filter:
        {
            // A low-pass response whose knee follows the value, with a small resonant bump.
            constexpr int points = 40;
            for (int i = 0; i < points; ++i)
            {
                const float t = (float) i / (float) (points - 1);
                const float d = t - value;
                // A logistic fall that is 0.5 where t equals the value, plus a Gaussian bump of
                // 0.24 there, so the knee peaks at 0.74 of the height; the clamp keeps the curve
                // inside the area.
                const float response = juce::jlimit (0.0f, 1.0f, 1.0f / (1.0f + std::exp (14.0f * d))
                                                                     + 0.24f * std::exp (-(10.0f * d) * (10.0f * d)));
                addPoint (i, x + t * w, y + h - response * h);
            }
            break;
        }

        case ControlVisualType::envelope:
            // Four corners: start at bottom left, a peak at 0.12 w (value 0) to 0.34 w (value 1),
            // a middle point at 0.58 w that drops as the value rises, and an end value × h above
            // the bottom.
            addPoint (0, x, y + h);
            addPoint (1, x + (0.22f * value + 0.12f) * w, y);
            addPoint (2, x + 0.58f * w, y + (0.55f * (1.0f - value) + 0.2f) * h);
            addPoint (3, x + w, y + h - value * h);
            break;

        case ControlVisualType::modulation:
        {
            // One to four cycles as the value grows.
            constexpr int points = 44;
            const float mid = y + h / 2.0f;
            for (int i = 0; i < points; ++i)
            {
                const float t = (float) i / (float) (points - 1);
                // Value 0 gives one cycle and value 1 four, each at 0.42 of the height.
                addPoint (i, x + t * w, mid - std::sin (6.2831855f * t * (3.0f * value + 1.0f)) * h * 0.42f);
            }
            break;
        }

        case ControlVisualType::none:
        case ControlVisualType::waveform:
        case ControlVisualType::routing:
        default:
        {
            constexpr int points = 44;
            const float mid = y + h / 2.0f;
            for (int i = 0; i < points; ++i)
            {
                const float t = (float) i / (float) (points - 1);
                // One cycle whose amplitude grows with the value: 0.08 h at value 0, 0.4 h at
                // value 1.
                addPoint (i, x + t * w, mid - std::sin (6.2831855f * t) * h * 0.32f * (value + 0.25f));
            }
            break;
        }
    }

    // Only the cases that break out of the switch reach this stroke.
    g.setColour (palette.accent.withAlpha (strokeAlpha));
    g.strokePath (path, juce::PathStrokeType (strokeThickness, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}
