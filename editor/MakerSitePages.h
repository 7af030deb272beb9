#pragma once

#include <juce_core/juce_core.h>

// The pages of the maker's web site that the editor opens, all built from MakerSite::address.
namespace MakerSitePages
{
// The site's root.
juce::URL home();

// The online manual: "/manual/sonivera".
juce::URL manual();

// The donation page, "/donate?from=<source>"; the source tells which part of the editor sent the
// visitor ("sonivera" from the settings menu and the about box, "sonivera-firstrun" from the
// prompt shown on the fifth opening).
juce::URL donation (const juce::String& source);

inline constexpr const char* donationSource = "sonivera";
inline constexpr const char* firstRunDonationSource = "sonivera-firstrun";
} // namespace MakerSitePages
