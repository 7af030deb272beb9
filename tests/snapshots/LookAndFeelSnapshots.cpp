/*
 * Builds one component holding rows of real JUCE widgets, each forced into a given toggle and
 * button state, and paints it under BasicLookAndFeel in each theme. The widgets are laid out as
 * they are added. add places each widget at the running row cursor and pushes down the lowest edge
 * seen so far. addRow starts a new captioned row below that edge. The constructor sizes the sheet
 * only after every row exists, from that final edge.
 */
#include "snapshots/Snapshots.h"

#include "editor/BasicLookAndFeel.h"

#include <memory>
#include <vector>

namespace
{
// One sheet of every widget the look and feel draws, a few states each, in one theme.
class LookAndFeelSheet : public juce::Component
{
public:
    explicit LookAndFeelSheet (bool light)
    {
        lookAndFeel.setTheme (light);
        // The children have no look and feel of their own, so they draw with the one set on this
        // parent.
        setLookAndFeel (&lookAndFeel);

        addRow ("Toggle buttons (30 px high; the last one 24 px)");
        addToggle ("Off", false, juce::Button::buttonNormal, 90, 30);
        addToggle ("On", true, juce::Button::buttonNormal, 90, 30);
        addToggle ("Hover", false, juce::Button::buttonOver, 90, 30);
        addToggle ("On, pressed", true, juce::Button::buttonDown, 120, 30);
        // A label wider than 130 px shows how the toggle draws text that cannot fit.
        addToggle ("A label far too long to fit", true, juce::Button::buttonNormal, 130, 30);
        addToggle ("Short", true, juce::Button::buttonNormal, 90, 24);

        addRow ("Text buttons");
        addButton ("Normal", false, juce::Button::buttonNormal);
        addButton ("Hover", false, juce::Button::buttonOver);
        addButton ("Down", false, juce::Button::buttonDown);
        addButton ("Toggled", true, juce::Button::buttonNormal);
        addButton ("Toggled hover", true, juce::Button::buttonOver);

        addRow ("Combo boxes");
        auto& chosen = add<juce::ComboBox> (150, 28);
        chosen.addItemList ({ "Sine", "Triangle", "Sawtooth", "Square" }, 1);
        // Ids start at 1 in addItemList, so id 3 is "Sawtooth".
        chosen.setSelectedId (3, juce::dontSendNotification);
        auto& empty = add<juce::ComboBox> (150, 28);
        empty.setTextWhenNothingSelected ("Nothing chosen");
        // A combo box taller than the others, to show how its text and arrow scale.
        add<juce::ComboBox> (90, 40).addItem ("Tall", 1);

        addRow ("Horizontal sliders");
        for (const double value : { 0.0, 0.35, 1.0 })
            addSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox, value, 150, 30);
        addSlider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight, 0.6, 170, 22);

        addRow ("Rotary sliders; vertical and two-value sliders (LookAndFeel_V4)");
        for (const double value : { 0.0, 0.5, 0.8, 1.0 })
            addSlider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox, value, 84, 84);
        addSlider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow, 0.3, 84, 104);
        addSlider (juce::Slider::LinearVertical, juce::Slider::NoTextBox, 0.4, 30, 104);
        auto& twoValue = addSlider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox, 0.0, 130, 30);
        // Sets both thumbs, at 0.2 and 0.7; the 0.0 passed to addSlider is overridden here.
        twoValue.setMinAndMaxValues (0.2, 0.7, juce::dontSendNotification);

        // The width leaves room for the 700 px row labels placed at x 10; the height is the
        // running bottom edge after the last row.
        setSize (720, nextRowY);
    }

    // Detaches the look and feel while both the component and the lookAndFeel member still exist.
    ~LookAndFeelSheet() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    }

private:
    // Example: at the start of a row rowX is 12, so a 90 px toggle takes 12..102 and the next
    // widget starts at 114.
    template <typename WidgetType>
    WidgetType& add (int width, int height)
    {
        auto widget = std::make_unique<WidgetType>();
        widget->setBounds (rowX, rowY, width, height);
        rowX += width + 12;
        // Keeps 14 px below the tallest widget in the row; the next addRow starts there.
        nextRowY = juce::jmax (nextRowY, rowY + height + 14);
        addAndMakeVisible (*widget);
        auto& result = *widget;
        // The vector owns each widget, while the returned reference lets callers configure it.
        widgets.push_back (std::move (widget));
        return result;
    }

    // Starts a row: an 18 px caption at x 10, then the widgets 20 px lower at x 12.
    void addRow (const juce::String& title)
    {
        rowX = 10;
        rowY = nextRowY;
        add<juce::Label> (700, 18).setText (title, juce::dontSendNotification);
        rowX = 12;
        rowY += 20;
    }

    void addToggle (const juce::String& text, bool on, juce::Button::ButtonState state, int width, int height)
    {
        auto& toggle = add<juce::ToggleButton> (width, height);
        toggle.setButtonText (text);
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.setState (state);
    }

    void addButton (const juce::String& text, bool toggled, juce::Button::ButtonState state)
    {
        auto& button = add<juce::TextButton> (110, 28);
        button.setButtonText (text);
        button.setToggleState (toggled, juce::dontSendNotification);
        button.setState (state);
    }

    juce::Slider& addSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBox, double value,
                             int width, int height)
    {
        auto& slider = add<juce::Slider> (width, height);
        slider.setSliderStyle (style);
        // The 56 x 20 text box is only drawn when the position is not NoTextBox.
        slider.setTextBoxStyle (textBox, false, 56, 20);
        // A 0.01 step keeps every test value, such as 0.35, on an exact step.
        slider.setRange (0.0, 1.0, 0.01);
        slider.setValue (value, juce::dontSendNotification);
        return slider;
    }

    BasicLookAndFeel lookAndFeel;  // declared first: outlives the widgets
    std::vector<std::unique_ptr<juce::Component>> widgets;
    // nextRowY starts at 8, so the first caption sits 8 px from the top.
    int rowX = 12, rowY = 0, nextRowY = 8;
};
} // namespace

SONIVERA_SNAPSHOTS (lookAndFeel)
{
    for (const bool light : { false, true })
    {
        // A new sheet for each theme, since the theme is set only in the constructor.
        LookAndFeelSheet sheet (light);
        writePng (renderComponent (sheet), folder, light ? "look-and-feel-light" : "look-and-feel-dark");
    }
}
