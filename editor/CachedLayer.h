#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// A picture of painting that changes rarely (a window background, a panel frame), kept as an image
// at the physical pixel scale of the context that shows it (a whole number of device pixels per
// unit; at other scales it paints straight): showing it again is one copy of the pixels that
// painting would give. It is painted anew when its size, that scale or its key (what
// else the painting depends on, such as the theme) changes. Switched off, it paints straight into
// the context every time, as if there were no picture. Message thread only.
class CachedLayer
{
public:
    // What the painting depends on beyond the size and the scale; unused entries stay 0.
    using Key = std::array<int, 4>;

    // What lies behind the layer's component, painted in the component's coordinates by its parent.
    using Backdrop = std::function<void (juce::Graphics&)>;

    // Shows a picture width x height with its top-left corner at origin in g's coordinates. paint
    // draws it into a context whose origin is the picture's top-left corner.
    template <typename Paint>
    void draw (juce::Graphics& g, juce::Point<int> origin, int width, int height, const Key& key, Paint&& paint)
    {
        drawPicture (g, origin, { width, height, key[0], key[1], key[2], key[3], 0, 0, 0, 0 }, paint);
    }

    // Shows the picture of a component over its whole bounds. With a backdrop, the picture starts
    // with it and so covers every pixel; the backdrop then also follows the component's place in
    // its parent and the parent's size.
    template <typename Paint>
    void draw (juce::Graphics& g, const juce::Component& owner, const Key& key, Paint&& paint)
    {
        Fingerprint print { owner.getWidth(), owner.getHeight(), key[0], key[1], key[2], key[3], 0, 0, 0, 0 };

        if (backdrop != nullptr)
            if (const auto* parent = owner.getParentComponent())
                print = { owner.getWidth(), owner.getHeight(), key[0], key[1], key[2], key[3],
                          owner.getX(), owner.getY(), parent->getWidth(), parent->getHeight() };

        drawPicture (g, {}, print, [this, &paint] (juce::Graphics& layer)
        {
            if (backdrop != nullptr)
                backdrop (layer);

            paint (layer);
        });
    }

    void setBackdrop (Backdrop newBackdrop);
    bool hasBackdrop() const noexcept { return backdrop != nullptr; }

    // A picture that covers every pixel itself is kept without an alpha channel.
    void setOpaque (bool coversEveryPixel) { opaque = coversEveryPixel; }

    // Switched off, the layer paints straight; the picture stays for when it is switched on again.
    void setEnabled (bool shouldCache) { enabled = shouldCache; }
    bool isEnabled() const noexcept { return enabled; }

    // How many pictures have been painted so far.
    int getPaintCount() const noexcept { return paintCount; }

private:
    // Width, height, the key, and the backdrop's place (x, y, parent width, parent height).
    using Fingerprint = std::array<int, 10>;

    template <typename Paint>
    void drawPicture (juce::Graphics& g, juce::Point<int> origin, const Fingerprint& print, Paint&& paint)
    {
        const float scale = wholePixelScale (g);

        if (! enabled || scale == 0.0f)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (origin);
            paint (g);
            return;
        }

        if (! isCurrent (print, scale))
        {
            juce::Graphics picture (startPicture (print, scale));
            picture.addTransform (juce::AffineTransform::scale (scale));
            paint (picture);
        }

        show (g, origin);
    }

    // The context's device pixels per unit when that is a whole number, else 0. Only then does each
    // picture pixel land on one device pixel; at other scales a picture would be resampled (and
    // shapes rasterised at other fractions of a pixel), so the layer paints straight there.
    static float wholePixelScale (juce::Graphics& g);

    bool isCurrent (const Fingerprint& print, float scale) const noexcept;
    juce::Image& startPicture (const Fingerprint& print, float scale);
    void show (juce::Graphics& g, juce::Point<int> origin) const;

    bool enabled = true;
    bool opaque = false;
    Backdrop backdrop;

    juce::Image image;
    Fingerprint imagePrint {};
    float imageScale = 0.0f;
    bool imageOpaque = false;
    int paintCount = 0;
};
