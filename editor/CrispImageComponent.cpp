/*
 * Draws the image as large as fits, never above its own pixel size, and centres it; the resampled
 * copy is rebuilt only when the drawn size changes.
 */
#include "editor/CrispImageComponent.h"

#include "editor/ImageDownscaling.h"

CrispImageComponent::~CrispImageComponent() = default;

void CrispImageComponent::paint (juce::Graphics& g)
{
    if (image.isNull())
        return;

    const int width = getWidth(), height = getHeight();
    // Clamping the height to at least 1 avoids a division by zero for an empty image.
    const float aspect = (float) image.getWidth() / (float) juce::jmax (image.getHeight(), 1);
    const int fitWidth = juce::roundToInt ((float) height * aspect);

    // Example: a 400x100 image in a 120x40 component gives aspect 4 and fitWidth 160. drawWidth is
    // min(160, 120, 400) = 120, and drawHeight is 30, drawn at (0, 5).
    int drawWidth = juce::jmin (fitWidth, width, image.getWidth());
    int drawHeight = juce::jmax (juce::roundToInt ((float) drawWidth / aspect), 1);

    // Rounding a very narrow width up can make the height overshoot: keep the full height then.
    if (drawHeight > height)
    {
        drawWidth = juce::jmax (fitWidth, 1);
        drawHeight = height;
    }

    // Resampling happens only here, when the size changes. Repaints at the same size reuse the
    // cached copy.
    if (cached.isNull() || cached.getWidth() != drawWidth || cached.getHeight() != drawHeight)
        cached = downscaleHighQuality (image, drawWidth, drawHeight);

    if (cached.isValid() && ! g.isClipEmpty())
        g.drawImageAt (cached, (width - drawWidth) / 2, (height - drawHeight) / 2);
}
