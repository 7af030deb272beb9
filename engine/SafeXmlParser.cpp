#include "engine/SafeXmlParser.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
constexpr int maxNestingDepth = 64;

// Ours use about twenty names; JUCE takes a few milliseconds to intern a thousand new ones.
constexpr size_t maxDistinctNames = 1024;

// A document cut off anywhere makes JUCE search the rest of the text in vain at most about once
// per open element on its way out (a closing tag without its '>', a comment without its end).
constexpr int maxFailedSearches = 2 * maxNestingDepth + 8;

// Every allocation JUCE makes for a value is counted with its holder: a juce::String keeps its
// reference count and size in front of the text, sizeof (StringHolder) - 1 = 23 bytes on 64-bit
// builds. 32 covers that with room to spare for another layout.
constexpr juce::int64 stringHolderBytes = 32;

using CharPointer = juce::String::CharPointerType;

// Follows juce::XmlDocument (JUCE 7.0.5) through a text position by position, building nothing, to
// learn what the real parse would do before running it. Each step below mirrors one of JUCE's;
// where JUCE searches the rest of the text, a search that failed once is remembered, so that this
// model stays linear where JUCE would not.
class XmlParserModel
{
public:
    explicit XmlParserModel (const juce::String& text) : input (text.getCharPointer()) {}

    // Why JUCE's parse would be refused by one of the rules in SafeXmlParser.h, or would give no
    // element anyway; empty when it may go ahead.
    juce::String findRefusal()
    {
        try
        {
            if (input.isEmpty())
                return "the text is empty";

            if (! parseHeader())
                return notXml;

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                return "it has a document type declaration";

            if (! readNextElement (1))
                return notXml;

            return {};
        }
        catch (const Refusal& refusal)
        {
            return refusal.reason;
        }
    }

    // How far the start of the text must be read for the root element's attributes up to the one
    // named `attribute`, following JUCE's parse as findRefusal does. `end` is then just past that
    // attribute's value, or past the root's last attribute when it has no such one.
    RootAttributeSpan::Reach findRootAttribute (std::string_view attribute, const char*& end, juce::String& refusal)
    {
        using Reach = RootAttributeSpan::Reach;

        try
        {
            const auto ended = [this] { return outOfData || failedSearches > 0; };

            if (input.isEmpty())
                return Reach::textEnded;

            if (! parseHeader())
                return ended() ? Reach::textEnded : Reach::notXml;

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                throw Refusal { "it has a document type declaration" };

            skipNextWhiteSpace();

            if (ended())
                return Reach::textEnded;

            if (*input != '<')
                return Reach::notXml;

            CharPointer endOfName (input);

            if (! readElementName (endOfName))
                return ended() || input.isEmpty() ? Reach::textEnded : Reach::notXml;

            addName (input, endOfName);
            input = endOfName;
            end = input.getAddress();

            for (;;)
            {
                skipNextWhiteSpace();

                if (ended())
                    return Reach::textEnded;

                if (! isNameCharacter (*input))
                    return *input == '/' && input[1] == 0 ? Reach::textEnded : Reach::endOfAttributes;

                const auto nameStart = input;
                input = findEndOfName (input);
                const auto nameEnd = input;
                skipNextWhiteSpace();

                if (ended())
                    return Reach::textEnded;

                const auto equals = readNextChar();

                if (ended())
                    return Reach::textEnded;

                if (equals != '=')
                    return Reach::endOfAttributes;

                skipNextWhiteSpace();

                if (ended())
                    return Reach::textEnded;

                if (*input != '"' && *input != '\'')
                    return Reach::endOfAttributes;

                addName (nameStart, nameEnd);
                readQuotedString();

                if (ended())
                    return Reach::textEnded;

                end = input.getAddress();

                if (std::string_view (nameStart.getAddress(), (size_t) (nameEnd.getAddress() - nameStart.getAddress())) == attribute)
                    return Reach::attribute;
            }
        }
        catch (const Refusal& r)
        {
            // Refused where the text ends (a reference cut in two): more of it may read whole.
            if (*input == 0)
                return Reach::textEnded;

            refusal = r.reason;
            return Reach::refused;
        }
    }

    static constexpr const char* valueTooCostly = "an attribute value would take the parser too long to read";

    // The most work counted for one attribute value so far (see getCostliestAttributeValueWork).
    juce::int64 getCostliestValueWork() const noexcept { return costliestValueWork; }

    // The text with each character reference of a non-ASCII character in an attribute value
    // written as the character itself, for findRefusal to have accepted: JUCE then reads the same
    // document, but appends a run of such characters at once instead of one at a time, which takes
    // time in proportion to the square of the value. Nothing JUCE searches for changes: a search
    // for the semicolon that ends an unknown entity stops at the first one, and whatever reference
    // lies before it is part of the entity's name, not a reference of its own.
    juce::String withCharactersForReferences (const juce::String& text) const
    {
        if (references.empty())
            return text;

        juce::MemoryOutputStream out (text.getNumBytesAsUTF8());
        const auto* from = text.toRawUTF8();

        for (const auto& reference : references)
        {
            out.write (from, (size_t) (reference.start - from));
            char bytes[8] = {};
            juce::CharPointer_UTF8 (bytes).write (reference.character);
            out.write (bytes, juce::CharPointer_UTF8::getBytesRequiredFor (reference.character));
            from = reference.end;
        }

        out.write (from, (size_t) (text.toRawUTF8() + text.getNumBytesAsUTF8() - from));
        return out.toUTF8();
    }

private:
    struct Refusal
    {
        const char* reason;
    };

    static constexpr const char* notXml = "the text is not XML";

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
            throw Refusal { "it leaves too many comments, instructions, entities or tags unterminated" };

        return -1;
    }

    void addName (CharPointer start, CharPointer end)
    {
        names.emplace (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));

        if (names.size() > maxDistinctNames)
            throw Refusal { "it uses more than 1,024 distinct element and attribute names" };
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

    // The work of building one attribute value as juce::String (JUCE 7.0.5) does it: the value so
    // far measured at every append and copied into each larger allocation, and every allocation
    // made for the value, temporary strings included, in full. What JUCE allocates for a value is
    // never more than this.
    class ValueWork
    {
    public:
        explicit ValueWork (juce::int64& costliestSoFar) : costliest (costliestSoFar) {}

        void append (size_t bytes)
        {
            if (bytes == 0)
                return;

            const auto needed = length + bytes + 1;

            if (allocated > 0)
                add ((juce::int64) length); // finding the end of the value so far

            // A larger allocation of exactly the rounded size; its size covers copying the old
            // value into it.
            if (allocated < needed)
            {
                allocated = (needed + 3) & ~(size_t) 3;
                add (stringHolderBytes + (juce::int64) allocated);
            }

            length += bytes;
        }

        // A string of `bytes` (its terminating zero included) allocated while the value is read
        // and let go again.
        void allocateTemporary (size_t bytes)
        {
            add (stringHolderBytes + (juce::int64) ((bytes + 3) & ~(size_t) 3));
        }

        // The temporary string JUCE makes of an error message it keeps (it takes them as Strings).
        template <size_t size>
        void noteError (const char (&)[size])
        {
            allocateTemporary (size);
        }

    private:
        void add (juce::int64 bytes)
        {
            work += bytes;
            costliest = std::max (costliest, work);

            if (work > maxValueWorkBytes)
                throw Refusal { valueTooCostly };
        }

        juce::int64& costliest;
        size_t length = 0, allocated = 0;
        juce::int64 work = 0;
    };

    void readQuotedString()
    {
        const auto quote = readNextChar();
        ValueWork value (costliestValueWork);

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                value.append (readEntity (&value));
                continue;
            }

            const auto runStart = input;

            for (;;)
            {
                const auto character = *input;

                if (character == quote || character == '&')
                    value.append ((size_t) (input.getAddress() - runStart.getAddress()));

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    value.noteError ("unmatched quotes");
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    // Steps over an element's '<' and finds the end of its name as JUCE does, after blanks if
    // need be; false when there is no name.
    bool readElementName (CharPointer& endOfName)
    {
        ++input;
        endOfName = findEndOfName (input);

        if (endOfName == input)
        {
            skipNextWhiteSpace();
            endOfName = findEndOfName (input);
        }

        return endOfName != input;
    }

    // Returns whether JUCE would have made an element here.
    bool readNextElement (int level)
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return false;

        CharPointer endOfName (input);

        if (! readElementName (endOfName))
            return false;

        if (level > maxNestingDepth)
            throw Refusal { "its elements are nested deeper than 64 levels" };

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
                throw Refusal { "element text starts with a processing instruction" };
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
                readEntity (nullptr);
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

    // The UTF-8 length of a character JUCE appends; it appends nothing for 0.
    static size_t bytesAppendedFor (juce::uint64 characterCode) noexcept
    {
        const auto c = (juce::uint32) characterCode;
        return c == 0 ? 0 : juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) c);
    }

    // Steps over an entity as JUCE does and returns the bytes JUCE appends for it to an attribute
    // value, counting the temporary strings JUCE makes on the way in `value`. Element text has no
    // value: JUCE collects it in a stream, at no extra cost.
    size_t readEntity (ValueWork* value)
    {
        const auto noteError = [value] (const auto& message)
        {
            if (value != nullptr)
                value->noteError (message);
        };

        const auto* start = input.getAddress();
        ++input;

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)
        {
            input += 4;
            return 1;
        }

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0
            || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)
        {
            input += 5;
            return 1;
        }

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0
            || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)
        {
            input += 3;
            return 1;
        }

        if (*input == '#')
        {
            ++input;
            juce::uint64 code = 0; // wraps as JUCE's does

            if (*input == 'x' || *input == 'X')
            {
                ++input;

                for (int digits = 0; input[0] != ';'; ++input)
                {
                    const auto digit = juce::CharacterFunctions::getHexDigitValue (input[0]);

                    if (digit < 0 || ++digits > 8)
                    {
                        noteError ("illegal escape sequence");
                        break;
                    }

                    code = (code << 4) | (juce::uint64) digit;
                }

                // JUCE steps over whatever ended the digits, even the end of the text.
                if (*input == 0)
                    throw Refusal { "a character reference is cut off by the end of the text" };

                const bool whole = *input == ';';
                ++input;

                if (value != nullptr && whole)
                    noteReference (start, code);

                return bytesAppendedFor (code);
            }

            if (input[0] >= '0' && input[0] <= '9')
            {
                // JUCE takes any character up to the semicolon as a digit.
                for (int digits = 0;; ++input)
                {
                    if (input[0] == 0)
                    {
                        noteError ("unexpected end of input");
                        return 0;
                    }

                    if (input[0] == ';')
                        break;

                    if (++digits > 12)
                    {
                        noteError ("illegal escape sequence");
                        break;
                    }

                    code = code * 10 + (juce::uint64) (juce::int64) ((int) input[0] - '0');
                }

                const bool whole = *input == ';';
                ++input;

                if (value != nullptr && whole)
                    noteReference (start, code);

                return bytesAppendedFor (code);
            }

            noteError ("illegal escape sequence");
            return 1; // the ampersand alone
        }

        const int closingSemicolon = find (input, semicolon);

        if (closingSemicolon < 0)
        {
            outOfData = true;
            return 1; // the ampersand alone
        }

        // An unknown entity reads as its own name, and in element content a name that starts
        // with '<' is parsed again as elements, beyond the reach of this model.
        if (value == nullptr && *input == '<' && closingSemicolon >= 2)
            throw Refusal { "an entity in element text would be read as elements" };

        const auto nameStart = input;
        input += closingSemicolon;
        const auto nameBytes = (size_t) (input.getAddress() - nameStart.getAddress());
        ++input;

        // JUCE copies the name into a string of its own, then keeps the error.
        if (value != nullptr && nameBytes > 0)
            value->allocateTemporary (nameBytes + 1);

        noteError ("unknown entity");
        return nameBytes;
    }

    // A character reference in an attribute value that JUCE appends as one character of at least
    // two bytes: the same character written as itself in the text gives JUCE the same value.
    void noteReference (const char* start, juce::uint64 code)
    {
        if (code >= 0x80 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff))
            references.push_back ({ start, input.getAddress(), (juce::juce_wchar) code });
    }

    struct Reference
    {
        const char* start; // its '&'
        const char* end;   // just past its ';'
        juce::juce_wchar character;
    };

    CharPointer input;
    bool outOfData = false;
    std::vector<Reference> references;
    juce::int64 costliestValueWork = 0;
    int failedSearches = 0;
    std::array<const char*, numNeedles> absentFrom {};
    std::unordered_set<std::string_view> names;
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

static juce::String findReasonTheTextIsTooLong (const juce::String& text)
{
    if (const auto bytes = (juce::int64) text.getNumBytesAsUTF8(); bytes > maxXmlDocumentBytes)
        return "the text holds " + juce::String (bytes) + " bytes, more than " + juce::String (maxXmlDocumentBytes);

    return {};
}

juce::String findReasonToRefuseXml (const juce::String& text)
{
    if (auto refusal = findReasonTheTextIsTooLong (text); refusal.isNotEmpty())
        return refusal;

    return XmlParserModel (text).findRefusal();
}

juce::int64 getCostliestAttributeValueWork (const juce::String& text)
{
    if ((juce::int64) text.getNumBytesAsUTF8() > maxXmlDocumentBytes)
        return -1;

    XmlParserModel model (text);

    if (const auto refusal = model.findRefusal(); refusal.isNotEmpty() && refusal != XmlParserModel::valueTooCostly)
        return -1;

    return model.getCostliestValueWork();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, juce::String& refusal)
{
    if (refusal = findReasonTheTextIsTooLong (text); refusal.isNotEmpty())
        return nullptr;

    XmlParserModel model (text);
    refusal = model.findRefusal();

    if (refusal.isNotEmpty())
        return nullptr;

    auto xml = juce::parseXML (model.withCharactersForReferences (text));

    if (xml == nullptr)
        refusal = "the text is not XML";
    else if (hasRepeatedAttribute (*xml))
        refusal = "an element has the same attribute twice";

    return refusal.isEmpty() ? std::move (xml) : nullptr;
}

juce::int64 getWrittenAttributeValueBytes (const juce::String& value)
{
    juce::XmlElement element ("a");
    element.setAttribute ("v", value);
    const auto written = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return (juce::int64) written.getNumBytesAsUTF8() - (juce::int64) std::string_view ("<a v=\"\"/>").size();
}

RootAttributeSpan findRootAttributeSpan (const juce::String& text, std::string_view attribute)
{
    RootAttributeSpan span;
    const char* end = nullptr;
    span.reach = XmlParserModel (text).findRootAttribute (attribute, end, span.refusal);

    if (span.reach == RootAttributeSpan::Reach::notXml)
        span.refusal = "the text is not XML";

    if (span.reach == RootAttributeSpan::Reach::attribute || span.reach == RootAttributeSpan::Reach::endOfAttributes)
        span.document = juce::String (text.getCharPointer(), juce::String::CharPointerType (end)) + "/>";

    return span;
}
