/*
 * While a PageCapture exists, every page the editor would open is appended to pages. Its
 * destructor puts back the opener that was active before, so captures nest when destroyed in
 * reverse order.
 */
#pragma once

#include "editor/WebPageLauncher.h"

#include <vector>

// Catches every page the editor opens instead of starting a browser.
class PageCapture
{
public:
    PageCapture() : previous (setWebPageOpener ([this] (const juce::URL& page) { pages.push_back (page); })) {}
    ~PageCapture() { setWebPageOpener (std::move (previous)); }

    PageCapture (const PageCapture&) = delete;
    PageCapture& operator= (const PageCapture&) = delete;

    // Each captured URL as text, with its parameters included.
    std::vector<juce::String> addresses() const
    {
        std::vector<juce::String> result;

        for (const auto& page : pages)
            result.push_back (page.toString (true));

        return result;
    }

    std::vector<juce::URL> pages;

private:
    WebPageOpener previous;
};
