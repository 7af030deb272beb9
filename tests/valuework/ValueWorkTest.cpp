// The XML guard counts the work JUCE does to build each attribute value and refuses a value that
// would cost too much. Its figure must never be below what JUCE really does, so this program
// measures JUCE independently: it replaces the global operator new and delete and counts the bytes
// JUCE asks for while juce::parseXML reads a document. A value's share is what parsing
// <a v="VALUE"/> allocates beyond parsing <a v=""/>.

#include "engine/SafeXmlParser.h"

#include "support/GlobalNewReplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace counting
{
// Per thread, so that no other thread's allocations are counted and nothing needs a lock.
thread_local bool on = false;
thread_local std::size_t bytes = 0;
} // namespace counting

// Every global operator new and delete goes through malloc and free (which AddressSanitizer owns
// in the sanitized build, and still checks).
void onOperatorNew (std::size_t size) noexcept
{
    if (counting::on)
        counting::bytes += size;
}

void onOperatorDelete (void*) noexcept {}

//==============================================================================
namespace
{
struct Parse
{
    std::unique_ptr<juce::XmlElement> element;
    juce::int64 allocatedBytes;
};

Parse parseCounting (const juce::String& document)
{
    counting::bytes = 0;
    counting::on = true;
    auto element = juce::parseXML (document);
    counting::on = false;
    return { std::move (element), (juce::int64) counting::bytes };
}

juce::String documentWith (const juce::String& value)
{
    return "<a v=\"" + value + "\"/>";
}

// What JUCE's writer makes of `text` between an attribute's quotes.
juce::String writtenValueOf (const juce::String& text)
{
    juce::XmlElement element ("a");
    element.setAttribute ("v", text);
    const auto written = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return written.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
}

struct Shape
{
    const char* name;
    const char* unit;
    bool writtenByJuce = false; // the unit is text that JUCE's writer escapes
    const char* end = "";
    int largestSize = 20000;

    juce::String valueOf (int units) const
    {
        const auto text = juce::String::repeatedString (juce::String::fromUTF8 (unit), units) + end;
        return writtenByJuce ? writtenValueOf (text) : text;
    }
};

const std::vector<Shape> shapes {
    { "bare ampersands in character references (two appends and an error each)", "&#a" },
    { "escaped ampersands", "&amp;" },
    { "three-byte characters by number", "&#20013;" },
    { "four-byte characters by hexadecimal number", "&#x1F600;" },
    { "references to character 0, which append nothing", "&#0;" },
    { "four letters before each character the writer escapes", "abcd<", true },
    { "a letter before each character the writer escapes", "a<", true },
    { "unknown entities (each read as its name, copied into a string of its own)", "&zz;" },
    { "bare ampersands each followed by a letter, up to one semicolon (one unknown entity)", "&a", false, ";" },
    { "runs of 60 plain letters between line breaks", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh\n", true, "", 2000 },
    { "one long plain run", "abcdefgh" },
    { "one run of multi-byte plain text", "\xe9\x9f\xb3\xe8\x89\xb2\xf0\x9f\x8e\xb9\xd0\xb6 " },
};

class ValueWork : public ::testing::Test
{
protected:
    // JUCE pools element and attribute names; held here, they are pooled before any count starts
    // and stay pooled, so no parse below allocates them.
    static inline const juce::Identifier pooledNames[] { "a", "v" };
};

TEST_F (ValueWork, GuardFigureIsNeverBelowWhatJuceAllocatesForTheValue)
{
    const auto empty = parseCounting (documentWith ({}));
    ASSERT_NE (empty.element, nullptr);
    ASSERT_GT (empty.allocatedBytes, 0); // the element itself: the count sees JUCE's allocations
    ASSERT_EQ (parseCounting (documentWith ({})).allocatedBytes, empty.allocatedBytes);

    for (const auto& shape : shapes)
    {
        for (const int units : { 1, 2, 9, 150, 4000, shape.largestSize })
        {
            if (units > shape.largestSize)
                continue;

            SCOPED_TRACE (std::string (shape.name) + ", " + std::to_string (units) + " units");
            const auto document = documentWith (shape.valueOf (units));
            const auto parse = parseCounting (document);
            ASSERT_NE (parse.element, nullptr);
            ASSERT_EQ (parse.element->getNumAttributes(), 1);

            const auto allocated = parse.allocatedBytes - empty.allocatedBytes;
            const auto figure = getCostliestAttributeValueWork (document);

            // The value JUCE built is among what was counted.
            if (const auto valueBytes = (juce::int64) parse.element->getStringAttribute ("v").getNumBytesAsUTF8(); valueBytes > 0)
            {
                EXPECT_GT (allocated, valueBytes);
            }

            EXPECT_GE (figure, allocated);
        }
    }
}
} // namespace
