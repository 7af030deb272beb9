#include "engine/CaldrinAudioProcessor.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"
#include "engine/SafeXmlParser.h"

#include "support/CycledText.h"
#include "support/HangGuard.h"
#include "support/StateEnvelope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Documents built against JUCE's XML parser, each handed over as a saved state and as a preset
// file. Before the guard in front of the parser, each of them overflowed the stack, read past the
// text, looped for ever, or took from a second to weeks. A hang guard ends the process if a load
// does not return; the loads take milliseconds.
namespace
{
constexpr std::chrono::seconds hangLimit { 30 };

std::string repeat (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

// Everything a load may change: the 36 plain values and the preset record.
struct Snapshot
{
    std::vector<float> values;
    PresetManager::CurrentPreset record;
};

Snapshot snapshotOf (CaldrinAudioProcessor& processor)
{
    Snapshot snapshot { {}, processor.presetManager.getCurrentPreset() };

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            snapshot.values.push_back (getPlainParameterValue (processor.parameters, withId->paramID));

    return snapshot;
}

void expectSame (const Snapshot& actual, const Snapshot& expected)
{
    EXPECT_EQ (actual.values, expected.values);
    EXPECT_EQ (actual.record.factoryPresetIndex, expected.record.factoryPresetIndex);
    EXPECT_EQ (actual.record.presetName, expected.record.presetName);
    EXPECT_EQ (actual.record.category, expected.record.category);
    EXPECT_EQ (actual.record.description, expected.record.description);
    EXPECT_EQ (actual.record.userPresetFile, expected.record.userPresetFile);
    EXPECT_EQ (actual.record.isFactoryPreset, expected.record.isFactoryPreset);
}

// A real document of each kind, from a processor on program 9 with one value edited.
struct RealDocuments
{
    RealDocuments()
    {
        source.setCurrentProgram (9);
        setPlainParameterValue (source.parameters, "filter.cutoff", 777.0f);

        juce::MemoryBlock block;
        source.getStateInformation (block);
        state = std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
        preset = source.presetManager.createPresetTree ("Real", "User", "A real preset.").createXml()->toString().toStdString();
    }

    CaldrinAudioProcessor source;
    std::string state, preset;
};

// The document with `insertion` put after its root's name (`afterName`) or after its root's start
// tag; with `cut`, the document ends there.
std::string inject (const std::string& document, const std::string& insertion, bool afterName, bool cut)
{
    const auto rootStart = document.find ("<Sonivera");
    const auto at = afterName ? document.find_first_of (" />", rootStart + 1) : document.find ('>', rootStart) + 1;
    return document.substr (0, at) + insertion + (cut ? std::string() : document.substr (at));
}

struct HostileCase
{
    const char* name;
    std::string insertion;
    bool afterName = false, cut = false;
};

std::vector<HostileCase> makeHostileCases()
{
    std::string descending, thousand;

    for (int i = 99999; i >= 0; --i)
        descending += " a" + std::to_string (i) + "=\"\"";

    for (int i = 0; i < 1000; ++i)
        thousand += " a" + std::to_string (i) + "=\"\"";

    return {
        // Repeated attributes, and names by the hundred thousand.
        { "100,000 distinct attributes on one element, names descending", descending, true },
        { "100,000 attributes of one name", repeat (" a=\"\"", 100000), true },
        { "an attribute twice side by side", " note=\"1\" note=\"2\"", true },
        { "1,000 distinct attributes, the first repeated last", thousand + " a0=\"again\"", true },
        // JUCE's value trees read "base64:note" as a second "note" (in JUCE's own base64 form).
        { "an attribute given plainly and as base64",
          " note=\"a\" base64:note=\"" + juce::MemoryBlock ("b", 1).toBase64Encoding().toStdString() + "\"", true },
        // Stack, endless loops and reads past the text.
        { "100,000 levels hidden behind a stray quote", "<a b=c\"/>" + repeat ("<x>", 100000) + "\"" },
        { "100,000 levels inside an entity", "&" + repeat ("<x>", 100000) + ";" },
        { "text after a processing instruction", "<?pi x?>text" },
        { "a character reference cut off by the end of the text", "&#x", false, true },
        // Searches of the rest of the text, again and again.
        { "a million ampersands without a semicolon", repeat ("&", 1000000), false, true },
        { "comments in a start tag after a bare ampersand", " b=\"& " + repeat ("<!--x=' ", 120000), true, true },
        // A value JUCE measures and copies at every one of its 680,000 appends: more work than
        // anything its writer makes.
        { "a value of 340,000 bare ampersands each followed by a letter", " note=\"" + repeat ("&#a", 340000) + "\"", true },
        // Longer than any document of ours.
        { "more than 1 MiB", "<!--" + repeat ("x", 1024 * 1024) + "-->" },
    };
}

class SafeXmlParser : public ::testing::Test
{
protected:
    void SetUp() override { PresetManager::getUserPresetFolder().deleteRecursively(); }
    void TearDown() override { PresetManager::getUserPresetFolder().deleteRecursively(); }

    static void moveAwayFromDefaults (CaldrinAudioProcessor& processor)
    {
        processor.setCurrentProgram (7);
        setPlainParameterValue (processor.parameters, "filter.cutoff", 1234.5f);
        setPlainParameterValue (processor.parameters, "ui.theme", 1.0f);
    }
};

TEST_F (SafeXmlParser, HostileStatesAndPresetFilesChangeNothingAndReturn)
{
    const RealDocuments real;
    const auto file = PresetManager::getUserPresetFolder().getChildFile ("Hostile.soniverapreset");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    for (const auto& c : makeHostileCases())
    {
        SCOPED_TRACE (c.name);
        CaldrinAudioProcessor target;
        moveAwayFromDefaults (target);
        const auto before = snapshotOf (target);

        const auto state = wrapInStateEnvelope (inject (real.state, c.insertion, c.afterName, c.cut));
        {
            const HangGuard guard (hangLimit, std::string ("restoring the state: ") + c.name);
            target.setStateInformation (state.data(), (int) state.size());
        }
        expectSame (snapshotOf (target), before);

        const auto text = inject (real.preset, c.insertion, c.afterName, c.cut);
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        {
            const HangGuard guard (hangLimit, std::string ("loading the preset file: ") + c.name);
            EXPECT_FALSE (target.presetManager.loadUserPresetFile (file));
        }
        expectSame (snapshotOf (target), before);
    }
}

// The guard refuses only what JUCE could not read safely: a document of ours with many more
// attributes, comments and processing instructions than ours have still loads.
TEST_F (SafeXmlParser, DocumentsWithinTheLimitsStillLoad)
{
    RealDocuments real;
    const auto expected = snapshotOf (real.source);
    std::string attributes;

    for (int i = 0; i < 900; ++i)
        attributes += " extra" + std::to_string (i) + "=\"&#233;&amp;" + std::to_string (i) + "\"";

    const auto withExtras = [&] (const std::string& document)
    {
        return inject (inject (document, attributes, true, false), "<!-- a comment --><?pi an instruction?>", false, false);
    };

    CaldrinAudioProcessor target;
    moveAwayFromDefaults (target);
    const auto state = wrapInStateEnvelope (withExtras (real.state));
    target.setStateInformation (state.data(), (int) state.size());

    auto restored = snapshotOf (target);
    EXPECT_EQ (restored.values, expected.values);
    EXPECT_EQ (restored.record.factoryPresetIndex, 9);

    moveAwayFromDefaults (target);
    const auto file = PresetManager::getUserPresetFolder().getChildFile ("Extras.soniverapreset");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto text = withExtras (real.preset);
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    ASSERT_TRUE (target.presetManager.loadUserPresetFile (file));
    EXPECT_EQ (target.presetManager.getPresetName(), "Real");
    EXPECT_EQ (getPlainParameterValue (target.parameters, "filter.cutoff"), 777.0f);
}
} // namespace

namespace
{
// The text whose written form costs JUCE the most to read back: plain letters for three tenths of
// it, then four letters before every character the writer escapes up to six tenths, then one.
juce::String costliestText (juce::int64 writtenBytes)
{
    const auto letters = (int) (writtenBytes * 3 / 10), fours = (int) (writtenBytes * 3 / 10) / 8;
    const auto ones = (int) (writtenBytes - letters - 8 * fours) / 5;
    return juce::String::repeatedString ("a", letters) + juce::String::repeatedString ("aaaa<", fours)
         + juce::String::repeatedString ("a<", ones);
}

struct WrittenText
{
    const char* name;
    juce::String text;
};

std::vector<WrittenText> makeWrittenTexts()
{
    return {
        { "20,000 Japanese characters", cycledText ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe8\xaa\xac\xe6\x98\x8e\xe3\x80\x81\xe9\x9f\xb3\xe8\x89\xb2\xe3\x80\x82", 20000) },
        { "20,000 Russian characters", cycledText ("\xd0\x9c\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd0\xb9 \xd0\xb1\xd0\xb0\xd1\x81, \xd1\x84\xd0\xb8\xd0\xbb\xd1\x8c\xd1\x82\xd1\x80. ", 20000) },
        { "20,000 emoji-rich characters", cycledText ("\xf0\x9f\x8e\xb9\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xe2\x9c\xa8 pad \xf0\x9f\x8c\x8a\xf0\x9f\x98\x80", 20000) },
        { "3,000 CJK characters", cycledText ("\xe9\x9f\xb3\xe8\x89\xb2\xe5\x90\x88\xe6\x88\x90\xe5\x99\xa8", 3000) },
        { "2,897 CJK characters", cycledText ("\xe9\x9f\xb3\xe8\x89\xb2", 2897) },
        { "3,377 Cyrillic characters", cycledText ("\xd0\xb7\xd0\xb2\xd1\x83\xd0\xba", 3377) },
        { "3,658 Greek characters", cycledText ("\xce\xae\xcf\x87\xce\xbf\xcf\x82", 3658) },
        { "7,396 emoji-rich characters", cycledText ("\xf0\x9f\x8e\xb5 ok \xf0\x9f\x94\x8a", 7396) },
        { "the costliest text a preset name may hold", costliestText (PresetManager::maxPresetNameBytes) },
    };
}
} // namespace

// Whatever the synth writes, it reads back: texts in any script, as long as users write them and
// as long as a document may hold them, saved as a preset's description and as its name, and in
// the state of a processor on that preset. Each loads with every value.
TEST_F (SafeXmlParser, WhateverTheSynthWritesLoadsBack)
{
    RealDocuments real;
    auto& writer = real.source.presetManager;
    const auto expected = snapshotOf (real.source).values;

    const auto soundValues = [] (CaldrinAudioProcessor& processor)
    {
        std::vector<float> values;

        for (const auto& id : getSoundParameterIds())
            values.push_back (getPlainParameterValue (processor.parameters, id));

        return values;
    };

    const auto loadBack = [&] (const juce::File& file)
    {
        CaldrinAudioProcessor reader;
        moveAwayFromDefaults (reader);
        EXPECT_TRUE (reader.presetManager.loadUserPresetFile (file));
        EXPECT_EQ (soundValues (reader), soundValues (real.source));
        return reader.presetManager.getCurrentPreset();
    };

    for (const auto& [name, text] : makeWrittenTexts())
    {
        SCOPED_TRACE (name);

        ASSERT_TRUE (writer.saveUserPreset ("Described", "User", text));
        EXPECT_EQ (loadBack (writer.getUserPresetFile()).description, text);

        // (A name is saved trimmed.)
        const auto presetName = text.trim();
        ASSERT_TRUE (writer.saveUserPreset (presetName, "User", "Named."));
        EXPECT_EQ (loadBack (writer.getUserPresetFile()).presetName, presetName);

        juce::MemoryBlock state;
        real.source.getStateInformation (state);
        CaldrinAudioProcessor restored;
        moveAwayFromDefaults (restored);
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (snapshotOf (restored).values, expected);
        EXPECT_EQ (restored.presetManager.getPresetName(), presetName);
        EXPECT_EQ (restored.presetManager.getUserPresetFile(), writer.getUserPresetFile());
    }

    // Two values, each as costly as one alone may be.
    const auto both = cycledText ("\xe9\x9f\xb3\xe8\x89\xb2", 2100);
    ASSERT_TRUE (writer.saveUserPreset (both, "User", both));
    const auto record = loadBack (writer.getUserPresetFile());
    EXPECT_EQ (record.presetName, both);
    EXPECT_EQ (record.description, both);

    // The costliest description that fits in a preset file of the largest size.
    ASSERT_TRUE (writer.saveUserPreset ("Largest", "User", {}));
    const auto room = maxXmlDocumentBytes - writer.getUserPresetFile().getSize();
    const auto largest = costliestText (room);
    ASSERT_TRUE (writer.saveUserPreset ("Largest", "User", largest));
    EXPECT_GT (writer.getUserPresetFile().getSize(), maxXmlDocumentBytes - 8);
    EXPECT_EQ (loadBack (writer.getUserPresetFile()).description, largest);
}

// The guard refuses a value of n times "&#a" (two appends and an error message each) from exactly
// the first n whose counted work exceeds its limit, well within the document's size limit. The
// counted work is held against what JUCE really allocates by SoniveraValueWorkTests.
TEST_F (SafeXmlParser, ValueLimitRefusesFromTheFirstValueCountedOverIt)
{
    const auto document = [] (int units) { return "<a v=\"" + juce::String::repeatedString ("&#a", units) + "\"/>"; };
    const juce::String tooCostly ("an attribute value would take the parser too long to read");

    int accepted = 1, refused = (int) (maxXmlDocumentBytes - document (0).length()) / 3;
    ASSERT_EQ (findReasonToRefuseXml (document (accepted)), juce::String());
    ASSERT_EQ (findReasonToRefuseXml (document (refused)), tooCostly);

    while (refused - accepted > 1)
    {
        const auto middle = (accepted + refused) / 2;
        (findReasonToRefuseXml (document (middle)).isEmpty() ? accepted : refused) = middle;
    }

    EXPECT_LE (getCostliestAttributeValueWork (document (accepted)), maxValueWorkBytes);
    EXPECT_GT (getCostliestAttributeValueWork (document (refused)), maxValueWorkBytes);
    EXPECT_EQ (findReasonToRefuseXml (document (refused)), tooCostly);
}

// The figure is that of the costliest value wherever it stands; element text builds no value, and
// a text refused for another reason has no figure.
TEST_F (SafeXmlParser, ValueWorkFigureIsThatOfTheCostliestValue)
{
    const auto costly = juce::String::repeatedString ("&amp;", 300);
    const auto alone = getCostliestAttributeValueWork ("<a v=\"" + costly + "\"/>");
    ASSERT_GT (alone, getCostliestAttributeValueWork ("<a v=\"&amp;&amp;\"/>"));

    for (const auto& text : { "<a w=\"&amp;&amp;\" v=\"" + costly + "\" x=\"&amp;\"/>",
                              "<a w=\"&amp;&amp;\"><b v=\"" + costly + "\"/><c x=\"&amp;\"/></a>" })
        EXPECT_EQ (getCostliestAttributeValueWork (text), alone) << text;

    EXPECT_EQ (getCostliestAttributeValueWork ("<a>" + costly + "</a>"), 0);
    EXPECT_EQ (getCostliestAttributeValueWork ("<a v=\"" + costly + "\">" + juce::String::repeatedString ("<x>", 100) + "</a>"), -1);
}

namespace
{
// A random attribute value or element text, from pieces that JUCE reads in different ways:
// characters by number (in and out of Unicode's range, ASCII, 0, surrogates, cut short, with too
// many digits or letters among them), named and unknown entities, bare ampersands, raw UTF-8.
std::string randomPieces (juce::Random& random, int count)
{
    static const char* const fixed[] = { "a", "Bass", " ", "\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f\x8e\xb9", "&amp;", "&lt;", "&GT;",
                                         "&quot;", "&apos;", "&zz;", "&zz", "&", "&#;", "&#x;", "&#12a;", "&#0;", "&#65;",
                                         "&#1234567890123;", "&#x123456789;", "&#xd800;", "&#55296;", "&#x110000;", "&#1114111;",
                                         "&#x10FFFF;", "&#X7f;", "&#x80;", "&#128;", "&#38;", "&#34;", "&#x27;", "&#60;", "&#59;", ";", "#" };
    std::string text;

    for (int i = 0; i < count; ++i)
    {
        switch (random.nextInt (4))
        {
            case 0:  text += "&#" + std::to_string (random.nextInt (0x110000)) + ";"; break;
            case 1:  text += "&#x" + juce::String::toHexString (random.nextInt (0x110000)).toStdString() + ";"; break;
            default: text += fixed[random.nextInt ((int) std::size (fixed))]; break;
        }
    }

    return text;
}

std::string randomDocument (juce::Random& random)
{
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root";

    for (int i = 0, n = random.nextInt (4); i < n; ++i)
        document += " a" + std::to_string (i) + (random.nextBool() ? "=\"" + randomPieces (random, random.nextInt (12)) + "\""
                                                                   : "='" + randomPieces (random, random.nextInt (12)) + "'");

    document += "><child v=\"" + randomPieces (random, random.nextInt (12)) + "\">" + randomPieces (random, random.nextInt (8))
                + "</child>" + randomPieces (random, random.nextInt (4)) + "<last w=\"" + randomPieces (random, 3) + "\"/></root>";
    return document;
}
} // namespace

// The guard hands JUCE each character written by number in an attribute value as the character
// itself, so that a long text in any script reads in linear time. JUCE must read the same document
// either way: the same elements, attributes and texts, or nothing in both cases.
TEST_F (SafeXmlParser, CharactersByNumberReadAsJuceReadsThem)
{
    juce::Random random (19);
    int compared = 0, withReferences = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const auto document = randomDocument (random);
        const auto text = juce::String::fromUTF8 (document.data(), (int) document.size());

        if (findReasonToRefuseXml (text).isNotEmpty())
            continue;

        juce::String refusal;
        const auto safe = parseXmlSafely (text, refusal);
        const auto juce = juce::parseXML (text);
        ASSERT_EQ (safe == nullptr, juce == nullptr) << document << "\n" << refusal;

        if (juce == nullptr)
            continue;

        ASSERT_TRUE (safe->isEquivalentTo (juce.get(), false)) << document << "\nsafe: " << safe->toString() << "\nJUCE: " << juce->toString();
        ++compared;
        withReferences += text.contains ("&#") ? 1 : 0;
    }

    EXPECT_GT (compared, 1000);
    EXPECT_GT (withReferences, 100);
}
