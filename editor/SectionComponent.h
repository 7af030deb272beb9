#pragma once

#include "editor/CachedLayer.h"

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

    // The frame (glass panel, title band and title) is drawn from a picture made once per size and
    // theme; off, it is painted straight every time.
    void setPaintCaching (bool shouldCache) { frameLayer.setEnabled (shouldCache); }

    // What lies behind the section, painted in its coordinates; the frame's picture then starts with
    // it, so that it gives the same pixels as the frame painted over the window. The section stays
    // non-opaque all the same: the editor paints first and sets the theme its controls read.
    void setBackdrop (CachedLayer::Backdrop backdrop) { frameLayer.setBackdrop (std::move (backdrop)); }

    // The grid's column count for n controls in a section w pixels wide.
    static int getColumnCount (int numControls, int width) noexcept;

private:
    juce::String title;
    std::vector<std::unique_ptr<juce::Component>> controls;
    CachedLayer frameLayer;

    void paintFrame (juce::Graphics& g, float width, float height, bool light) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionComponent)
};
