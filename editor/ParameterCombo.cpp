/*
 * Shows a choice parameter as a compact card: its label, the current choice's text and a small
 * icon of that choice, with each click stepping to the next choice. A hidden ComboBox holds the
 * items, and the tree attachment keeps the box's selection and the parameter in step. The card
 * paints from the box's text and the parameter's value. Hovering and clicking send the label,
 * hint, visual type and normalised value to the hover callback.
 */
#include "editor/ParameterCombo.h"

#include "editor/EditorPalette.h"
#include "editor/ParameterSlider.h"

namespace
{
constexpr float cardInset = 2.0f;
constexpr float cardHeightLimit = 42.0f;
constexpr float innerMargin = 14.0f;
constexpr float contentX = 9.0f;
constexpr float rowHeightLimit = 14.0f;
constexpr float valueColumnWidth = 64.0f;
constexpr float labelFontHeight = 10.5f;
constexpr float choiceFontHeight = 9.5f;

constexpr juce::uint32 choiceTextDark = 0xffffd36f, choiceTextLight = 0xff6f5f28;

constexpr int wavePoints = 48;
constexpr int filterPoints = 44;
constexpr float waveHeightScale = 0.4f;
constexpr float strokeThickness = 1.3f;
constexpr float strokeAlpha = 0.86f;

// Filter type choices: 0 low-pass 24 dB, 1 low-pass 12 dB, 2 high-pass 12 dB.
constexpr int steepLowPassChoice = 0, highPassChoice = 2;
constexpr int firstChoice = 0;
// Sent as the value when the id names no parameter in the tree.
constexpr float unvaluedHoverValue = 0.5f;


juce::Rectangle<int> toWholePixels (float x, float y, float w, float h)
{
    // Rounds each field on its own, so the position and size may each shift by up to half a pixel.
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
} // namespace

ParameterCombo::ParameterCombo (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                const juce::String& labelText, const juce::String& hintText, ControlVisualType type,
                                HoverCallback hoverCallback)
    : parameter (tree.getParameter (parameterId)),
      label (labelText),
      hint (hintText),
      visualType (type),
      onHover (std::move (hoverCallback))
{
    box.setTooltip (hint);
    box.setJustificationType (juce::Justification::centred);

    // Only a choice parameter supplies items. Any other kind leaves the box empty, and clicks then
    // do nothing.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Item ids follow the choice indexes (id = index + 1), also past a skipped empty text.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].isNotEmpty())
                box.addItem (choice->choices[i], i + 1);
    }

    // Repaints the card whenever the box's selection changes, because the card draws from the
    // box's text.
    box.onChange = [this] { repaint(); };

    // The card itself takes every click; the box only holds the items and the selection.
    box.setVisible (false);
    addChildComponent (box);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Created after the items are added, so the box already has items to select from when the
    // attachment takes up the parameter's current value.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, parameterId, box);
}

ParameterCombo::~ParameterCombo() = default;

void ParameterCombo::reportHover()
{
    if (onHover)
        onHover (label, hint, visualType, parameter != nullptr ? parameter->getValue() : unvaluedHoverValue);
}

void ParameterCombo::mouseEnter (const juce::MouseEvent&)
{
    reportHover();
}

void ParameterCombo::mouseDown (const juce::MouseEvent&)
{
    const int numItems = box.getNumItems();

    // With no items there is nothing to step through.
    if (numItems < 1)
        return;

    const int selectedId = box.getSelectedId();
    int index = 0;

    // Finds the position of the selected id. If nothing matches, index stays 0, so the click
    // selects the second item, or the first when there is only one.
    for (int i = 0; i < numItems; ++i)
    {
        if (box.getItemId (i) == selectedId)
        {
            index = i;
            break;
        }
    }

    // Synchronous, so the attachment writes the parameter (one complete gesture) before the report.
    box.setSelectedId (box.getItemId ((index + 1) % numItems), juce::sendNotificationSync);
    reportHover();
}

void ParameterCombo::resized()
{
    // The box is hidden but still follows the card's size.
    box.setBounds (getLocalBounds());
}

int ParameterCombo::getChoiceIndex() const
{
    if (parameter == nullptr)
        return box.getSelectedItemIndex();

    // Turns the normalised value back into a choice index; with 3 choices, 0.5 gives 1. Without a
    // parameter it is the box's own index, which is -1 when nothing is selected.
    return juce::roundToInt (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
}

void ParameterCombo::paint (juce::Graphics& g)
{
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();
    const float width = (float) getWidth(), height = (float) getHeight();

    const float cw = juce::jmax (0.0f, width - 2.0f * cardInset);
    // The card is at most 42 px tall whatever the component height; any extra height stays empty
    // below it.
    const float ch = juce::jmax (0.0f, juce::jmin (height, cardHeightLimit) - 2.0f * cardInset);
    drawParameterCard (g, { cardInset, cardInset, cw, ch });

    // For example, 200 x 60 gives a 196 x 38 card, inner sizes 182 x 30, a 14 px label row and 16
    // px below it, and a 64 px value column next to a 118 px icon.
    const float iw = juce::jmax (0.0f, cw - innerMargin);
    const float ih = juce::jmax (0.0f, ch - 8.0f);
    const float lh = juce::jmin (ih, rowHeightLimit);
    const float rest = ih - lh;
    const float vw = juce::jmin (iw, valueColumnWidth);
    const float iconWidth = iw - vw;

    g.setColour (palette.text);
    g.setFont (makeEditorFont (labelFontHeight, true));
    g.drawFittedText (label, toWholePixels (contentX, 6.0f, iw, lh), juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (light ? choiceTextLight : choiceTextDark));
    g.setFont (makeEditorFont (choiceFontHeight, false));
    // The choice text is right-aligned in the value column, below the label row, starting at iw +
    // 11 - vw (129 in the example above).
    g.drawFittedText (box.getText(),
                      toWholePixels (iw + 11.0f - vw, lh + 7.0f, juce::jmax (0.0f, vw - 4.0f), juce::jmax (0.0f, rest - 2.0f)),
                      juce::Justification::centredRight, 1);

    drawChoiceIcon (g, { contentX, lh + 6.0f, iconWidth, rest });
}

void ParameterCombo::drawChoiceIcon (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int choice = getChoiceIndex();
    juce::Path path;

    switch (visualType)
    {
        case ControlVisualType::waveform:
        case ControlVisualType::modulation:
        {
            // An LFO wave control's choice index goes through the LFO mapping; any other wave
            // control uses its index as the shape directly.
            const int shape = isLfoWaveControl (visualType, label) ? lfoWaveShapeForChoice (choice) : choice;

            for (int i = 0; i < wavePoints; ++i)
            {
                const float t = (float) i / (float) (wavePoints - 1);
                const juce::Point<float> point (x + t * w, y + h / 2.0f - waveShapeValue (shape, t) * h * waveHeightScale);
                i == 0 ? path.startNewSubPath (point) : path.lineTo (point);
            }
            break;
        }

        case ControlVisualType::filter:
        {
            for (int i = 0; i < filterPoints; ++i)
            {
                const float t = (float) i / (float) (filterPoints - 1);
                // A high-pass choice draws a rising line, the steep low-pass a falling parabola,
                // and any other choice a falling straight line.
                const float f = choice == highPassChoice ? t
                              : choice == steepLowPassChoice ? (1.0f - t) * (1.0f - t)
                                                             : 1.0f - t;
                const juce::Point<float> point (x + t * w, y + h - f * h);
                i == 0 ? path.startNewSubPath (point) : path.lineTo (point);
            }
            break;
        }

        case ControlVisualType::none:
        case ControlVisualType::level:
        case ControlVisualType::pitch:
        case ControlVisualType::envelope:
        case ControlVisualType::routing:
        default:
            // Routing-style choices: the first choice in the third accent, any other in the hot accent.
            g.setColour (choice == firstChoice ? palette.thirdAccent.withAlpha (light ? 0.55f : 0.7f)
                                               : getHotAccentColour().withAlpha (light ? 0.48f : 0.65f));
            g.fillRoundedRectangle (x + 2.0f, y + 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f), 2.0f);
            return;
    }

    // The waveform and filter icons are stroked thinly in the accent colour.
    g.setColour (palette.accent.withAlpha (strokeAlpha));
    g.strokePath (path, juce::PathStrokeType (strokeThickness, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}
