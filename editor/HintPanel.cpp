/*
 * Draws the hint strip: a glass panel with the reported control's title and hint text on the left
 * and, when the control's type and label call for one, a boxed picture on the right with a caption
 * along its bottom. setHint stores the report and repaints. paint then picks the picture with
 * choosePicture, splits the bounds with computeLayout and hands the box to the octave, semitone or
 * plot drawer. The drawers share the colour constants and read the theme flag and palette on every
 * call, so a theme change shows on the next repaint.
 */
#include "editor/HintPanel.h"

#include "editor/EditorPalette.h"

#include <cmath>

namespace
{
// Layout: content inset 16 px left and right and 8 px top and bottom; the picture takes half the
// panel, kept between 300 and 540 px, and its box is inset 10 px sideways and 4 px vertically.
constexpr int contentX = 16, contentY = 8;
constexpr int minimumPictureWidth = 300, maximumPictureWidth = 540;
constexpr int pictureSideInset = 10, pictureVerticalInset = 4;
// Caps the title row; computeLayout also keeps it within the content height, so a very short panel
// gives the text row zero height rather than a negative one.
constexpr int titleHeightLimit = 20;
// The caption strip is at most this tall and never taller than the picture box; it is drawn over
// the bottom of the box, after the picture.
constexpr int captionHeightLimit = 15;

constexpr float panelCornerRadius = 7.0f;
constexpr float boxCornerRadius = 6.0f;
constexpr float titleFontHeight = 13.5f;
constexpr float textFontHeight = 13.0f;
constexpr float captionFontHeight = 10.0f;
constexpr float keyLabelFontHeight = 9.0f;
// Pitch labels sit in the bottom row of the keyboard area, at most this tall and never taller than
// that area.
constexpr int keyLabelHeightLimit = 12;

// Each pair has a dark and a light variant; the draw code picks one by lightThemeActive at the
// moment it paints.
constexpr juce::uint32 boxFillDark = 0x8802070d, boxFillLight = 0x88ffffff;
constexpr juce::uint32 gridDark = 0x1857f6ff, gridLight = 0x224f6174;

// Plots sit in the box inset 12 px sideways and 10 px vertically; pitch pictures inset 8 px.
constexpr int plotSideInset = 12, plotVerticalInset = 10;
constexpr int keyboardInset = 8;

// Sample counts across the plot width: t runs from 0 to 1 in count - 1 steps, so the first and
// last points land exactly on the plot's left and right edges.
constexpr int filterPoints = 80;
constexpr int wavePoints = 96;
// Every curve is stroked twice, first wide and faint as a glow, then thin on top of it.
constexpr float glowThickness = 7.0f, lineThickness = 2.0f;

// Keys of the pitch pictures.
constexpr juce::uint32 whiteKeyTopDark = 0xff263047, whiteKeyBottomDark = 0xff111827;
constexpr juce::uint32 whiteKeyTopLight = 0xfff7faff, whiteKeyBottomLight = 0xffd7dee8;
constexpr juce::uint32 litWhiteKeyTopDark = 0xff11435d, litWhiteKeyBottomDark = 0xff102544;
constexpr juce::uint32 litWhiteKeyTopLight = 0xffc8f4ff, litWhiteKeyBottomLight = 0xff77d9ff;
constexpr juce::uint32 litKeyOutline = 0xff57f6ff;
constexpr juce::uint32 keyOutlineDark = 0x552fc7ff, keyOutlineLight = 0x668a96a6;
constexpr juce::uint32 blackKeyDark = 0xff02050a, blackKeyLight = 0xff667180;
constexpr juce::uint32 litBlackKeyDark = 0xff123f65, litBlackKeyLight = 0xff2b7fa6;

// centreOctave is the index labelled 0, so with 5 octaves the labels run from -2 to +2.
constexpr int octaveCount = 5, centreOctave = 2;
// 25 keys span two octaves plus one key; index 12 is the unshifted pitch, labelled 0, so labels
// run from -12 to +12.
constexpr int semitoneKeyCount = 25, centreSemitone = 12;


// Adds a plus sign to positive numbers only: 3 gives "+3", 0 gives "0", and -2 keeps its own minus
// sign.
juce::String signedNumber (int number)
{
    return number > 0 ? "+" + juce::String (number) : juce::String (number);
}

// Fills a white key with a vertical gradient from its top colour to its bottom colour. A
// highlighted key uses the lit colours and a thicker accent outline so it stands out from its
// neighbours.
void drawWhiteKey (juce::Graphics& g, juce::Rectangle<float> key, bool highlighted)
{
    const bool light = lightThemeActive;
    const juce::uint32 top = highlighted ? (light ? litWhiteKeyTopLight : litWhiteKeyTopDark)
                                         : (light ? whiteKeyTopLight : whiteKeyTopDark);
    const juce::uint32 bottom = highlighted ? (light ? litWhiteKeyBottomLight : litWhiteKeyBottomDark)
                                            : (light ? whiteKeyBottomLight : whiteKeyBottomDark);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (top), key.getY(), juce::Colour (bottom),
                                                       key.getBottom()));
    g.fillRoundedRectangle (key, 3.0f);

    if (highlighted)
    {
        g.setColour (juce::Colour (litKeyOutline));
        g.drawRoundedRectangle (key, 3.0f, 1.2f);
    }
    else
    {
        g.setColour (juce::Colour (light ? keyOutlineLight : keyOutlineDark));
        g.drawRoundedRectangle (key, 3.0f, 0.8f);
    }
}

// One octave of 7 white and 5 black keys filling the area.
void drawKeyboardOctave (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted)
{
    const bool light = lightThemeActive;
    const auto accent = getAccentColour();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Each of the 7 white keys gets an equal seventh of the area's width.
    const float ww = w / 7.0f;

    if (highlighted)
    {
        g.setColour (accent.withAlpha (light ? 0.28f : 0.40f));
        // The highlight halo reaches 1.5 px past the area on every side. It is drawn before the
        // keys, so they cover its middle and only a rim shows.
        g.fillRoundedRectangle (x - 1.5f, y - 1.5f, juce::jmax (0.0f, w + 3.0f), juce::jmax (0.0f, h + 3.0f), 5.0f);
    }

    for (int j = 0; j < 7; ++j)
        drawWhiteKey (g, { x + (float) j * ww + 0.35f, y, juce::jmax (0.0f, juce::jmax (0.0f, ww - 1.2f) - 0.7f), h },
                      highlighted);

    // Black keys are 56% of a white key's width and 58% of the height.
    const float kw = 0.56f * ww, kh = 0.58f * h;

    // Black keys are centred on the right edges of white keys 0, 1, 3, 4 and 5, leaving the usual
    // gaps after keys 2 and 6. They are drawn after the white keys so they lie on top.
    for (const int j : { 0, 1, 3, 4, 5 })
    {
        // Centred vertically at 30% of the height: with kh = 0.58h the key runs from 1% to 59% of
        // the height.
        const juce::Rectangle<float> key (x + (float) (j + 1) * ww - kw / 2.0f, y + 0.3f * h - kh / 2.0f, kw, kh);

        g.setColour (juce::Colour (highlighted ? (light ? litBlackKeyLight : litBlackKeyDark)
                                               : (light ? blackKeyLight : blackKeyDark)));
        g.fillRoundedRectangle (key, 2.4f);
        g.setColour (accent.withAlpha (highlighted ? 0.66f : (light ? 0.28f : 0.42f)));
        g.drawRoundedRectangle (key, 2.4f, 0.8f);
    }
}

// The box shrunk by keyboardInset on each side, with width and height clamped to zero when the box
// is too small.
juce::Rectangle<float> keyboardArea (juce::Rectangle<int> box)
{
    return { (float) (box.getX() + keyboardInset), (float) (box.getY() + keyboardInset),
             (float) juce::jmax (0, box.getWidth() - 2 * keyboardInset),
             (float) juce::jmax (0, box.getHeight() - 2 * keyboardInset) };
}

void drawOctavePicture (juce::Graphics& g, juce::Rectangle<int> box, float value)
{
    const auto palette = getEditorPalette();
    const auto inner = keyboardArea (box);
    const float ix = inner.getX(), iy = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    // Rounds value onto the 5 octaves: 0 gives index 0 (label -2), 0.5 gives 2 (label 0), 0.6
    // gives round(2.4) = 2, and 1 gives 4 (label +2).
    const int selected = juce::jlimit (0, octaveCount - 1, juce::roundToInt ((float) (octaveCount - 1) * value));
    const float ow = iw / (float) octaveCount;

    for (int i = 0; i < octaveCount; ++i)
    {
        // Each octave gets a fifth of the width. It starts 1 px into its slot and is 5 px narrower
        // than the slot, so the octaves stand apart.
        const juce::Rectangle<float> area (ix + (float) i * ow + 1.0f, iy,
                                           juce::jmax (0.0f, juce::jmax (0.0f, ow - 3.0f) - 2.0f), ih);
        drawKeyboardOctave (g, area, i == selected);

        const float labelHeight = juce::jmin (ih, (float) keyLabelHeightLimit);
        g.setColour (i == selected ? palette.text.withAlpha (0.95f) : palette.dimText.withAlpha (0.62f));
        g.setFont (makeEditorFont (keyLabelFontHeight, true));
        // Every octave carries its offset from the centre. The selected octave's label is in
        // brighter text than the others.
        g.drawFittedText (signedNumber (i - centreOctave),
                          juce::Rectangle<float> (area.getX(), area.getBottom() - labelHeight, area.getWidth(),
                                                  labelHeight).toNearestInt(),
                          juce::Justification::centred, 1);
    }
}

void drawSemitonePicture (juce::Graphics& g, juce::Rectangle<int> box, float value)
{
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();
    const auto inner = keyboardArea (box);
    const float ix = inner.getX(), iy = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    // Rounds value onto keys 0..24: 0.5 gives key 12 (label 0), 1 gives key 24 (label +12).
    const int selected = juce::jlimit (0, semitoneKeyCount - 1,
                                       juce::roundToInt ((float) (semitoneKeyCount - 1) * value));
    // Black and white keys get equal slots of width kp, so every semitone step moves exactly one
    // slot.
    const float kp = iw / (float) semitoneKeyCount;

    for (int i = 0; i < semitoneKeyCount; ++i)
    {
        const int pitchClass = i % 12;
        // Pitch classes 1, 3, 6, 8 and 10 are black, as on a piano keyboard counted from C at
        // index 0.
        const bool black = pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
        const float keyX = ix + (float) i * kp + 0.2f;
        const float keyW = juce::jmax (0.0f, juce::jmax (0.0f, kp - 1.0f) - 0.4f);
        // Black keys are shorter: 62% of the height, starting just below the top.
        const auto key = black ? juce::Rectangle<float> (keyX, iy + 0.02f * ih, keyW, juce::jmax (0.0f, 0.62f * ih))
                               : juce::Rectangle<float> (keyX, iy, keyW, ih);
        const bool isSelected = i == selected;

        // The selected key's accent halo is filled first, so the key drawn next covers all but its
        // rim.
        if (isSelected)
        {
            g.setColour (palette.accent.withAlpha (light ? 0.54f : 0.70f));
            g.fillRoundedRectangle (key.expanded (1.5f), 3.0f);
        }

        if (black)
        {
            g.setColour (juce::Colour (isSelected ? (light ? litBlackKeyLight : litBlackKeyDark)
                                                  : (light ? blackKeyLight : blackKeyDark)));
            g.fillRoundedRectangle (key, 2.0f);
        }
        else
        {
            drawWhiteKey (g, key, isSelected);
        }

        // The two ends and the unshifted centre are marked.
        if (i == 0 || i == semitoneKeyCount - 1)
        {
            g.setColour (palette.dimText.withAlpha (0.55f));
            g.drawVerticalLine (juce::roundToInt (keyX), iy, iy + ih);
        }
        else if (i == centreSemitone)
        {
            g.setColour (getHotAccentColour());
            g.drawVerticalLine (juce::roundToInt (keyX), iy, iy + ih);
        }
    }

    // A hot-accent line runs through the middle of the selected slot. It is skipped when the area
    // has no height.
    if (ih > 0.0f)
    {
        g.setColour (getHotAccentColour());
        g.drawVerticalLine (juce::roundToInt (ix + ((float) selected + 0.5f) * kp), iy, iy + ih);
    }

    const float labelHeight = juce::jmin (ih, (float) keyLabelHeightLimit);
    g.setColour (palette.text);
    g.setFont (makeEditorFont (keyLabelFontHeight, true));
    // A single label for the whole strip shows the selected offset; key 15, for example, shows
    // "+3".
    g.drawFittedText (signedNumber (selected - centreSemitone),
                      juce::Rectangle<float> (ix, iy + ih - labelHeight, iw, labelHeight).toNearestInt(),
                      juce::Justification::centred, 1);
}

// Waveform, level, filter, envelope and modulation pictures share a plot area with a faint grid.
void drawPlotPicture (juce::Graphics& g, HintPanel::Picture picture, juce::Rectangle<int> box,
                      const juce::String& title, ControlVisualType type, float value)
{
    using Picture = HintPanel::Picture;
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();

    // The plot area is the box inset by plotSideInset and plotVerticalInset, with sizes clamped to
    // zero; mid is its vertical centre.
    const float px = (float) (box.getX() + plotSideInset);
    const float top = (float) (box.getY() + plotVerticalInset);
    const float pw = (float) juce::jmax (0, box.getWidth() - 2 * plotSideInset);
    const float ph = (float) juce::jmax (0, box.getHeight() - 2 * plotVerticalInset);
    const float bottom = top + ph;
    const float mid = top + ph * 0.5f;

    // Faint grid lines at a quarter, a half and three quarters of the plot height.
    if (pw > 0.0f)
    {
        g.setColour (juce::Colour (light ? gridLight : gridDark));
        for (int k = 1; k <= 3; ++k)
            g.drawHorizontalLine (juce::roundToInt (top + (float) k * ph * 0.25f), px, px + pw);
    }

    juce::Path path;
    // Starts a new subpath at index 0 and joins every later point to it, so each case must number
    // its points from 0.
    auto addPoint = [&path] (int i, float x, float y)
    {
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    };

    switch (picture)
    {
        case Picture::filterResponse:
        {
            // A smooth step down around the cutoff with a resonant bump on it.
            const float cutoff = juce::jlimit (0.04f, 0.96f, value);
            for (int i = 0; i < filterPoints; ++i)
            {
                const float t = (float) i / (float) (filterPoints - 1);
                const float d = t - cutoff;
                // r is a falling logistic step centred on the cutoff plus a narrow Gaussian bump.
                // At t = cutoff, r = 0.5 + 0.22 = 0.72. Well below the cutoff, r is about 1 and
                // any overshoot is clamped; well above it, r falls to 0.
                const float r = juce::jlimit (0.0f, 1.0f, 1.0f / (1.0f + std::exp (15.0f * d))
                                                              + 0.22f * std::exp (-(13.0f * d) * (13.0f * d)));
                addPoint (i, px + t * pw, bottom - ph * r);
            }
            break;
        }

        case Picture::envelopeShape:
            // One value drives attack length, sustain height and end height alike.
            addPoint (0, px, bottom);
            addPoint (1, px + (0.1f + 0.18f * value) * pw, top);
            addPoint (2, px + 0.55f * pw, top + ph * (0.2f + 0.55f * (1.0f - value)));
            addPoint (3, px + pw, bottom - ph * value);
            break;

        case Picture::modulationMotion:
        {
            // Only a control titled exactly "Rate" changes the cycle count, from 1 to 6 across the
            // range (0.5 gives 3.5 cycles). Every other title shows 2 cycles.
            const float cycles = title == "Rate" ? 1.0f + 5.0f * value : 2.0f;
            // Only "Amount" scales the height, and never below 0.12, so a zero amount still shows
            // a faint trace; any other title uses a fixed depth.
            const float depth = title == "Amount" ? juce::jmax (value, 0.12f) : 0.78f;
            // The LFO wave reports its three choices as 0, 0.5 and 1.
            const int shape = isLfoWaveControl (type, title) ? lfoWaveShapeForChoice (juce::roundToInt (2.0f * value)) : 0;

            for (int i = 0; i < wavePoints; ++i)
            {
                const float t = (float) i / (float) (wavePoints - 1);
                // fmod folds t * cycles into one period, so the shape repeats cycles times across
                // the plot.
                const float phase = std::fmod (t * cycles, 1.0f);
                // At full depth the wave swings 42% of the plot height either side of the middle.
                addPoint (i, px + t * pw, mid - waveShapeValue (shape, phase) * depth * ph * 0.42f);
            }
            break;
        }

        case Picture::waveShape:
        {
            // The oscillator waves report their four choices as 0, 1/3, 2/3 and 1.
            const int shape = juce::roundToInt (3.0f * value);
            for (int i = 0; i < wavePoints; ++i)
            {
                const float t = (float) i / (float) (wavePoints - 1);
                // Exactly one period across the plot, swinging 38% of the height either side of
                // the middle.
                addPoint (i, px + t * pw, mid - waveShapeValue (shape, t) * ph * 0.38f);
            }
            break;
        }

        case Picture::levelBar:
        {
            // The bar is 42% of the plot height. Its filled part spans value times the width, so
            // 0.25 fills a quarter of it.
            const float barHeight = juce::jmax (0.0f, ph * 0.42f);
            const juce::Rectangle<float> bar (px, mid - barHeight / 2.0f, pw, barHeight);

            g.setColour (palette.thirdAccent.withAlpha (light ? 0.16f : 0.22f));
            g.fillRoundedRectangle (bar, 6.0f);
            g.setColour (palette.thirdAccent.withAlpha (light ? 0.62f : 0.78f));
            g.fillRoundedRectangle (bar.withWidth (juce::jmax (0.0f, pw * value)), 6.0f);
            g.setColour (palette.accent.withAlpha (0.35f));
            g.drawRoundedRectangle (bar, 6.0f, 1.0f);
            break;
        }

        // Pitch pictures have their own drawers, so nothing is plotted here and the path stays
        // empty.
        case Picture::none:
        case Picture::octaveKeyboards:
        case Picture::semitoneKeys:
        default:
            break;
    }

    // Only the curve cases add points; the level bar draws itself and leaves the path empty, so it
    // gets no stroke.
    if (! path.isEmpty())
    {
        const juce::PathStrokeType glow (glowThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        const juce::PathStrokeType line (lineThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        g.setColour (palette.accent.withAlpha (light ? 0.20f : 0.32f));
        g.strokePath (path, glow);
        // The envelope line uses the third accent; every other curve uses the main accent.
        g.setColour (picture == Picture::envelopeShape ? palette.thirdAccent : palette.accent);
        g.strokePath (path, line);
    }
}
} // namespace

HintPanel::HintPanel() = default;
HintPanel::~HintPanel() = default;

void HintPanel::setHint (const juce::String& newTitle, const juce::String& newText, ControlVisualType newType,
                         float newValue)
{
    title = newTitle;
    text = newText;
    type = newType;
    // Clamps to 0..1: -0.3 is stored as 0 and 1.7 as 1.
    value = newValue < 0.0f ? 0.0f : juce::jmin (1.0f, newValue);
    // Only stores the report; the picture and the layout are worked out again in paint.
    repaint();
}

// Most types map straight to one picture. Pitch also needs the exact label, so a pitch control
// with any other title gets no picture, and neither does routing.
HintPanel::Picture HintPanel::choosePicture (ControlVisualType visualType, const juce::String& titleText)
{
    switch (visualType)
    {
        case ControlVisualType::waveform:   return Picture::waveShape;
        case ControlVisualType::level:      return Picture::levelBar;
        case ControlVisualType::filter:     return Picture::filterResponse;
        case ControlVisualType::envelope:   return Picture::envelopeShape;
        case ControlVisualType::modulation: return Picture::modulationMotion;

        case ControlVisualType::pitch:
            if (titleText == "Octave")
                return Picture::octaveKeyboards;
            if (titleText == "Semitone")
                return Picture::semitoneKeys;
            return Picture::none;

        case ControlVisualType::none:
        case ControlVisualType::routing:
        default:
            return Picture::none;
    }
}

// The text under each picture. none gives an empty string.
juce::String HintPanel::getCaption (Picture picture)
{
    switch (picture)
    {
        case Picture::waveShape:        return "wave shape";
        case Picture::levelBar:         return "signal amount";
        case Picture::octaveKeyboards:  return "wide pitch shift";
        case Picture::semitoneKeys:     return "semitone steps";
        case Picture::filterResponse:   return "filter response";
        case Picture::envelopeShape:    return "envelope shape";
        case Picture::modulationMotion: return "modulation motion";
        case Picture::none:
        default:                        return {};
    }
}

HintPanel::Layout HintPanel::computeLayout (int width, int height, bool withPicture)
{
    // The area inside the content insets, clamped to zero on a panel smaller than the insets.
    const int contentWidth = juce::jmax (0, width - 2 * contentX);
    const int contentHeight = juce::jmax (0, height - 2 * contentY);
    int textWidth = contentWidth;
    Layout layout;

    if (withPicture)
    {
        // The picture takes half the panel width, limited to 300..540 and never more than the
        // content width. For example, width 800 gives 400 and a text width of 368; width 500 gives
        // 250, raised to 300; width 200 gives only 168, which leaves no room for text.
        const int pictureWidth = juce::jmin (contentWidth, juce::jlimit (minimumPictureWidth, maximumPictureWidth, width / 2));
        textWidth = contentWidth - pictureWidth;
        // The box sits right of the text column, inset pictureSideInset inside its share and
        // contentY + pictureVerticalInset from the top and bottom. For width 800 it starts at x =
        // 16 + 368 + 10 = 394 and is 380 px wide.
        layout.box = { contentX + textWidth + pictureSideInset, contentY + pictureVerticalInset,
                       juce::jmax (0, pictureWidth - 2 * pictureSideInset),
                       juce::jmax (0, height - 2 * (contentY + pictureVerticalInset)) };
    }

    const int titleHeight = juce::jmin (titleHeightLimit, contentHeight);
    layout.title = { contentX, contentY, textWidth, titleHeight };
    // The text row takes all the content height below the title. Since the title height never
    // exceeds contentHeight, this height is never negative.
    layout.text = { contentX, contentY + titleHeight, textWidth, contentHeight - titleHeight };
    return layout;
}

void HintPanel::paint (juce::Graphics& g)
{
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();
    // Picture and layout are derived afresh on every paint from the stored report and the current
    // size, so a resize needs no other handling.
    const auto picture = choosePicture (type, title);
    const auto layout = computeLayout (getWidth(), getHeight(), picture != Picture::none);

    // Drawing order: panel, then picture box, picture and caption, then the title and the text.
    drawGlassPanel (g, getLocalBounds().toFloat(), panelCornerRadius);

    if (picture != Picture::none)
    {
        const auto box = layout.box;

        g.setColour (juce::Colour (light ? boxFillLight : boxFillDark));
        g.fillRoundedRectangle (box.toFloat(), boxCornerRadius);
        g.setColour (palette.accent.withAlpha (light ? 0.22f : 0.34f));
        g.drawRoundedRectangle (box.toFloat(), boxCornerRadius, 1.0f);

        if (picture == Picture::octaveKeyboards)
            drawOctavePicture (g, box, value);
        else if (picture == Picture::semitoneKeys)
            drawSemitonePicture (g, box, value);
        else
            drawPlotPicture (g, picture, box, title, type, value);

        const int captionHeight = juce::jmin (box.getHeight(), captionHeightLimit);
        g.setColour (palette.text);
        g.setFont (makeEditorFont (captionFontHeight, true));
        // The caption is centred in a strip along the bottom of the box, on top of the picture.
        g.drawFittedText (getCaption (picture),
                          { box.getX(), box.getBottom() - captionHeight, box.getWidth(), captionHeight },
                          juce::Justification::centred, 1);
    }

    g.setColour (palette.thirdAccent);
    g.setFont (makeEditorFont (titleFontHeight, true));
    // The title is fitted to one line, left-aligned and centred vertically in its row.
    g.drawFittedText (title, layout.title, juce::Justification::centredLeft, 1);

    g.setColour (palette.text.withAlpha (light ? 0.78f : 0.88f));
    g.setFont (makeEditorFont (textFontHeight, false));
    // The hint may take up to two lines; drawFittedText squeezes or cuts anything that still does
    // not fit.
    g.drawFittedText (text, layout.text, juce::Justification::centredLeft, 2);
}
