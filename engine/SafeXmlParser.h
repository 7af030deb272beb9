#pragma once

#include <juce_core/juce_core.h>

// Parses XML from saved states and preset files. JUCE's parser recurses once per nesting level,
// so a damaged or hostile document nested thousands deep could overflow a host thread's stack:
// such documents are rejected before parsing. Our own documents nest three levels deep.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// The deepest element nesting of an XML text, as far as a quick scan can tell.
int measureXmlNestingDepth (const juce::String& text);
