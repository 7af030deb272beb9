/*
 * Builds the site's page URLs from one base address, adding either the manual path or the donation
 * path with its source.
 */
#include "editor/MakerSitePages.h"

#include "editor/MakerSite.h"

namespace MakerSitePages
{
juce::URL home()
{
    return juce::URL (MakerSite::address);
}

juce::URL manual()
{
    return home().withNewSubPath ("manual/sonivera");
}

juce::URL donation (const juce::String& source)
{
    return home().withNewSubPath ("donate").withParameter ("from", source);
}
} // namespace MakerSitePages
