/*
 * Holds the look of buttons, toggles, combo boxes and sliders for a dark and a light theme.
 * setTheme stores the choice in lightTheme and writes JUCE colour ids from getThemePalette and the
 * themed constants below; every draw method reads lightTheme again to fetch the same palette and
 * picks each themed constant by it. The constructor calls setTheme (false), so colours and
 * lightTheme are set before any paint. Sizes, insets and alphas live in one namespace per control,
 * which each draw method opens with a using-directive.
 */
#include "editor/BasicLookAndFeel.h"

namespace
{
// A value that differs between the dark and the light theme.
template <typename T>
struct Themed
{
    // Brace lists give the dark value first, so { 0xff070a10, 0xffeef1f5 } means dark 0xff070a10
    // and light 0xffeef1f5.
    T dark, light;
    // Picks light when lightTheme is true and dark otherwise, so a constant reads as
    // comboOutlineAlpha (light).
    constexpr T operator() (bool lightTheme) const { return lightTheme ? light : dark; }
};

using ThemedArgb = Themed<juce::uint32>;
using ThemedAlpha = Themed<float>;

// Turns a packed ARGB word into a juce::Colour for the chosen theme.
juce::Colour colourFor (const ThemedArgb& argb, bool lightTheme) { return juce::Colour (argb (lightTheme)); }

// Colour ids that are not simply a palette colour.
constexpr ThemedArgb windowBackground { 0xff070a10, 0xffeef1f5 };
// Float alphas like this one go to Colour::withAlpha (float) on a 0 to 1 scale.
constexpr ThemedAlpha comboOutlineAlpha { 0.5f, 0.42f };
// The uint8 alphas go to the withAlpha (uint8) overload, on a 0 to 255 scale rather than 0 to 1.
constexpr juce::uint8 sliderTrackAlpha = 0xad;
constexpr ThemedArgb sliderBackground { 0xff111827, 0xffccd3de };
constexpr ThemedArgb textBoxBackground { 0xcc05080f, 0x88ffffff };
constexpr juce::uint8 textBoxOutlineAlpha = 0x59;
constexpr juce::uint8 textBoxHighlightAlpha = 0x40;

namespace toggle
{
// The toggle's bounds shrink by this on every side before the switch area is taken from the left.
constexpr float boundsInset = 2.0f;
// Caps the switch's width; a narrower button gives the whole width to the switch and leaves no
// room for the label.
constexpr float maxSwitchWidth = 42.0f;
constexpr float trackInsetX = 3.0f;
// Example: a 100 x 24 toggle shrinks to 96 x 20, takes a 42 wide switch area, and its track
// becomes 36 x 8 with corner 4.
constexpr float trackInsetY = 6.0f;
constexpr float knobInset = 2.0f;  // between the knob and the track's top and ends
constexpr ThemedArgb trackFill { 0xff05080e, 0xffd3d9e2 };
constexpr float trackOutlineAlpha = 0.42f;
constexpr float trackOutlineThickness = 1.0f;
constexpr float labelFontHeight = 13.0f;
constexpr float labelAlphaOn = 0.96f;
constexpr float labelAlphaOff = 0.72f;
} // namespace toggle

namespace button
{
constexpr float bodyInset = 0.75f;
constexpr float cornerSize = 7.0f;
constexpr ThemedAlpha toggledTopAccentAlpha { 0.48f, 0.34f };
constexpr float toggledTopRaisedAlpha = 0.70f;
constexpr ThemedAlpha toggledBottomAccentAlpha { 0.36f, 0.26f };
constexpr float toggledBottomSunkenAlpha = 0.72f;
constexpr ThemedAlpha hoverBrightening { 0.12f, 0.04f };
constexpr ThemedAlpha shadowAlpha { 0.46f, 0.16f };
constexpr float shadowDrop = 3.0f;
constexpr float toggledOutlineAlpha = 0.85f;
constexpr float toggledOutlineThickness = 1.6f;
constexpr float idleOutlineAlpha = 0.38f;
constexpr float idleOutlineThickness = 1.0f;
} // namespace button

namespace combo
{
constexpr float bodyInset = 0.5f;
constexpr float cornerSize = 7.0f;
constexpr float outlineThickness = 1.1f;
constexpr int arrowCentreFromRight = 18;
constexpr float arrowHalfWidth = 5.0f;
constexpr float arrowCentreHeight = 0.52f;  // of the box height
constexpr float arrowTopAbove = 2.5f;
constexpr float arrowTipBelow = 4.5f;
} // namespace combo

namespace linear
{
// Applied at each end of the track, so the thumb centre stays this far inside the slider's bounds.
constexpr float trackEndInset = 6.0f;
constexpr float trackHeight = 7.0f;
constexpr float trackCorner = 3.5f;
constexpr float maxThumbDiameter = 14.0f;
// Example: a 12 px high slider gets a thumb of min (12 - 4, 14) = 8 px; any height of 18 px or
// more gets 14 px.
constexpr float thumbMargin = 4.0f;  // the thumb is at most the slider height less this
constexpr ThemedAlpha trackShadowAlpha { 0.34f, 0.12f };
constexpr float trackShadowDrop = 1.2f;
constexpr ThemedArgb trackStart { 0xff04080e, 0xffe6ebf1 };
constexpr ThemedArgb trackEnd { 0xff171d2d, 0xffcfd6df };
constexpr ThemedAlpha rimAlpha { 0.28f, 0.82f };
constexpr float rimInset = 0.5f;
constexpr float rimThickness = 1.0f;
constexpr ThemedAlpha thumbShadowAlpha { 0.52f, 0.18f };
constexpr float thumbShadowDrop = 1.4f;
constexpr ThemedArgb thumbStart { 0xff78f5ff, 0xffffffff };
constexpr ThemedArgb thumbEnd { 0xff2b5cff, 0xff42bfff };
constexpr ThemedArgb thumbOutline { 0xccdffcff, 0x88000000 };
constexpr float thumbOutlineInset = 0.5f;
constexpr float thumbOutlineThickness = 1.0f;
} // namespace linear

namespace rotary
{
constexpr float boundsInset = 3.0f;
constexpr float knobInset = 3.0f;
// Dark and light shadows drop by different amounts.
constexpr Themed<float> shadowDrop { 4.0f, 5.0f };
constexpr ThemedArgb bodyMiddle { 0xff18223a, 0xffe9edf5 };
constexpr float bodyMiddlePosition = 0.45f;
// Example: a knob of radius 24 puts both arcs on a circle of radius 29, outside the knob body.
constexpr float arcGap = 5.0f;  // between the knob's edge and the arcs' middle line
constexpr ThemedArgb trackArc { 0x332fc7ff, 0x55c5ccd7 };
constexpr float trackArcThickness = 4.2f;
constexpr float valueArcThickness = 4.8f;
constexpr ThemedArgb capStart { 0xffdce8ff, 0xffffffff };
constexpr ThemedArgb capMiddle { 0xff303a61, 0xfff1f4f9 };
constexpr ThemedArgb capEnd { 0xff111827, 0xffc7cfdc };
constexpr float capMiddlePosition = 0.35f;
constexpr float capInset = 0.2f;  // of the knob radius
constexpr float ringInset = 0.23f;
constexpr float innerRingInset = 0.36f;
constexpr float ringThickness = 1.0f;
constexpr ThemedArgb innerRing { 0x66000000, 0x26000000 };
constexpr float pointerWidth = 4.0f;
// With radius 24 the pointer starts 14 - 24 = -10 from the centre, upwards, and is 0.54 * 24 =
// 12.96 long, so it ends about 3 px below the centre.
constexpr float pointerTopBelowRim = 14.0f;  // the pointer's top lies this far inside the knob radius
constexpr float pointerLength = 0.54f;       // of the knob radius
constexpr float pointerCorner = 2.0f;
constexpr ThemedArgb pointer { 0xfff5fdff, 0xff566170 };
constexpr float centreDotDiameter = 9.0f;
constexpr ThemedArgb centreDot { 0xbf02050a, 0x44000000 };
} // namespace rotary

// A linear, not radial, gradient from the area's top-left corner to its bottom-right corner.
juce::ColourGradient diagonalGradient (juce::Colour from, juce::Colour to, juce::Rectangle<float> area)
{
    return { from, area.getTopLeft(), to, area.getBottomRight(), false };
}
} // namespace

BasicLookAndFeel::BasicLookAndFeel()
{
    setTheme (false);
}

// Must run before painting with a new theme, since the draw methods read lightTheme while
// components that use these colour ids read the colours set here.
void BasicLookAndFeel::setTheme (bool light)
{
    lightTheme = light;
    const auto palette = getThemePalette (light);

    setColour (juce::ResizableWindow::backgroundColourId, colourFor (windowBackground, light));
    setColour (juce::Label::textColourId, palette.text);
    setColour (juce::ComboBox::backgroundColourId, palette.background);
    setColour (juce::ComboBox::textColourId, palette.text);
    // drawComboBox reads this colour back through findColour on the box.
    setColour (juce::ComboBox::outlineColourId, palette.accent.withAlpha (comboOutlineAlpha (light)));
    setColour (juce::TextButton::buttonColourId, palette.background);
    setColour (juce::TextButton::textColourOffId, palette.text);
    setColour (juce::TextButton::textColourOnId, palette.text);
    setColour (juce::ToggleButton::textColourId, palette.text);
    setColour (juce::Slider::thumbColourId, palette.accent);
    setColour (juce::Slider::trackColourId, palette.accent.withAlpha (sliderTrackAlpha));
    setColour (juce::Slider::backgroundColourId, colourFor (sliderBackground, light));
    setColour (juce::Slider::textBoxTextColourId, palette.text);
    setColour (juce::Slider::textBoxBackgroundColourId, colourFor (textBoxBackground, light));
    setColour (juce::Slider::textBoxOutlineColourId, palette.accent.withAlpha (textBoxOutlineAlpha));
    setColour (juce::Slider::textBoxHighlightColourId, palette.accent.withAlpha (textBoxHighlightAlpha));
}

// The colour argument is ignored; every colour comes from the palette, the toggle state and the
// hover and down flags.
void BasicLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    using namespace button;
    const auto palette = getThemePalette (lightTheme);
    const auto body = button.getLocalBounds().toFloat().reduced (bodyInset);
    const bool toggled = button.getToggleState();

    // Pressed but not toggled, both ends are sunken, so the body looks flat.
    auto top = shouldDrawButtonAsDown ? palette.sunken : palette.raised;
    auto bottom = palette.sunken;

    // The toggled colours replace the pressed one; each is an accent tint overlaid with a partly
    // transparent raised or sunken colour.
    if (toggled)
    {
        top = palette.accent.withAlpha (toggledTopAccentAlpha (lightTheme))
                  .overlaidWith (palette.raised.withAlpha (toggledTopRaisedAlpha));
        bottom = palette.accent2.withAlpha (toggledBottomAccentAlpha (lightTheme))
                     .overlaidWith (palette.sunken.withAlpha (toggledBottomSunkenAlpha));
    }

    // Hover brightens only the top colour, after the toggled choice, so toggled buttons brighten
    // too.
    if (shouldDrawButtonAsHighlighted)
        top = top.brighter (hoverBrightening (lightTheme));

    // The shadow is the body shape moved down by shadowDrop and painted first, so only the strip
    // below the body shows.
    g.setColour (palette.shadow.withAlpha (shadowAlpha (lightTheme)));
    g.fillRoundedRectangle (body.translated (0.0f, shadowDrop), cornerSize);

    // A vertical gradient: top colour at the body's top edge, bottom colour at its bottom edge.
    g.setGradientFill ({ top, body.getTopLeft(), bottom, body.getBottomLeft(), false });
    g.fillRoundedRectangle (body, cornerSize);

    // A toggled button gets a thicker accent outline; any other gets a thin dim one.
    if (toggled)
    {
        g.setColour (palette.accent.withAlpha (toggledOutlineAlpha));
        g.drawRoundedRectangle (body, cornerSize, toggledOutlineThickness);
    }
    else
    {
        g.setColour (palette.dim.withAlpha (idleOutlineAlpha));
        g.drawRoundedRectangle (body, cornerSize, idleOutlineThickness);
    }
}

void BasicLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    using namespace toggle;
    const auto palette = getThemePalette (lightTheme);
    const bool on = button.getToggleState();

    auto bounds = button.getLocalBounds().toFloat().reduced (boundsInset);
    // removeFromLeft also shrinks bounds, so the label is later drawn in what is left right of the
    // switch.
    const auto switchArea = bounds.removeFromLeft (juce::jmin (bounds.getWidth(), maxSwitchWidth));
    const auto track = switchArea.reduced (trackInsetX, trackInsetY);
    // Half the track height makes the track's ends fully round.
    const float trackCorner = track.getHeight() / 2.0f;

    g.setColour (colourFor (trackFill, lightTheme));
    g.fillRoundedRectangle (track, trackCorner);
    g.setColour (palette.accent.withAlpha (trackOutlineAlpha));
    g.drawRoundedRectangle (track, trackCorner, trackOutlineThickness);

    // The knob sits knobInset inside the track's top and, when on, inside its right end.
    const float knobDiameter = juce::jmax (track.getHeight() - 2.0f * knobInset, 0.0f);
    // On, the knob's left edge lies one track height minus knobInset from the right end, so a 4 px
    // knob in an 8 px track ends 2 px before the right end.
    const float knobX = on ? track.getRight() - track.getHeight() + knobInset : track.getX() + knobInset;
    // Accent when on; off, highlight while hovered or pressed and dim otherwise.
    const auto knobColour = on ? palette.accent
                               : (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? palette.highlight
                                                                                          : palette.dim);
    g.setColour (knobColour);
    g.fillEllipse (knobX, track.getY() + knobInset, knobDiameter, knobDiameter);

    g.setColour (palette.text.withAlpha (on ? labelAlphaOn : labelAlphaOff));
    g.setFont (juce::Font (labelFontHeight, juce::Font::bold));
    g.drawText (button.getButtonText(), bounds.toNearestInt(), juce::Justification::centredLeft, true);
}

// The button position arguments are ignored; the arrow is placed from the box's width and height
// alone.
void BasicLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                     int, int, int, int, juce::ComboBox& box)
{
    using namespace combo;
    const auto palette = getThemePalette (lightTheme);
    const juce::Rectangle<float> body (bodyInset, bodyInset, (float) width - 2.0f * bodyInset,
                                       (float) height - 2.0f * bodyInset);

    // A vertical gradient from y = 0 to the full height, its top colour raised or, while the box
    // is pressed, sunken.
    g.setGradientFill ({ isButtonDown ? palette.sunken : palette.raised, 0.0f, 0.0f,
                         palette.sunken, 0.0f, (float) height, false });
    g.fillRoundedRectangle (body, cornerSize);

    // The box's own outline colour, so a box that sets one keeps it.
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (body, cornerSize, outlineThickness);

    // Example: in a 120 x 30 box the arrow centre is at x 102 and y 15.6, with its flat top at
    // 13.1 and its tip at 20.1.
    const float cx = (float) (width - arrowCentreFromRight);
    const float arrowMiddle = arrowCentreHeight * (float) height;
    juce::Path arrow;
    arrow.addTriangle (cx - arrowHalfWidth, arrowMiddle - arrowTopAbove,
                       cx + arrowHalfWidth, arrowMiddle - arrowTopAbove,
                       cx, arrowMiddle + arrowTipBelow);
    g.setColour (palette.accent);
    g.fillPath (arrow);
}

void BasicLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only horizontal linear sliders are drawn here; every other style keeps LookAndFeel_V4's
    // drawing.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    using namespace linear;
    const auto palette = getThemePalette (lightTheme);
    // The width is unchanged by withSizeKeepingCentre; it keeps the reduced track and only sets
    // its height to trackHeight, centred vertically.
    const auto track = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height)
                           .reduced (trackEndInset, 0.0f)
                           .withSizeKeepingCentre ((float) width - 2.0f * trackEndInset, trackHeight);

    // Written out rather than jlimit, which asserts on the inverted range of a slider under 12 px.
    const float thumbCentre = juce::jmin (juce::jmax (sliderPos, track.getX()), track.getRight());
    const float thumbDiameter = juce::jmin ((float) height - thumbMargin, maxThumbDiameter);
    const juce::Rectangle<float> thumb (thumbCentre - thumbDiameter / 2.0f,
                                        track.getCentreY() - thumbDiameter / 2.0f, thumbDiameter, thumbDiameter);

    g.setColour (palette.shadow.withAlpha (trackShadowAlpha (lightTheme)));
    g.fillRoundedRectangle (track.translated (0.0f, trackShadowDrop), trackCorner);

    g.setGradientFill (diagonalGradient (colourFor (trackStart, lightTheme), colourFor (trackEnd, lightTheme), track));
    g.fillRoundedRectangle (track, trackCorner);

    // The filled part runs from the track's left end to the thumb centre; jmax keeps its width at
    // zero or more.
    const auto value = track.withWidth (juce::jmax (thumbCentre - track.getX(), 0.0f));
    g.setGradientFill (diagonalGradient (palette.accent, palette.accent2, value));
    g.fillRoundedRectangle (value, trackCorner);

    g.setColour (palette.highlight.withAlpha (rimAlpha (lightTheme)));
    g.drawRoundedRectangle (track.reduced (rimInset), trackCorner, rimThickness);

    // Thumb shadow, then thumb, then outline: each is painted over the one before.
    g.setColour (palette.shadow.withAlpha (thumbShadowAlpha (lightTheme)));
    g.fillEllipse (thumb.translated (0.0f, thumbShadowDrop));

    g.setGradientFill (diagonalGradient (colourFor (thumbStart, lightTheme), colourFor (thumbEnd, lightTheme), thumb));
    g.fillEllipse (thumb);

    g.setColour (colourFor (thumbOutline, lightTheme));
    g.drawEllipse (thumb.reduced (thumbOutlineInset), thumbOutlineThickness);
}

void BasicLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    using namespace rotary;
    const auto palette = getThemePalette (lightTheme);

    const auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (boundsInset);
    const float side = juce::jmin (area.getWidth(), area.getHeight());
    const auto knob = juce::Rectangle<float> (side, side).withCentre (area.getCentre()).reduced (knobInset);
    const float radius = knob.getWidth() / 2.0f;
    const float cx = knob.getX() + radius;
    const float cy = knob.getY() + radius;
    // sliderPos is a proportion of the range here: 0 gives rotaryStartAngle, 1 gives
    // rotaryEndAngle, and 0.5 the angle halfway between.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The knob's shadow uses the palette shadow at full alpha, shifted down by the themed drop.
    g.setColour (palette.shadow);
    g.fillEllipse (knob.translated (0.0f, shadowDrop (lightTheme)));

    juce::ColourGradient body = diagonalGradient (palette.raised, palette.sunken, knob);
    body.addColour (bodyMiddlePosition, colourFor (bodyMiddle, lightTheme));
    g.setGradientFill (body);
    g.fillEllipse (knob);

    const float arcRadius = radius + arcGap;
    juce::Path trackArc;
    // The track arc covers the whole rotary range; the value arc drawn next covers only start to
    // the current angle.
    trackArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (colourFor (rotary::trackArc, lightTheme));
    g.strokePath (trackArc, { trackArcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    juce::Path valueArc;
    valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
    // The value arc's gradient spans the knob's square, not the arc's own bounds.
    g.setGradientFill (diagonalGradient (palette.accent, palette.accent2, knob));
    g.strokePath (valueArc, { valueArcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    juce::ColourGradient cap = diagonalGradient (colourFor (capStart, lightTheme), colourFor (capEnd, lightTheme), knob);
    cap.addColour (capMiddlePosition, colourFor (capMiddle, lightTheme));
    g.setGradientFill (cap);
    // The cap is the knob shrunk by 0.2 of its radius on each side; the two rings follow at 0.23
    // and 0.36 of it.
    g.fillEllipse (knob.reduced (capInset * radius));

    g.setColour (palette.highlight);
    g.drawEllipse (knob.reduced (ringInset * radius), ringThickness);

    g.setColour (colourFor (innerRing, lightTheme));
    g.drawEllipse (knob.reduced (innerRingInset * radius), ringThickness);

    juce::Path pointerShape;
    // The pointer is built pointing up from the origin, where addCentredArc's angle 0 lies, and
    // both angles turn clockwise on screen, so rotating by angle lines it up with the value arc's
    // end.
    pointerShape.addRoundedRectangle (-pointerWidth / 2.0f, pointerTopBelowRim - radius, pointerWidth,
                                      pointerLength * radius, pointerCorner);
    g.setColour (colourFor (pointer, lightTheme));
    // The rotation happens about the origin before the move to the knob centre, so the pointer
    // turns around the centre.
    g.fillPath (pointerShape, juce::AffineTransform::rotation (angle).translated (cx, cy));

    g.setColour (colourFor (centreDot, lightTheme));
    // The dot is drawn last, over the pointer's inner end.
    g.fillEllipse (juce::Rectangle<float> (centreDotDiameter, centreDotDiameter).withCentre ({ cx, cy }));
}
