#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// Longer texts are not states or preset files of ours (those are a few kilobytes).
constexpr juce::int64 maxXmlDocumentBytes = 1024 * 1024;

// The most work JUCE may do to build one attribute value, in bytes (see
// getCostliestAttributeValueWork). JUCE builds a value by appending each run of plain text and each
// entity to a juce::String, which measures the value so far at every append and, when its
// allocation (the length rounded up to 4 bytes) is too small, copies it into an exact new one: the
// work grows with the square of the value. What JUCE's writer makes of any text, within a document
// of the largest size, costs less than a fifth of (maxXmlDocumentBytes)^2 bytes: the costliest text
// is plain letters for about three tenths, then four letters before every escaped character up to
// six tenths, then one, and comes to 0.162 of the square. Values no writer makes can cost 0.31 of
// it; they are refused above this line, so a document never costs JUCE more than about 1.06 times
// it.
constexpr juce::int64 maxValueWorkBytes = maxXmlDocumentBytes * maxXmlDocumentBytes / 5;

// Parses XML from saved states and preset files, which may be damaged or hostile. Before JUCE's
// parser sees a text, a model of that parser reads it, so that nothing reaches JUCE that would
// make it overflow a host thread's stack, stall, loop for ever or read past the text. Rejected:
// - texts longer than maxXmlDocumentBytes;
// - documents nested deeper than our own ever are (JUCE's parser recurses per level);
// - any document type declaration (ours have none; JUCE expands its entities recursively, and a
//   self-referencing entity never ends);
// - more distinct element and attribute names than our own could hold (JUCE keeps every name in
//   one sorted array, and inserting thousands of new ones takes quadratic time);
// - texts that make JUCE search the rest of the text in vain more often than a document cut off
//   at any point does (each such search reads to the end);
// - attribute values that would cost JUCE more work to build than any value its own writer makes
//   within a document of maxXmlDocumentBytes (it measures, and often copies, the value so far at
//   every entity);
// - text in an element that starts with a processing instruction (JUCE loops on it for ever);
// - an entity in element content that JUCE would read as elements, and a hexadecimal character
//   reference cut off by the end of the text (JUCE reads past the end there);
// - elements with a repeated attribute (not well-formed; JUCE would keep both, and the value in
//   effect and the value saved next could differ).
// Accepting or refusing takes time in proportion to the text's length. Whatever JUCE's writer makes
// of a tree of at most 64 levels and 1,024 names passes, up to maxXmlDocumentBytes.
//
// JUCE appends each character reference of an attribute value to the value so far, one at a time,
// so a long text in a non-Latin script (which JUCE's writer writes as references) would take time
// in proportion to its square; such references reach JUCE as the characters themselves, which it
// reads as the same document in linear time.
//
// Returns the element, or null with the reason (a short phrase for the log) in `refusal`.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, juce::String& refusal);

// The reason parseXmlSafely would refuse the text before JUCE reads it, or an empty string.
// Documents JUCE's writer made need no more than this.
juce::String findReasonToRefuseXml (const juce::String& text);

// The work counted for the costliest attribute value in the text, in bytes: the value so far
// measured at every append, and every allocation JUCE makes while it reads the value (temporary
// strings included), in full with its header. It is never less than what JUCE allocates for that
// value. For a text refused because a value costs more than maxValueWorkBytes, the work counted up
// to the refusal (more than maxValueWorkBytes); for a text refused for any other reason, -1.
juce::int64 getCostliestAttributeValueWork (const juce::String& text);

// The bytes a value takes between its quotes when JUCE's writer writes it as an attribute.
juce::int64 getWrittenAttributeValueBytes (const juce::String& value);

// What the start of a document holds of its root element's attributes, up to one of them: enough to
// read one attribute of a large document without reading the rest.
struct RootAttributeSpan
{
    enum class Reach
    {
        attribute,       // `document` ends just after that attribute's value
        endOfAttributes, // the root has no such attribute: `document` ends after its last one
        textEnded,       // the text ends before either: more of it is needed
        notXml,
        refused          // the guard refuses what was read already, for `refusal`
    };

    Reach reach = Reach::notXml;
    juce::String document; // the text up to that point, with the root closed as an empty element
    juce::String refusal;
};

// Reads the text as JUCE's parser would, up to the root element's attribute of that name. The
// document it gives still has to go through parseXmlSafely.
RootAttributeSpan findRootAttributeSpan (const juce::String& text, std::string_view attribute);
