#pragma once

#include <juce_core/juce_core.h>

// Parses XML from saved states and preset files, which may be damaged or hostile. Rejected:
// - documents nested deeper than our own ever are (JUCE's parser recurses per level, so a
//   document nested thousands deep would overflow a host thread's stack);
// - any document type declaration (ours have none; JUCE expands its entities recursively, and a
//   self-referencing entity never ends);
// - elements with a repeated attribute (not well-formed; JUCE would keep both, and the value in
//   effect and the value saved next could differ).
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// The deepest element nesting of an XML text, skipping comments, CDATA sections and processing
// instructions as JUCE's parser does; -1 for a document type declaration.
int measureXmlNestingDepth (const juce::String& text);
