/*
 * Tests BasicLookAndFeel by painting real JUCE widgets, or calling its draw methods directly, into
 * ARGB images and checking pixel colours, extents and geometry against values from getThemePalette
 * and fixed ARGB constants. paintWith attaches the look and feel, paints and detaches it again.
 * Span, rowSpan and columnSpan find where pixels matching a predicate begin and end along one row
 * or column. colourDistance and colourNear compare colours channel by channel with a tolerance.
 * Each fixture holds its own BasicLookAndFeel, so a setTheme call in one test carries on through
 * that test but not into the next.
 */
#include "editor/BasicLookAndFeel.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
// Rotary sweeps below are given in radians as multiples of this.
constexpr float pi = juce::MathConstants<float>::pi;
// The default background, so any pixel the widget leaves alone keeps zero alpha and predicates
// such as mostlyOpaque see only drawn ink.
const juce::Colour transparent (0x00000000);
// An opaque grey laid under translucent drawing, so blended colours can be predicted with
// overlaidWith and compared.
const juce::Colour backdrop (0xff404448);

// The largest absolute difference over the four 8-bit channels, so 0 means identical. For example,
// ff404448 against ff3b435b differs by 0, 5, 1 and 19, giving 19.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getAlpha() - (int) b.getAlpha()), std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()), std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The tolerance is inclusive; a tolerance of 0 demands an exact match on every channel.
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    // Prints both colours with their alpha so a failing expectation shows how far off the pixel
    // was.
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true) << " within " << tolerance;
}

// Strict, so a pixel equally far from both colours counts as closer to neither and the result is
// false.
bool closerTo (juce::Colour pixel, juce::Colour target, juce::Colour other)
{
    return colourDistance (pixel, target) < colourDistance (pixel, other);
}

// Paints a real widget with the look and feel into an image laid over the given backdrop.
juce::Image paintWith (juce::Component& component, juce::LookAndFeel& lookAndFeel, int width, int height,
                       juce::Colour background = transparent)
{
    // The look and feel is attached before painting and detached at the end, so no widget still
    // refers to the fixture's look and feel after this returns.
    component.setLookAndFeel (&lookAndFeel);
    component.setSize (width, height);
    // The final true clears the new image to transparent black before the backdrop is filled.
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The braces end the Graphics context before the image is returned.
        juce::Graphics g (image);
        g.fillAll (background);
        // Paints the component and its children, as JUCE would on screen, over whatever background
        // was filled first.
        component.paintEntireComponent (g, true);
    }
    component.setLookAndFeel (nullptr);
    return image;
}

// Images of different sizes are never equal. Otherwise every pixel must match exactly, and the
// loop stops at the first difference.
bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// First and last index along a row or column where the predicate holds.
struct Span
{
    // -1 marks an empty span, which relies on all included indexes being zero or more.
    int first = -1, last = -1;
    void include (int i)
    {
        // The first index included sets both ends. Later ones only widen the span; for example,
        // including 7, 3 and 9 gives first 3 and last 9.
        first = empty() ? i : juce::jmin (first, i);
        last = juce::jmax (last, i);
    }
    bool empty() const { return first < 0; }
    int length() const { return empty() ? 0 : last - first + 1; }
    // Measured in pixel-edge coordinates: pixels 5 to 14 cover [5, 15), so the centre is (5 + 14 +
    // 1) / 2 = 10. This matches the "centre" values worked out for the drawn shapes.
    float centre() const { return (float) (first + last + 1) / 2.0f; }
};

// Searches [from, to); to < 0 means to the image's end.
template <typename Predicate>
Span rowSpan (const juce::Image& image, int y, Predicate inside, int from = 0, int to = -1)
{
    Span span;
    // The end is re-evaluated on every pass; any negative to means the whole remaining row.
    for (int x = from; x < (to < 0 ? image.getWidth() : to); ++x)
        if (inside (image.getPixelAt (x, y)))
            span.include (x);
    return span;
}

// The same search down column x, over rows [from, to).
template <typename Predicate>
Span columnSpan (const juce::Image& image, int x, Predicate inside, int from = 0, int to = -1)
{
    Span span;
    for (int y = from; y < (to < 0 ? image.getHeight() : to); ++y)
        if (inside (image.getPixelAt (x, y)))
            span.include (y);
    return span;
}

// Above half coverage, so the faint antialiased fringe at a shape's edge does not widen its span.
bool mostlyOpaque (juce::Colour c) { return c.getAlpha() > 128; }

// One colour id with the colour BasicLookAndFeel should report for it in the dark and in the light
// theme.
struct ColourIdCase
{
    int id;
    const char* name;
    juce::uint32 dark, light;
};

// Shared by ColourIdsFollowTheTheme and by the test that loads the same ids into a plain
// LookAndFeel_V4 to compare drawings.
const std::vector<ColourIdCase> colourIdTable {
    { juce::ResizableWindow::backgroundColourId, "window background", 0xff070a10, 0xffeef1f5 },
    { juce::Label::textColourId, "label text", 0xfff2fbff, 0xff3e4654 },
    { juce::ComboBox::backgroundColourId, "combo background", 0xff070a10, 0xffeceff3 },
    { juce::ComboBox::textColourId, "combo text", 0xfff2fbff, 0xff3e4654 },
    { juce::ComboBox::outlineColourId, "combo outline", 0x802fc7ff, 0x6b34b8ff },
    { juce::TextButton::buttonColourId, "button", 0xff070a10, 0xffeceff3 },
    { juce::TextButton::textColourOffId, "button text off", 0xfff2fbff, 0xff3e4654 },
    { juce::TextButton::textColourOnId, "button text on", 0xfff2fbff, 0xff3e4654 },
    { juce::ToggleButton::textColourId, "toggle text", 0xfff2fbff, 0xff3e4654 },
    { juce::Slider::thumbColourId, "slider thumb", 0xff2fc7ff, 0xff34b8ff },
    { juce::Slider::trackColourId, "slider track", 0xad2fc7ff, 0xad34b8ff },
    { juce::Slider::backgroundColourId, "slider background", 0xff111827, 0xffccd3de },
    { juce::Slider::textBoxTextColourId, "text box text", 0xfff2fbff, 0xff3e4654 },
    { juce::Slider::textBoxBackgroundColourId, "text box background", 0xcc05080f, 0x88ffffff },
    { juce::Slider::textBoxOutlineColourId, "text box outline", 0x592fc7ff, 0x5934b8ff },
    { juce::Slider::textBoxHighlightColourId, "text box highlight", 0x402fc7ff, 0x4034b8ff },
};

// Every TEST_F gets a freshly constructed look and feel, which starts in the dark theme.
class LookAndFeelTest : public ::testing::Test
{
protected:
    BasicLookAndFeel lookAndFeel;
};
} // namespace

//==============================================================================
TEST (ThemePalette, DarkAndLightSets)
{
    // A pointer to member lets one table check every palette field in both themes with a single
    // loop.
    struct Field
    {
        juce::Colour ThemePalette::*member;
        const char* name;
        juce::uint32 dark, light;
    };

    const Field fields[] = {
        { &ThemePalette::background, "background", 0xff070a10, 0xffeceff3 },
        { &ThemePalette::raised, "raised", 0xff242d48, 0xfffbfcff },
        { &ThemePalette::sunken, "sunken", 0xff070a11, 0xffd4dae4 },
        { &ThemePalette::text, "text", 0xfff2fbff, 0xff3e4654 },
        { &ThemePalette::dim, "dim", 0xff91a7c2, 0xff8a92a0 },
        { &ThemePalette::accent, "accent", 0xff2fc7ff, 0xff34b8ff },
        { &ThemePalette::accent2, "accent2", 0xff7864ff, 0xffb7ff5a },
        { &ThemePalette::shadow, "shadow", 0x88000000, 0x33000000 },
        { &ThemePalette::highlight, "highlight", 0x55ffffff, 0xddffffff },
    };

    // getThemePalette(false) is the dark set and getThemePalette(true) the light one, the same
    // flag that setTheme takes.
    const auto dark = getThemePalette (false);
    const auto light = getThemePalette (true);

    for (const auto& f : fields)
    {
        EXPECT_EQ (dark.*f.member, juce::Colour (f.dark)) << f.name;
        EXPECT_EQ (light.*f.member, juce::Colour (f.light)) << f.name;
    }
}

TEST_F (LookAndFeelTest, ColourIdsFollowTheTheme)
{
    // Reads every id straight from the look and feel and checks it against the table's dark or
    // light value.
    auto expectTheme = [this] (bool light)
    {
        for (const auto& c : colourIdTable)
            EXPECT_EQ (lookAndFeel.findColour (c.id), juce::Colour (light ? c.light : c.dark))
                << c.name << (light ? " (light)" : " (dark)");
    };

    // Going dark, then light, then back to dark shows that setTheme overwrites every id each time
    // rather than only on the first switch.
    expectTheme (false);  // as constructed
    lookAndFeel.setTheme (true);
    expectTheme (true);
    lookAndFeel.setTheme (false);
    expectTheme (false);

    // Widgets that use the look and feel read the ids through it.
    lookAndFeel.setTheme (true);
    // A label with no colour of its own finds textColourId through the look and feel it is given,
    // here the light label text.
    juce::Label label;
    label.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff3e4654));
    label.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
// Expected geometry of the painted switch for one button size and toggle state; widths and heights
// are in whole pixels.
struct ToggleCase
{
    int width, height;
    bool on;
    int trackWidth, trackHeight;  // the track always starts at (5, 8)
    int knobX, knobDiameter;      // the knob's top is always at y = 10
};

// Names each parameter in gtest output as size plus on or off.
void PrintTo (const ToggleCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << (c.on ? " on" : " off");
}

class ToggleGeometry : public ::testing::TestWithParam<ToggleCase>
{
protected:
    BasicLookAndFeel lookAndFeel;
};
} // namespace

// Measures the track and knob from opaque ink in a dark-theme painting on a transparent
// background.
TEST_P (ToggleGeometry, TrackAndKnob)
{
    const auto c = GetParam();
    const auto palette = getThemePalette (false);
    juce::ToggleButton toggle;
    toggle.setToggleState (c.on, juce::dontSendNotification);
    // Painted on transparent, so only the switch itself and any label ink can be mostly opaque.
    const auto image = paintWith (toggle, lookAndFeel, c.width, c.height);

    // The track's vertical middle, for example 8 + 14 / 2 = 15 for a 14 px track.
    const int trackMiddleRow = 8 + c.trackHeight / 2;
    const auto track = rowSpan (image, trackMiddleRow, mostlyOpaque);
    // The column through the track's horizontal middle, for example 5 + 36 / 2 = 23.
    const auto trackColumn = columnSpan (image, 5 + c.trackWidth / 2, mostlyOpaque);

    // With no track height nothing opaque may appear on either line, and no knob is drawn, so the
    // test stops here.
    if (c.trackHeight == 0)
    {
        EXPECT_TRUE (track.empty());
        EXPECT_TRUE (trackColumn.empty());
        return;
    }

    EXPECT_EQ (track.first, 5);
    EXPECT_EQ (track.length(), c.trackWidth);
    EXPECT_EQ (trackColumn.first, 8);
    EXPECT_EQ (trackColumn.length(), c.trackHeight);

    // The dark track fill. Knob pixels are told apart from the track as those closer to the knob
    // colour than to this fill.
    const auto trackFill = juce::Colour (0xff05080e);
    const auto knobColour = c.on ? palette.accent : palette.dim;
    auto isKnob = [&] (juce::Colour pixel) { return mostlyOpaque (pixel) && closerTo (pixel, knobColour, trackFill); };
    // The knob's middle row: its top at 10 plus half its diameter, for example 15 for a 10 px
    // knob.
    const auto knobRow = rowSpan (image, 10 + c.knobDiameter / 2, isKnob);

    // A track too thin for a knob must show no knob-coloured ink on that row.
    if (c.knobDiameter == 0)
    {
        EXPECT_TRUE (knobRow.empty());
        return;
    }

    // For example, knobX 29 and diameter 10 give 34.0, the value the hover test samples for an on
    // switch.
    const float knobCentreX = (float) c.knobX + (float) c.knobDiameter / 2.0f;
    EXPECT_FLOAT_EQ (knobRow.centre(), knobCentreX);
    // Antialiasing at the round edges may add or lose a pixel, hence the tolerance of 1.
    EXPECT_NEAR (knobRow.length(), c.knobDiameter, 1);

    const auto knobColumn = columnSpan (image, (int) knobCentreX, isKnob);
    EXPECT_EQ (knobColumn.first, 10);
    EXPECT_NEAR (knobColumn.length(), c.knobDiameter, 1);
    // At the knob's centre the fill is solid, so the colour must match exactly.
    EXPECT_TRUE (colourNear (image.getPixelAt ((int) knobCentreX, 10 + c.knobDiameter / 2), knobColour, 0));
}

// In each case the on knob's right edge sits 2 px inside the track's end. For example, 29 + 10 =
// 39 against a track ending at 5 + 36 = 41, and 13 + 10 = 23 against 5 + 20 = 25 for the narrow
// switch.
INSTANTIATE_TEST_SUITE_P (
    Sizes, ToggleGeometry,
    ::testing::Values (ToggleCase { 46, 30, false, 36, 14, 7, 10 },   // 42 px switch, 36 px track
                       ToggleCase { 46, 30, true, 36, 14, 29, 10 },   // right edge 2 px inside the track
                       ToggleCase { 200, 30, true, 36, 14, 29, 10 },  // wider: the label gets the rest
                       ToggleCase { 30, 30, true, 20, 14, 13, 10 },   // narrow: the switch shrinks
                       ToggleCase { 46, 24, true, 36, 8, 35, 4 },
                       ToggleCase { 46, 20, true, 36, 4, 39, 0 },     // 20 px high: no knob
                       ToggleCase { 46, 16, false, 36, 0, 7, 0 }));   // 16 px high: no track

// Each case gives the theme's track fill and the knob colour expected for that on, over and down
// combination.
TEST_F (LookAndFeelTest, ToggleKnobColourFollowsHoverAndPress)
{
    struct Case
    {
        bool light, on, over, down;
        juce::uint32 trackFill, expected;
    };

    const Case cases[] = {
        { false, false, false, false, 0xff05080e, 0xff91a7c2 },  // dim
        { false, false, true, false, 0xff05080e, 0x55ffffff },   // highlight
        { false, false, false, true, 0xff05080e, 0x55ffffff },
        { false, true, true, true, 0xff05080e, 0xff2fc7ff },     // on: accent whatever the mouse
        { true, false, false, false, 0xffd3d9e2, 0xff8a92a0 },
        { true, false, true, false, 0xffd3d9e2, 0xddffffff },
        { true, false, false, true, 0xffd3d9e2, 0xddffffff },
        { true, true, false, false, 0xffd3d9e2, 0xff34b8ff },
    };

    for (const auto& c : cases)
    {
        // Cases switch between dark and light; the last case leaves the look and feel light for
        // the widget check at the end.
        lookAndFeel.setTheme (c.light);
        juce::ToggleButton toggle;
        toggle.setSize (46, 30);
        toggle.setToggleState (c.on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 46, 30, true);
        {
            juce::Graphics g (image);
            // Calls drawToggleButton directly so the over and down flags come from the case rather
            // than from real mouse state.
            lookAndFeel.drawToggleButton (g, toggle, c.over, c.down);
        }
        // Knob centres for a 46 px switch: 7 + 5 = 12 when off, 29 + 5 = 34 when on. Row 15 is the
        // knob's middle.
        const int knobCentreX = c.on ? 34 : 12;

        // The highlight is translucent: it shows over the track fill.
        const auto expected = juce::Colour (c.trackFill).overlaidWith (juce::Colour (c.expected));
        // A tolerance of 2 allows for rounding when the translucent highlight is blended over the
        // fill.
        EXPECT_TRUE (colourNear (image.getPixelAt (knobCentreX, 15), expected, 2))
            << (c.light ? "light" : "dark") << " on " << c.on << " over " << c.over << " down " << c.down;
        // (23, 9) lies inside the track but above the knob's top at row 10, so it shows the plain
        // track fill.
        EXPECT_TRUE (colourNear (image.getPixelAt (23, 9), juce::Colour (c.trackFill), 0)) << "track fill";
    }

    // The widget itself hands JUCE's hover state to the drawing.
    juce::ToggleButton toggle;
    // buttonOver makes the widget's own paint pass over as true. The theme is still light from the
    // loop, hence the light fill and highlight expected.
    toggle.setState (juce::Button::buttonOver);
    const auto image = paintWith (toggle, lookAndFeel, 46, 30);
    EXPECT_TRUE (colourNear (image.getPixelAt (12, 15), juce::Colour (0xffd3d9e2).overlaidWith (juce::Colour (0xddffffff)), 2));
}

// With a "Sync" label in a 200 px button, every visible pixel right of the switch must belong to
// the label.
TEST_F (LookAndFeelTest, ToggleLabelSitsRightOfTheSwitch)
{
    for (const bool on : { true, false })
    {
        juce::ToggleButton toggle ("Sync");
        toggle.setToggleState (on, juce::dontSendNotification);
        // Dark theme as constructed, painted on transparent, so any nonzero alpha is label ink.
        const auto image = paintWith (toggle, lookAndFeel, 200, 30);

        Span columns, rows;
        int maxAlpha = 0;
        juce::Colour strongest;

        // Scanning starts at x = 42, past the track's last column at 40, so the switch's own
        // pixels are not counted.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 42; x < image.getWidth(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 0)
                {
                    columns.include (x);
                    rows.include (y);

                    // Keeps the most opaque label pixel, whose colour is the least diluted by
                    // antialiasing.
                    if (pixel.getAlpha() > maxAlpha)
                        maxAlpha = pixel.getAlpha(), strongest = pixel;
                }

        // The label area starts at 2 + 42 = 44; nothing is drawn between the track's end and it.
        ASSERT_FALSE (columns.empty());
        EXPECT_GE (columns.first, 44);
        EXPECT_LE (columns.first, 46);
        EXPECT_NEAR (rows.centre(), 15.0f, 2.0f);
        // Text at 0.96 when on, 0.72 when off; a 13 px bold label is more than 8 px tall.
        EXPECT_NEAR (maxAlpha, on ? 0xf5 : 0xb8, 2) << "on " << on;
        // Alpha is forced to 255 so only the colour is compared with the dark theme's text.
        EXPECT_TRUE (colourNear (strongest.withAlpha ((juce::uint8) 255), juce::Colour (0xfff2fbff), 3));
        EXPECT_GE (rows.length(), 9);
    }
}

// However long the label, the two rightmost columns of a 120 px button must stay empty.
TEST_F (LookAndFeelTest, LongToggleLabelStaysInsideTheButton)
{
    juce::ToggleButton toggle ("A label far too long for this little button");
    const auto image = paintWith (toggle, lookAndFeel, 120, 30);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 118; x < 120; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

//==============================================================================
namespace
{
juce::Colour toggledTop (bool light)
{
    const auto p = getThemePalette (light);
    return p.accent.withAlpha (light ? 0.34f : 0.48f).overlaidWith (p.raised.withAlpha ((juce::uint8) 0xb2));
}

// The expected bottom colour of a toggled button: sunken at alpha 0xb8 over accent2 at 0.36 (dark)
// or 0.26 (light).
juce::Colour toggledBottom (bool light)
{
    const auto p = getThemePalette (light);
    return p.accent2.withAlpha (light ? 0.26f : 0.36f).overlaidWith (p.sunken.withAlpha ((juce::uint8) 0xb8));
}

// Draws the button body straight through the look and feel, into an image taller than the
// button so the drop shadow below it shows too.
juce::Image drawButtonBody (BasicLookAndFeel& lookAndFeel, juce::TextButton& button, bool over, bool down)
{
    // Ten extra rows below the button give the drop shadow room to show.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight() + 10, true);
    juce::Graphics g (image);
    // A red button colour is passed in; the expected gradients below do not depend on it.
    lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, over, down);
    return image;
}
} // namespace

// Each case names the colours the vertical body gradient should start and end with for one theme
// and button state.
TEST_F (LookAndFeelTest, ButtonBodyGradientForEachState)
{
    struct Case
    {
        const char* name;
        bool light, toggled, over, down;
        juce::Colour top, bottom;
    };

    const auto dark = getThemePalette (false);
    const auto light = getThemePalette (true);

    const Case cases[] = {
        { "dark normal", false, false, false, false, dark.raised, dark.sunken },
        { "dark hover", false, false, true, false, dark.raised.brighter (0.12f), dark.sunken },
        { "dark down", false, false, false, true, dark.sunken, dark.sunken },
        { "dark down, pointer over", false, false, true, true, dark.sunken.brighter (0.12f), dark.sunken },
        { "dark toggled", false, true, false, false, toggledTop (false), toggledBottom (false) },
        { "dark toggled hover", false, true, true, false, toggledTop (false).brighter (0.12f), toggledBottom (false) },
        { "dark toggled down", false, true, false, true, toggledTop (false), toggledBottom (false) },
        { "light normal", true, false, false, false, light.raised, light.sunken },
        { "light hover", true, false, true, false, light.raised.brighter (0.04f), light.sunken },
        { "light down", true, false, false, true, light.sunken, light.sunken },
        { "light toggled", true, true, false, false, toggledTop (true), toggledBottom (true) },
        { "light toggled hover", true, true, true, false, toggledTop (true).brighter (0.04f), toggledBottom (true) },
    };

    // Worked by hand: raised ff242d48 brightened by 0.12 is ff3b435b.
    EXPECT_EQ (dark.raised.brighter (0.12f), juce::Colour (0xff3b435b));

    for (const auto& c : cases)
    {
        lookAndFeel.setTheme (c.light);
        // The palette shadow with its alpha replaced: 0.46 in dark, 0.16 in light.
        const auto shadow = getThemePalette (c.light).shadow.withAlpha (c.light ? 0.16f : 0.46f);
        juce::TextButton button;
        button.setSize (100, 40);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto image = drawButtonBody (lookAndFeel, button, c.over, c.down);

        // The body runs from y 0.75 to 39.25; the shadow under it starts at 3.75.
        for (const int row : { 2, 20, 37 })
        {
            // The pixel centre's fraction of the way down the 38.5 px body. For example, row 20
            // gives (20.5 - 0.75) / 38.5 = 0.513.
            const float t = ((float) row + 0.5f - 0.75f) / 38.5f;
            const auto body = c.top.interpolatedWith (c.bottom, t);
            // Rows from 4 down lie over the shadow, which starts at 3.75, so the body is expected
            // drawn on top of the shadow there.
            const auto expected = row >= 4 ? shadow.overlaidWith (body) : body;
            EXPECT_TRUE (colourNear (image.getPixelAt (50, row), expected, 3)) << c.name << ", row " << row;
        }

        // Below the body only the shadow: rows 40 and 41, down to 42.25.
        EXPECT_TRUE (colourNear (image.getPixelAt (50, 41), shadow, 1)) << c.name;
        // Row 43 lies past the shadow's end at 42.25, so it must be fully transparent.
        EXPECT_EQ (image.getPixelAt (50, 43).getAlpha(), 0) << c.name;
    }
}

// Compares the top edge of an idle and a toggled button, both painted over the grey backdrop.
TEST_F (LookAndFeelTest, ButtonOutlineMarksTheToggledState)
{
    for (const bool light : { false, true })
    {
        lookAndFeel.setTheme (light);
        const auto palette = getThemePalette (light);
        juce::TextButton idle, toggled;
        toggled.setToggleState (true, juce::dontSendNotification);
        const auto idleImage = paintWith (idle, lookAndFeel, 100, 40, backdrop);
        const auto toggledImage = paintWith (toggled, lookAndFeel, 100, 40, backdrop);

        // Along the top edge the 1.6 px accent line covers the whole first row; the idle 1 px
        // dim line at 0.38 leaves the backdrop showing.
        const auto toggledEdge = toggledImage.getPixelAt (50, 0);
        const auto idleEdge = idleImage.getPixelAt (50, 0);
        EXPECT_TRUE (closerTo (toggledEdge, palette.accent, palette.dim)) << light;
        // The toggled edge is near the accent at alpha 0xd9 over the backdrop, within 24 per
        // channel.
        EXPECT_LT (colourDistance (toggledEdge, backdrop.overlaidWith (palette.accent.withAlpha ((juce::uint8) 0xd9))), 24);
        // The thinner, fainter idle line lets more backdrop through than the toggled one.
        EXPECT_LT (colourDistance (idleEdge, backdrop), colourDistance (toggledEdge, backdrop)) << light;
        EXPECT_FALSE (closerTo (idleEdge, palette.accent, backdrop)) << light;
    }
}

// Sets both button colour ids after a first painting; the second painting must match it pixel for
// pixel, toggled or not.
TEST_F (LookAndFeelTest, ButtonBodyIgnoresTheButtonColour)
{
    for (const bool toggledOn : { false, true })
    {
        juce::TextButton button;
        button.setToggleState (toggledOn, juce::dontSendNotification);
        const auto before = paintWith (button, lookAndFeel, 90, 30);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green);
        EXPECT_TRUE (imagesEqual (before, paintWith (button, lookAndFeel, 90, 30))) << toggledOn;
    }
}

// A widget held down gets the pressed body. As the comment below says, it also counts as over, so
// its top is brightened sunken.
TEST_F (LookAndFeelTest, PressedButtonWidgetShowsTheSunkenBody)
{
    // A real button that is held down is also "over": its top is the sunken colour, brightened.
    juce::TextButton button;
    // Putting the button in buttonDown is enough for its own paint to pass down as true.
    button.setState (juce::Button::buttonDown);
    const auto image = paintWith (button, lookAndFeel, 100, 40);
    const auto sunken = getThemePalette (false).sunken;
    // At row 2 the gradient fraction is (2.5 - 0.75) / 38.5 = 0.045, just below the brightened
    // sunken top.
    EXPECT_TRUE (colourNear (image.getPixelAt (50, 2), sunken.brighter (0.12f).interpolatedWith (sunken, 0.045f), 3));
}

//==============================================================================
TEST_F (LookAndFeelTest, ComboBodyOutlineAndArrow)
{
    // Arrow geometry for one combo size. For 160 x 28: centre 160 - 18 = 142, 0.52 * 28 - 2.5 =
    // 12.06 in row 12, tip 14.56 + 4.5 = 19.06.
    struct Case
    {
        int width, height;
        int arrowCentre;  // width - 18
        int arrowTopRow;  // the row holding 0.52 h - 2.5
        float tipY;       // 0.52 h + 4.5
    };

    for (const auto c : { Case { 160, 28, 142, 12, 19.06f }, Case { 121, 30, 103, 13, 20.1f } })
    {
        for (const bool light : { false, true })
        {
            lookAndFeel.setTheme (light);
            const auto palette = getThemePalette (light);
            juce::ComboBox box;
            const auto image = paintWith (box, lookAndFeel, c.width, c.height);

            // Body: raised at the top to sunken at the bottom.
            const int row = c.height / 2;
            // The body colour at the middle row's pixel centre. For example, row 14 of 28 gives a
            // fraction of 14.5 / 28.
            const auto expectedBody = palette.raised.interpolatedWith (palette.sunken, ((float) row + 0.5f) / (float) c.height);
            EXPECT_TRUE (colourNear (image.getPixelAt (30, row), expectedBody, 3)) << c.width << " " << light;

            // Arrow: a 10 px wide triangle centred on width - 18, tip down, in the accent. The
            // search stays inside the outline, which is drawn in the accent too.
            auto isArrow = [&] (juce::Colour pixel) { return closerTo (pixel, palette.accent, expectedBody); };
            // Rows 0, 1 and the last two are skipped so the accent outline is not taken for the
            // arrow.
            const auto column = columnSpan (image, c.arrowCentre, isArrow, 2, c.height - 2);
            EXPECT_EQ (column.first, c.arrowTopRow) << c.width << " " << light;
            // The last accent row near the tip lies about 1.5 px above the tip's y, within a
            // pixel.
            EXPECT_NEAR ((float) column.last, c.tipY - 1.5f, 1.0f) << c.width << " " << light;

            const auto top = rowSpan (image, c.arrowTopRow, isArrow, 2, c.width - 2);
            // The arrow's top row must be exactly centred on width - 18, in pixel-edge
            // coordinates.
            EXPECT_FLOAT_EQ (top.centre(), (float) c.arrowCentre);
            EXPECT_NEAR (top.length(), 10, 1);
            // A narrower bottom row than top row means the triangle points down.
            EXPECT_LT (rowSpan (image, column.last, isArrow, 2, c.width - 2).length(), top.length());
            // Two rows below the top the arrow is solid, so its colour must be the exact accent.
            EXPECT_TRUE (colourNear (image.getPixelAt (c.arrowCentre, c.arrowTopRow + 2), palette.accent, 0));
        }
    }
}

TEST_F (LookAndFeelTest, ComboPressedBodyAndOwnOutlineColour)
{
    const auto palette = getThemePalette (false);
    juce::ComboBox box;
    box.setSize (160, 28);

    juce::Image pressed (juce::Image::ARGB, 160, 28, true);
    {
        juce::Graphics g (pressed);
        // Drawn with the button held down and an empty button rect, so the body should be flat
        // sunken from top to bottom.
        lookAndFeel.drawComboBox (g, 160, 28, true, 0, 0, 0, 0, box);
    }
    EXPECT_TRUE (colourNear (pressed.getPixelAt (30, 4), palette.sunken, 0));
    EXPECT_TRUE (colourNear (pressed.getPixelAt (30, 24), palette.sunken, 0));

    // The outline comes from the box: the theme's accent, or the box's own colour when it sets one.
    const auto themed = paintWith (box, lookAndFeel, 160, 28, backdrop).getPixelAt (0, 14);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    const auto own = paintWith (box, lookAndFeel, 160, 28, backdrop).getPixelAt (0, 14);
    // The theme accent has more blue than red. With the box's own red outline the red channel must
    // lead by over 60.
    EXPECT_GT (themed.getBlue(), themed.getRed());
    EXPECT_GT (own.getRed(), own.getBlue() + 60);
}

//==============================================================================
namespace
{
// A slider with no text box and range 0 to 1, so the value is the fraction along the track. paint
// sets the value without notifications before painting.
struct SliderRig
{
    explicit SliderRig (juce::Slider::SliderStyle style)
    {
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
    }

    juce::Image paint (juce::LookAndFeel& lookAndFeel, double value, int width, int height,
                       juce::Colour background = transparent)
    {
        slider.setValue (value, juce::dontSendNotification);
        return paintWith (slider, lookAndFeel, width, height, background);
    }

    juce::Slider slider;
};

// The alpha-weighted middle of what is drawn in rows [firstRow, lastRow].
float inkCentreX (const juce::Image& image, int firstRow, int lastRow)
{
    // The alpha-weighted mean of pixel centres. Using x + 0.5 makes it comparable with
    // Span::centre; the result is -1 when the rows hold no ink.
    double sum = 0.0, weight = 0.0;

    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double alpha = image.getPixelAt (x, y).getFloatAlpha();
            sum += alpha * ((double) x + 0.5);
            weight += alpha;
        }

    return weight > 0.0 ? (float) (sum / weight) : -1.0f;
}

// The colour of a linear gradient from p1 to p2 at the middle of pixel (x, y).
juce::Colour gradientAt (juce::Colour c1, juce::Point<float> p1, juce::Colour c2, juce::Point<float> p2, int x, int y)
{
    // Projects the pixel centre onto the line from p1 to p2 and clamps the fraction to 0 to 1, as
    // a linear gradient holds its end colours beyond its ends.
    const auto d = p2 - p1;
    const auto p = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - p1;
    return c1.interpolatedWith (c2, juce::jlimit (0.0f, 1.0f, (p.x * d.x + p.y * d.y) / (d.x * d.x + d.y * d.y)));
}
} // namespace

TEST_F (LookAndFeelTest, LinearSliderThumbFollowsTheValueAndStopsAtTheTrackEnds)
{
    // A 200 x 30 slider: JUCE keeps 12 px at each end, so x = 12, width 176, and the track runs
    // from 18 to 182. The thumb (14 px) is centred on row 15 and reaches up to row 8.
    struct Case
    {
        double value;
        float thumbCentre;
    };

    SliderRig rig (juce::Slider::LinearHorizontal);

    // The thumb centre is 12 + value * 176, clamped to the track's 18 to 182. For example, 0.25
    // gives 56, while 0 (12) and 1 (188) are held at the track ends.
    for (const auto c : { Case { 0.0, 18.0f }, Case { 0.25, 56.0f }, Case { 0.5, 100.0f }, Case { 1.0, 182.0f } })
    {
        const auto image = rig.paint (lookAndFeel, c.value, 200, 30);
        // Rows 0 to 10 lie above the track, so only the thumb's ink sets the centre there.
        EXPECT_NEAR (inkCentreX (image, 0, 10), c.thumbCentre, 0.25f) << c.value;
        // A 14 px thumb centred on row 15 covers rows 8 to 21.
        EXPECT_EQ (columnSpan (image, (int) c.thumbCentre, mostlyOpaque).first, 8) << c.value;

        const auto track = rowSpan (image, 15, mostlyOpaque);
        // At 0 the thumb spans 11 to 25 and so hides the track's start at 18. At 1 it ends at 188,
        // past the track's last pixel at 181.
        EXPECT_EQ (track.first, c.value == 0.0 ? 11 : 18) << c.value;  // at 0 the thumb overhangs the end
        EXPECT_EQ (track.last, c.value == 1.0 ? 188 : 181) << c.value;
    }

    // Positions handed in beyond the track ends put the thumb on the ends.
    for (const auto& [sliderPos, expected] : { std::pair { 5.0f, 18.0f }, std::pair { 195.0f, 182.0f } })
    {
        // drawLinearSlider is called directly with positions outside the track, which a real
        // slider would not hand in.
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawLinearSlider (g, 12, 0, 176, 30, sliderPos, 0.0f, 0.0f, juce::Slider::LinearHorizontal,
                                      rig.slider);
        EXPECT_NEAR (inkCentreX (image, 0, 10), expected, 0.25f) << sliderPos;
    }
}

TEST_F (LookAndFeelTest, LinearSliderThumbSizeFollowsTheHeight)
{
    struct Case
    {
        int height;
        int thumbTopRow;  // track middle (height / 2) less half the thumb, min (height - 4, 14)
        int lastRowAboveTrack;
    };

    SliderRig rig (juce::Slider::LinearHorizontal);

    // For example, height 30 gives a thumb of min(26, 14) = 14, so its top is 15 - 7 = 8.
    for (const auto c : { Case { 14, 2, 2 }, Case { 30, 8, 10 }, Case { 40, 13, 15 } })
    {
        const auto image = rig.paint (lookAndFeel, 0.5, 200, c.height);
        EXPECT_EQ (columnSpan (image, 100, mostlyOpaque).first, c.thumbTopRow) << c.height;
        // Rows down to lastRowAboveTrack hold only thumb ink, which must be centred on 100 for the
        // value 0.5.
        EXPECT_NEAR (inkCentreX (image, 0, c.lastRowAboveTrack), 100.0f, 0.25f) << c.height;
    }
}

TEST_F (LookAndFeelTest, LinearSliderValueFillEndsAtTheThumb)
{
    SliderRig rig (juce::Slider::LinearHorizontal);
    // The track's corners: 7 px tall around row 15, from the left track end to the right.
    const juce::Point<float> trackStart (18.0f, 11.5f), trackEnd (182.0f, 18.5f);

    for (const bool light : { false, true })
    {
        lookAndFeel.setTheme (light);
        const auto palette = getThemePalette (light);
        // The unfilled track gradient's end colours for each theme.
        const juce::Colour trackFrom (light ? 0xffe6ebf1 : 0xff04080e), trackTo (light ? 0xffcfd6df : 0xff171d2d);

        struct Probe
        {
            double value;
            int x;
            bool filled;
            float thumbCentre;
        };

        // Probes inside and outside the filled part at row 15 for several values.
        const Probe probes[] = {
            { 0.0, 30, false, 18.0f }, { 0.0, 150, false, 18.0f },   // empty fill at the minimum
            { 0.25, 30, true, 56.0f }, { 0.25, 70, false, 56.0f },
            { 0.25, 150, false, 56.0f }, { 1.0, 30, true, 182.0f },
            { 1.0, 170, true, 182.0f },                              // the whole track at the maximum
        };

        for (const auto& p : probes)
        {
            const auto image = rig.paint (lookAndFeel, p.value, 200, 30);
            // The filled part runs from accent at the track start to accent2 at the thumb centre,
            // not at the track end. The unfilled part shows the track gradient over its full
            // length.
            const auto expected = p.filled
                ? gradientAt (palette.accent, trackStart, palette.accent2, { p.thumbCentre, 18.5f }, p.x, 15)
                : gradientAt (trackFrom, trackStart, trackTo, trackEnd, p.x, 15);
            EXPECT_TRUE (colourNear (image.getPixelAt (p.x, 15), expected, 3))
                << (light ? "light" : "dark") << " value " << p.value << " x " << p.x;
        }

        // The rim: a 1 px line 0.5 inside the track's edge, so half of row 12 at the top.
        const auto image = rig.paint (lookAndFeel, 0.25, 200, 30);
        // The rim line runs from 11.5 to 12.5 and so covers only half of row 12, which halves its
        // effective alpha.
        const auto rimHalfCovered = palette.highlight.withAlpha ((light ? 0.82f : 0.28f) / 2.0f);
        const auto underRim = gradientAt (trackFrom, trackStart, trackTo, trackEnd, 150, 12);
        EXPECT_TRUE (colourNear (image.getPixelAt (150, 12), underRim.overlaidWith (rimHalfCovered), 3)) << light;

        // The thumb: a diagonal gradient over its square, here at its middle.
        const auto thumbMiddle = gradientAt (juce::Colour (light ? 0xffffffff : 0xff78f5ff), { 49.0f, 8.0f },
                                             juce::Colour (light ? 0xff42bfff : 0xff2b5cff), { 63.0f, 22.0f }, 56, 15);
        EXPECT_TRUE (colourNear (image.getPixelAt (56, 15), thumbMiddle, 3)) << light;
    }
}

// For vertical, two-value and bar styles, the drawing must equal LookAndFeel_V4's given the same
// colour ids.
TEST_F (LookAndFeelTest, OtherLinearStylesAreLookAndFeelV4sWithTheThemeColours)
{
    for (const bool light : { false, true })
    {
        lookAndFeel.setTheme (light);
        juce::LookAndFeel_V4 reference;

        for (const auto& c : colourIdTable)
            reference.setColour (c.id, juce::Colour (light ? c.light : c.dark));

        for (const auto style : { juce::Slider::LinearVertical, juce::Slider::TwoValueHorizontal,
                                  juce::Slider::LinearBar })
        {
            const bool vertical = style == juce::Slider::LinearVertical;
            SliderRig rig (style);
            const int w = vertical ? 30 : 200, h = vertical ? 200 : 30;
            const auto ours = rig.paint (lookAndFeel, 0.5, w, h);
            // The two images must match pixel for pixel, in each style and theme.
            EXPECT_TRUE (imagesEqual (ours, rig.paint (reference, 0.5, w, h))) << (int) style << " " << light;

            if (vertical)
            {
                // Above the value the track shows the slider background id.
                EXPECT_TRUE (colourNear (ours.getPixelAt (15, 40), juce::Colour (light ? 0xffccd3de : 0xff111827), 0));
            }
        }
    }
}

//==============================================================================
namespace
{
// What a probe on the arc radius should see: the backdrop, the track arc, or the value arc.
enum class Arc { none, track, value };

// Angles run clockwise from twelve o'clock with y growing downward, hence minus cos. For example,
// 90 degrees at distance 49 from (50, 50) gives (99, 50).
juce::Point<int> pixelOnRay (juce::Point<float> centre, float distance, float degrees)
{
    const float radians = juce::degreesToRadians (degrees);
    return { (int) std::floor (centre.x + distance * std::sin (radians)),
             (int) std::floor (centre.y - distance * std::cos (radians)) };
}

// A rotary slider set up like SliderRig, without a text box.
struct RotaryRig : SliderRig
{
    RotaryRig() : SliderRig (juce::Slider::RotaryHorizontalVerticalDrag) {}
};
} // namespace

TEST_F (LookAndFeelTest, RotaryArcsFollowTheAngles)
{
    // A 100 x 100 knob: D = 88, centred on (50, 50); the arcs run on radius 44 + 5.
    struct Probe
    {
        float degrees;
        Arc expected;
    };

    struct Case
    {
        float start, end;
        double value;
        std::vector<Probe> probes;
    };

    // The default sweep is 1.2 pi to 2.8 pi, that is 216 to 504 (144) degrees, so 180 lies in the
    // gap. A value of 0.3 ends at 216 + 0.3 * 288 = 302.4.
    const std::vector<Case> cases {
        // JUCE's default sweep, 216 to 504 degrees clockwise from twelve o'clock.
        { 1.2f * pi, 2.8f * pi, 0.0, { { 230, Arc::track }, { 300, Arc::track }, { 90, Arc::track }, { 180, Arc::none } } },
        { 1.2f * pi, 2.8f * pi, 0.5, { { 230, Arc::value }, { 350, Arc::value }, { 10, Arc::track }, { 130, Arc::track },
                                       { 180, Arc::none } } },
        { 1.2f * pi, 2.8f * pi, 0.3, { { 290, Arc::value }, { 310, Arc::track } } },  // ends at 302.4
        { 1.2f * pi, 2.8f * pi, 1.0, { { 250, Arc::value }, { 60, Arc::value }, { 135, Arc::value }, { 180, Arc::none } } },
        // A quarter turn from nine o'clock to twelve, track on to three o'clock.
        { 1.5f * pi, 2.5f * pi, 0.5, { { 280, Arc::value }, { 350, Arc::value }, { 20, Arc::track }, { 80, Arc::track },
                                       { 120, Arc::none }, { 240, Arc::none } } },
    };

    const juce::Point<float> centre (50.0f, 50.0f);

    for (const bool light : { false, true })
    {
        lookAndFeel.setTheme (light);
        const auto palette = getThemePalette (light);
        // The translucent track arc colour of each theme, laid over the backdrop.
        const auto trackColour = backdrop.overlaidWith (juce::Colour (light ? 0x55c5ccd7 : 0x332fc7ff));

        for (const auto& c : cases)
        {
            RotaryRig rig;
            // Each case sets its own start and end angles, with stopAtEnd true.
            rig.slider.setRotaryParameters (c.start, c.end, true);
            const auto image = rig.paint (lookAndFeel, c.value, 100, 100, backdrop);

            for (const auto& p : c.probes)
            {
                const auto at = pixelOnRay (centre, 49.0f, p.degrees);
                const auto pixel = image.getPixelAt (at.x, at.y);
                // The value arc's gradient runs diagonally across the knob's 88 px square, from
                // (6, 6) to (94, 94).
                const auto valueColour = gradientAt (palette.accent, { 6.0f, 6.0f }, palette.accent2, { 94.0f, 94.0f }, at.x, at.y);
                const auto expected = p.expected == Arc::value ? valueColour : p.expected == Arc::track ? trackColour : backdrop;
                EXPECT_TRUE (colourNear (pixel, expected, 3))
                    << (light ? "light" : "dark") << " start " << c.start << " value " << c.value << " at " << p.degrees;
            }

            // The pointer: 6 to 30 px out from the centre, at the value's angle.
            const float angle = juce::radiansToDegrees (c.start + (float) c.value * (c.end - c.start));
            const auto pointerColour = juce::Colour (light ? 0xff566170 : 0xfff5fdff);
            const auto along = pixelOnRay (centre, 20.0f, angle);
            const auto opposite = pixelOnRay (centre, 20.0f, angle + 180.0f);
            EXPECT_TRUE (colourNear (image.getPixelAt (along.x, along.y), pointerColour, 1)) << angle;
            EXPECT_GT (colourDistance (image.getPixelAt (opposite.x, opposite.y), pointerColour), 20) << angle;
        }
    }
}

TEST_F (LookAndFeelTest, RotaryPointerStandsUpAtAngleZero)
{
    // 216 + 0.5 * 288 = 360 degrees, so the pointer is vertical.
    RotaryRig rig;  // default sweep: 0.5 is 2 pi
    const auto image = rig.paint (lookAndFeel, 0.5, 100, 100, backdrop);
    const auto pointer = juce::Colour (0xfff5fdff);

    // The 4 px bar runs from 30 px above the centre (14 inside the 44 px radius) for 0.54 r.
    auto isPointer = [&] (juce::Colour pixel) { return colourDistance (pixel, pointer) <= 1; };
    // From 50 - 30 = 20 down for 0.54 * 44 = 23.8 px, ending near row 43.
    const auto column = columnSpan (image, 50, isPointer);
    EXPECT_NEAR (column.first, 20, 1);
    EXPECT_NEAR (column.last, 43, 1);
    // Row 30 crosses the 4 px bar, which covers columns 48 to 51 around centre 50.
    EXPECT_EQ (rowSpan (image, 30, isPointer).length(), 4);
    EXPECT_FLOAT_EQ (rowSpan (image, 30, isPointer).centre(), 50.0f);
}

TEST_F (LookAndFeelTest, RotaryShadowRingsAndCentreDot)
{
    for (const bool light : { false, true })
    {
        lookAndFeel.setTheme (light);
        const auto palette = getThemePalette (light);
        RotaryRig rig;
        const auto image = rig.paint (lookAndFeel, 0.5, 100, 100, backdrop);

        // The knob ends at y 94; its shadow reaches 98 (4 px down, dark) or 99 (5 px, light).
        const auto shadowed = backdrop.overlaidWith (palette.shadow);
        EXPECT_TRUE (colourNear (image.getPixelAt (50, 96), shadowed, 2)) << light;
        // Row 98 is still under the shadow only in the light theme, where the shadow reaches 99.
        EXPECT_TRUE (colourNear (image.getPixelAt (50, 98), light ? shadowed : backdrop, 2)) << light;

        // Along the up-right diagonal the cap's gradient is constant, so rings show as steps.
        const juce::Point<float> centre (50.0f, 50.0f);
        // Samples the painting along the ray at 45 degrees from the centre.
        auto onDiagonal = [&] (float distance) { const auto p = pixelOnRay (centre, distance, 45.0f); return image.getPixelAt (p.x, p.y); };
        const auto cap = onDiagonal (31.0f);
        float ringBrightness = 0.0f, innerRingBrightness = 1.0f;

        // 0.77 * 44 = 33.9 and 0.64 * 44 = 28.2; half-pixel steps around each catch the ring's
        // brightest or darkest sample.
        for (float d = 32.5f; d <= 35.5f; d += 0.5f)  // ring at 0.77 r = 33.9
            ringBrightness = juce::jmax (ringBrightness, onDiagonal (d).getPerceivedBrightness());
        for (float d = 26.5f; d <= 29.5f; d += 0.5f)  // inner ring at 0.64 r = 28.2
            innerRingBrightness = juce::jmin (innerRingBrightness, onDiagonal (d).getPerceivedBrightness());

        EXPECT_GT (ringBrightness, cap.getPerceivedBrightness() + 0.02f) << light;
        EXPECT_LT (innerRingBrightness, cap.getPerceivedBrightness() - 0.02f) << light;

        // The centre dot darkens the cap: same gradient position at (56, 44) as at the centre.
        const auto dot = juce::Colour (light ? 0x44000000 : 0xbf02050a);
        // The dot is expected as a translucent overlay on the cap colour found at (56, 44).
        EXPECT_TRUE (colourNear (image.getPixelAt (50, 50), image.getPixelAt (56, 44).overlaidWith (dot), 3)) << light;
    }
}

TEST_F (LookAndFeelTest, RotaryKnobIsCentredInOblongBounds)
{
    struct Case
    {
        int width, height;
        juce::Point<float> centre;
    };

    const auto pointer = juce::Colour (0xfff5fdff);

    // In oblong bounds the 88 px knob keeps its size and is centred on the longer side's middle.
    for (const auto c : { Case { 140, 100, { 70.0f, 50.0f } }, Case { 100, 140, { 50.0f, 70.0f } } })
    {
        RotaryRig rig;
        const auto image = rig.paint (lookAndFeel, 0.5, c.width, c.height, backdrop);
        auto isPointer = [&] (juce::Colour pixel) { return colourDistance (pixel, pointer) <= 1; };
        // Row 20 above the centre crosses the pointer, which must be centred on the centre's x.
        const auto row = rowSpan (image, (int) c.centre.y - 20, isPointer);
        EXPECT_FLOAT_EQ (row.centre(), c.centre.x) << c.width << "x" << c.height;
        EXPECT_NEAR (columnSpan (image, (int) c.centre.x, isPointer).first, (int) c.centre.y - 30, 1);

        // The arcs stay on radius 49 around the knob: left and right of it at three and nine o'clock.
        const auto right = pixelOnRay (c.centre, 49.0f, 90.0f);
        EXPECT_TRUE (colourNear (image.getPixelAt (right.x, right.y),
                                 backdrop.overlaidWith (juce::Colour (0x332fc7ff)), 3)) << c.width;
    }
}

//==============================================================================
TEST_F (LookAndFeelTest, SetThemeRepaintsEveryWidgetAndSwitchesBack)
{
    // Five widgets stacked in one parent, painted together: four 30 px rows and an 80 px knob, 200
    // px in all.
    juce::Component sheet;
    juce::ToggleButton toggle ("Toggle");
    juce::TextButton button ("Button");
    juce::ComboBox combo;
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    toggle.setToggleState (true, juce::dontSendNotification);
    // Sets the linear slider to 30 % of its own range, whatever that range is.
    linear.setValue (linear.getMinimum() + 0.3 * (linear.getMaximum() - linear.getMinimum()));

    int y = 0;
    for (auto* child : std::initializer_list<juce::Component*> { &toggle, &button, &combo, &linear, &knob })
    {
        sheet.addAndMakeVisible (child);
        child->setBounds (0, y, 200, child == &knob ? 80 : 30);
        y += child->getHeight();
    }

    // The look and feel is set on the parent only; children without their own look and feel draw
    // with their parent's.
    auto paintSheet = [&]
    {
        sheet.setLookAndFeel (&lookAndFeel);
        sheet.setSize (200, y);
        auto image = paintToImage (sheet);
        sheet.setLookAndFeel (nullptr);
        return image;
    };

    const auto dark = paintSheet();
    // (34, 15) is the on toggle's knob centre, as in the 200 x 30 toggle geometry case.
    EXPECT_TRUE (colourNear (dark.getPixelAt (34, 15), juce::Colour (0xff2fc7ff), 0));  // toggle knob, on

    lookAndFeel.setTheme (true);
    const auto light = paintSheet();
    EXPECT_TRUE (colourNear (light.getPixelAt (34, 15), juce::Colour (0xff34b8ff), 0));
    // (23, 9) is inside the toggle track above the knob, showing the light track fill.
    EXPECT_TRUE (colourNear (light.getPixelAt (23, 9), juce::Colour (0xffd3d9e2), 0));  // toggle track
    EXPECT_FALSE (imagesEqual (dark, light));

    lookAndFeel.setTheme (false);
    // Switching back to dark must reproduce the first painting exactly, pixel for pixel.
    EXPECT_TRUE (imagesEqual (dark, paintSheet()));
}
