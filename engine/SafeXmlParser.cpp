#include "engine/SafeXmlParser.h"

#include <array>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_set>

namespace
{
constexpr int maxNestingDepth = 64;

// Ours use about twenty names; JUCE takes a few milliseconds to intern a thousand new ones.
constexpr size_t maxDistinctNames = 1024;

// A document cut off anywhere makes JUCE search the rest of the text in vain at most about once
// per open element on its way out (a closing tag without its '>', a comment without its end).
constexpr int maxFailedSearches = 2 * maxNestingDepth + 8;

// JUCE builds an attribute value by appending each run of plain text and each character
// reference, copying the value so far every time. Ours copy a few kilobytes in all.
constexpr juce::int64 maxValueCopyBytes = 32 * maxXmlDocumentBytes;

using CharPointer = juce::String::CharPointerType;

// Follows juce::XmlDocument (JUCE 7.0.5) through a text position by position, building nothing, to
// learn what the real parse would do before running it. Each step below mirrors one of JUCE's;
// where JUCE searches the rest of the text, a search that failed once is remembered, so that this
// model stays linear where JUCE would not.
class XmlParserModel
{
public:
    explicit XmlParserModel (const juce::String& text) : input (text.getCharPointer()) {}

    // False when JUCE's parse would be refused by one of the rules in SafeXmlParser.h, or would
    // give no element anyway.
    bool allowsParsing()
    {
        try
        {
            if (input.isEmpty() || ! parseHeader())
                return false;

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                return false;

            readNextElement (1);
            return true;
        }
        catch (const Refusal&)
        {
            return false;
        }
    }

private:
    struct Refusal {};

    enum Needle { commentEnd, instructionEnd, semicolon, tagEnd, numNeedles };

    static bool isNameCharacter (juce::juce_wchar c) noexcept
    {
        // JUCE's own table below 160, its slower test above.
        static constexpr juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        if (const auto code = (juce::uint32) c; code < std::size (legalChars) * 32)
            return (legalChars[code >> 5] & ((juce::uint32) 1 << (code & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static CharPointer findEndOfName (CharPointer p) noexcept
    {
        while (isNameCharacter (*p))
            ++p;

        return p;
    }

    static int search (CharPointer from, Needle needle)
    {
        switch (needle)
        {
            case commentEnd:     return from.indexOf (juce::CharPointer_ASCII ("-->"));
            case instructionEnd: return from.indexOf (juce::CharPointer_ASCII ("?>"));
            case semicolon:      return from.indexOf ((juce::juce_wchar) ';');
            case tagEnd:         return from.indexOf ((juce::juce_wchar) '>');
            case numNeedles:     break;
        }

        return -1;
    }

    // The index of the needle from `from` on, or -1 as JUCE's indexOf gives it.
    int find (CharPointer from, Needle needle)
    {
        auto& absent = absentFrom[(size_t) needle];

        if (absent == nullptr || from.getAddress() < absent)
        {
            if (const int index = search (from, needle); index >= 0)
                return index;

            absent = from.getAddress();
        }

        if (++failedSearches > maxFailedSearches)
            throw Refusal();

        return -1;
    }

    void addName (CharPointer start, CharPointer end)
    {
        names.emplace (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));

        if (names.size() > maxDistinctNames)
            throw Refusal();
    }

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    bool parseHeader()
    {
        skipNextWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const int headerEnd = find (input, instructionEnd);

            if (headerEnd < 0)
                return false;

            input += headerEnd + 2;
            skipNextWhiteSpace();
        }

        return true;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }

            if (*input == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const int closeComment = find (input, commentEnd);

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeComment + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    const int closeBracket = find (input, instructionEnd);

                    if (closeBracket < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeBracket + 2;
                    continue;
                }
            }

            break;
        }
    }

    // What one more append to the value begun at `valueStart` would copy, at most: the value so
    // far, which is never longer than the text it came from.
    void chargeAppend (CharPointer valueStart)
    {
        valueCopyBytes += input.getAddress() - valueStart.getAddress();

        if (valueCopyBytes > maxValueCopyBytes)
            throw Refusal();
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();
        const auto valueStart = input;

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                chargeAppend (valueStart);
                readEntity (false);
                continue;
            }

            const auto runStart = input;

            for (;;)
            {
                const auto character = *input;

                if ((character == quote || character == '&') && input != runStart)
                    chargeAppend (valueStart);

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    // Returns whether JUCE would have made an element here.
    bool readNextElement (int level)
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return false;

        ++input;
        auto endOfName = findEndOfName (input);

        if (endOfName == input)
        {
            skipNextWhiteSpace();
            endOfName = findEndOfName (input);

            if (endOfName == input)
                return false;
        }

        if (level > maxNestingDepth)
            throw Refusal();

        addName (input, endOfName);
        input = endOfName;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                break;
            }

            if (c == '>')
            {
                ++input;
                readChildElements (level);
                break;
            }

            if (isNameCharacter (c))
            {
                const auto nameStart = input;
                input = findEndOfName (input);
                const auto nameEnd = input;
                skipNextWhiteSpace();

                if (readNextChar() != '=')
                    return true;

                skipNextWhiteSpace();

                if (*input == '"' || *input == '\'')
                {
                    addName (nameStart, nameEnd);
                    readQuotedString();
                    continue;
                }
            }

            break;
        }

        return true;
    }

    void readChildElements (int level)
    {
        for (;;)
        {
            const auto beforeWhiteSpace = input;
            skipNextWhiteSpace();

            if (outOfData)
                break;

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    if (const int closeTag = find (input, tagEnd); closeTag >= 0)
                        input += closeTag + 1;

                    break;
                }

                if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;

                    for (;;)
                    {
                        if (*input == 0)
                        {
                            outOfData = true;
                            break;
                        }

                        if (*input == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }

                        ++input;
                    }

                    continue;
                }

                if (! readNextElement (level + 1))
                    break;

                continue;
            }

            input = beforeWhiteSpace;

            if (! readText())
                return;

            // Text that starts with a processing instruction: JUCE skips the instruction, sees
            // text, goes back to read it as text, stops at the instruction's '<' and starts over,
            // for ever.
            if (input == beforeWhiteSpace)
                throw Refusal();
        }
    }

    // Character data up to the next tag; false where JUCE leaves the element's children.
    bool readText()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const int closeComment = find (input, commentEnd);

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        return false;
                    }

                    input += closeComment + 3;
                    continue;
                }

                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                readEntity (true);
                continue;
            }

            for (;; ++input)
            {
                const auto next = *input;

                if (next == '\r' && input[1] == '\n')
                    continue;

                if (next == '<' || next == '&')
                    break;

                if (next == 0)
                {
                    outOfData = true;
                    return false;
                }
            }
        }
    }

    void readEntity (bool inElementContent)
    {
        ++input;

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)
        {
            input += 4;
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0
                 || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)
        {
            input += 5;
        }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0
                 || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)
        {
            input += 3;
        }
        else if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;

                for (int digits = 0; input[0] != ';'; ++input)
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++digits > 8)
                        break;

                // JUCE steps over whatever ended the digits, even the end of the text.
                if (*input == 0)
                    throw Refusal();

                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                for (int digits = 0;; ++input)
                {
                    if (input[0] == 0)
                        return;

                    if (input[0] == ';' || ++digits > 12)
                        break;
                }

                ++input;
            }
        }
        else
        {
            const int closingSemicolon = find (input, semicolon);

            if (closingSemicolon < 0)
            {
                outOfData = true;
                return;
            }

            // An unknown entity reads as its own name, and in element content a name that starts
            // with '<' is parsed again as elements, beyond the reach of this model.
            if (inElementContent && *input == '<' && closingSemicolon >= 2)
                throw Refusal();

            input += closingSemicolon + 1;
        }
    }

    CharPointer input;
    bool outOfData = false;
    int failedSearches = 0;
    juce::int64 valueCopyBytes = 0;
    std::array<const char*, numNeedles> absentFrom {};
    std::set<std::string_view> names;
};

// One pass over each element's attributes. XmlElement::getAttributeName (i) walks the list from its
// start, so the names are read through the set that ValueTree::fromXml builds from them, which also
// shows a "base64:" attribute under the name it takes in the tree.
bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    juce::NamedValueSet attributes;
    attributes.setFromXmlAttributes (element);

    // Names are pooled: equal names share one address.
    std::unordered_set<const void*> seen;

    for (const auto& attribute : attributes)
        if (! seen.insert (attribute.name.getCharPointer().getAddress()).second)
            return true;

    for (const auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if ((juce::int64) text.getNumBytesAsUTF8() > maxXmlDocumentBytes || ! XmlParserModel (text).allowsParsing())
        return nullptr;

    auto xml = juce::parseXML (text);

    if (xml != nullptr && hasRepeatedAttribute (*xml))
        return nullptr;

    return xml;
}
