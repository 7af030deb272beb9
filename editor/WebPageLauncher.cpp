#include "editor/WebPageLauncher.h"

#include <utility>

namespace
{
WebPageOpener& currentOpener()
{
    static WebPageOpener opener;
    return opener;
}
} // namespace

void openWebPage (const juce::URL& page)
{
    if (const auto& opener = currentOpener())
    {
        opener (page);
        return;
    }

    // Nothing to tell the user when no browser starts.
    (void) page.launchInDefaultBrowser();
}

WebPageOpener setWebPageOpener (WebPageOpener opener)
{
    return std::exchange (currentOpener(), std::move (opener));
}
