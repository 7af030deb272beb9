#include "editor/CachedLayer.h"

#include <cmath>

void CachedLayer::setBackdrop (Backdrop newBackdrop)
{
    backdrop = std::move (newBackdrop);
}

float CachedLayer::wholePixelScale (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float whole = std::round (scale);
    return whole >= 1.0f && std::abs (scale - whole) < 0.001f ? whole : 0.0f;
}

bool CachedLayer::isCurrent (const Fingerprint& print, float scale) const noexcept
{
    return image.isValid() && print == imagePrint && scale == imageScale
        && imageOpaque == (opaque || backdrop != nullptr);
}

juce::Image& CachedLayer::startPicture (const Fingerprint& print, float scale)
{
    imagePrint = print;
    imageScale = scale;
    imageOpaque = opaque || backdrop != nullptr;
    ++paintCount;

    // Rounded up, so that the picture covers every device pixel the layer touches.
    const int width = juce::jmax (1, (int) std::ceil ((float) print[0] * scale));
    const int height = juce::jmax (1, (int) std::ceil ((float) print[1] * scale));
    image = juce::Image (imageOpaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true,
                         juce::SoftwareImageType());
    return image;
}

void CachedLayer::show (juce::Graphics& g, juce::Point<int> origin) const
{
    juce::Graphics::ScopedSaveState state (g);

    // Whatever opacity the caller left set must not fade the picture.
    g.setOpacity (1.0f);

    // At the picture's own scale each of its pixels lands on one device pixel, so JUCE copies it
    // without resampling.
    if (imageScale == 1.0f)
        g.drawImageAt (image, origin.x, origin.y);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / imageScale)
                                           .translated ((float) origin.x, (float) origin.y));
}
