#include "engine/SafeXmlParser.h"

namespace
{
constexpr int maxNestingDepth = 64;
} // namespace

int measureXmlNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p++ != '<')
            continue;

        const auto next = *p;

        if (next == '/')
        {
            --depth;
            continue;
        }

        if (next == '?' || next == '!')
            continue;

        deepest = juce::jmax (deepest, ++depth);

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
                    --depth;

                break;
            }

            previous = c;
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (measureXmlNestingDepth (text) > maxNestingDepth)
        return nullptr;

    return juce::parseXML (text);
}
