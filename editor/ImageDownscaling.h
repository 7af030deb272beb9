#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A large picture shown small stays sharp when it is halved step by step while it is at least
// twice the target in both directions, and only then resampled to the exact target size:
// JUCE's high-quality resampling blends neighbouring pixels only, so a single large reduction
// would skip most of the picture's pixels.

// The sizes the picture passes through, the target last. Empty for a non-positive target.
std::vector<juce::Rectangle<int>> planDownscaleSteps (int sourceWidth, int sourceHeight, int targetWidth,
                                                      int targetHeight);

// The source at exactly targetWidth x targetHeight. A null source or a non-positive target gives
// the source itself (the same pixels, no copy); so does a target of the source's own size.
juce::Image downscaleHighQuality (const juce::Image& source, int targetWidth, int targetHeight);
