#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Every web page the editor opens goes through openWebPage, so that there is one place where the
// default browser is started and tests can see the exact address instead of a browser opening.
// Message thread only.

// Opens the page in the user's default browser; a page that cannot be opened is silently dropped.
void openWebPage (const juce::URL& page);

// What opens a page. Tests put their own opener in; an empty one means the default browser.
// Returns the opener that was in place before.
using WebPageOpener = std::function<void (const juce::URL&)>;
WebPageOpener setWebPageOpener (WebPageOpener opener);
