#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// One titled glass card of the editor: it owns its controls and lays them out in a grid whose column
// count follows the number of controls and the card's width. Message thread only.
class SectionComponent : public juce::Component
{
public:
    explicit SectionComponent (const juce::String& sectionTitle);
    ~SectionComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Takes the control, shows it on top of the others and keeps it for the section's whole life.
    void addControl (std::unique_ptr<juce::Component> control);

    const juce::String& getTitle() const noexcept { return title; }
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    // The grid's column count for n controls in a section w pixels wide.
    static int getColumnCount (int numControls, int width) noexcept;

private:
    juce::String title;
    std::vector<std::unique_ptr<juce::Component>> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionComponent)
};
