/*
 * Reaches the target size by halving the image repeatedly and then resampling once to the exact
 * size, as the header explains.
 */
#include "editor/ImageDownscaling.h"

std::vector<juce::Rectangle<int>> planDownscaleSteps (int sourceWidth, int sourceHeight, int targetWidth,
                                                      int targetHeight)
{
    std::vector<juce::Rectangle<int>> steps;

    if (targetWidth <= 0 || targetHeight <= 0)
        return steps;

    int width = sourceWidth, height = sourceHeight;

    // Stops as soon as either side would fall below twice the target. 1000x800 to 200x150 gives
    // 500x400, then 250x200, then 200x150. A source smaller than the target gets only the final
    // step.
    while (width >= 2 * targetWidth && height >= 2 * targetHeight)
    {
        width /= 2;
        height /= 2;
        steps.emplace_back (width, height);
    }

    steps.emplace_back (targetWidth, targetHeight);
    return steps;
}

juce::Image downscaleHighQuality (const juce::Image& source, int targetWidth, int targetHeight)
{
    if (source.isNull() || targetWidth <= 0 || targetHeight <= 0)
        return source;

    auto current = source;

    for (const auto& step : planDownscaleSteps (source.getWidth(), source.getHeight(), targetWidth, targetHeight))
        current = current.rescaled (step.getWidth(), step.getHeight(), juce::Graphics::highResamplingQuality);

    return current;
}
