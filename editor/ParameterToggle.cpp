/*
 * Wraps a JUCE toggle button bound to a boolean parameter by an attachment and fills the component
 * with it, inset 4 px. The label and hint are kept after construction only to send through the
 * hover callback on mouse entry, with a neutral value of 0.5.
 */
#include "editor/ParameterToggle.h"

namespace
{
constexpr int buttonInset = 4;
constexpr float unvaluedHoverValue = 0.5f;
} // namespace

ParameterToggle::ParameterToggle (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                  const juce::String& labelText, const juce::String& hintText,
                                  HoverCallback hoverCallback)
    : label (labelText), hint (hintText), onHover (std::move (hoverCallback))
{
    button.setButtonText (label);
    button.setTooltip (hint);
    addAndMakeVisible (button);
    // The attachment sets the button's state from the parameter and keeps both in step.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, parameterId, button);
}

ParameterToggle::~ParameterToggle() = default;

void ParameterToggle::mouseEnter (const juce::MouseEvent&)
{
    // A switch has no picture: the hint panel shows its text only.
    if (onHover)
        onHover (label, hint, ControlVisualType::none, unvaluedHoverValue);
}

void ParameterToggle::resized()
{
    // The clamp keeps a component narrower or shorter than 8 px from giving the button a negative
    // size.
    button.setBounds (buttonInset, buttonInset, juce::jmax (0, getWidth() - 2 * buttonInset),
                      juce::jmax (0, getHeight() - 2 * buttonInset));
}
