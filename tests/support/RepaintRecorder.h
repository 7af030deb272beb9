#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stands in for a window around one component: it collects the areas that the component and its
// children ask to have repainted, and paints them the way a window does at its next frame (the
// whole tree, clipped to those areas). No display is needed.
class RepaintRecorder : public juce::Component
{
public:
    explicit RepaintRecorder (juce::Component& contentToHold) : content (contentToHold)
    {
        // JUCE hands every repaint that reaches this component to its cached image first.
        setCachedComponentImage (new Collector (*this));
        setVisible (true);
        addAndMakeVisible (content);
        childBoundsChanged (&content);
        pending.clear();
    }

    ~RepaintRecorder() override
    {
        removeChildComponent (&content);
        setCachedComponentImage (nullptr);
    }

    // The areas asked for since the last paint or clear, in the content's coordinates.
    const juce::RectangleList<int>& getPendingAreas() const noexcept { return pending; }
    void clearPendingAreas() { pending.clear(); }

    // Paints the pending areas of the content into the image and forgets them; false when nothing
    // was pending.
    bool paintPendingAreas (juce::Image& image)
    {
        if (pending.isEmpty())
            return false;

        juce::Graphics g (image);
        g.reduceClipRegion (pending);
        pending.clear();
        content.paintEntireComponent (g, true);
        return true;
    }

    void childBoundsChanged (juce::Component*) override
    {
        setBounds (0, 0, content.getRight(), content.getBottom());
    }

private:
    struct Collector : public juce::CachedComponentImage
    {
        explicit Collector (RepaintRecorder& ownerToTell) : owner (ownerToTell) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            owner.pending.add (area);
            return false;
        }

        void releaseResources() override {}

        RepaintRecorder& owner;
    };

    juce::Component& content;
    juce::RectangleList<int> pending;
};
