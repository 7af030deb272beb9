#include "engine/SafeXmlParser.h"

namespace
{
constexpr int maxNestingDepth = 64;

using CharPointer = juce::String::CharPointerType;

// Moves past the first occurrence of `terminator`, or to the end.
void skipPast (CharPointer& p, const char* terminator)
{
    const auto length = (int) std::strlen (terminator);

    while (! p.isEmpty())
    {
        if (p.compareUpTo (CharPointer (terminator), length) == 0)
        {
            p += length;
            return;
        }

        ++p;
    }
}

bool startsWith (CharPointer p, const char* text)
{
    return p.compareUpTo (CharPointer (text), (int) std::strlen (text)) == 0;
}

bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    const int count = element.getNumAttributes();

    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return true;

    for (const auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}
} // namespace

int measureXmlNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            skipPast (p, "-->");
        }
        else if (startsWith (p, "<![CDATA["))
        {
            skipPast (p, "]]>");
        }
        else if (startsWith (p, "<?"))
        {
            skipPast (p, "?>");
        }
        else if (startsWith (p, "<!"))
        {
            return -1;
        }
        else if (startsWith (p, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            skipPast (p, ">");
        }
        else
        {
            deepest = juce::jmax (deepest, ++depth);
            ++p;

            // Find the end of this start tag, skipping quoted attribute values, to see if it closes itself.
            juce::juce_wchar quote = 0, previous = 0;

            while (! p.isEmpty())
            {
                const auto c = *p++;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        depth = juce::jmax (0, depth - 1);

                    break;
                }

                previous = c;
            }
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    const int depth = measureXmlNestingDepth (text);

    if (depth < 0 || depth > maxNestingDepth)
        return nullptr;

    auto xml = juce::parseXML (text);

    if (xml != nullptr && hasRepeatedAttribute (*xml))
        return nullptr;

    return xml;
}
