#include "engine/CaldrinAudioProcessor.h"

#include "editor/CaldrinAudioProcessorEditor.h"

#include "engine/DebugLog.h"
#include "engine/ParameterLayout.h"
#include "engine/SafeXmlParser.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

namespace
{
constexpr double tailSeconds = 8.0;            // the longest release
constexpr double masterRampSeconds = 0.02;
constexpr float saturationDrive = 1.4f;
constexpr float saturationCeiling = 0.85f;
constexpr double defaultTempo = 120.0, minTempo = 30.0, maxTempo = 300.0;
constexpr int midiChannels = 16;
constexpr int centredPitchWheel = 8192;
constexpr juce::uint32 xmlStateMagic = 0x21324356; // JUCE's binary XML envelope ("VC2!")
constexpr int stateHeaderBytes = 8;

// The text inside JUCE's binary XML envelope (magic, length, UTF-8 text), or the reason there is
// none: anything that is not exactly that, including text that is not valid UTF-8.
juce::String readStateText (const void* data, int sizeInBytes, juce::String& text)
{
    if (data == nullptr || sizeInBytes <= 0)
        return "there are no bytes";

    if (sizeInBytes <= stateHeaderBytes)
        return "the block is no longer than its header";

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlStateMagic)
        return "the block does not start with the XML envelope's magic number";

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return "the envelope's length field is not positive";

    const int textBytes = juce::jmin ((int) length, sizeInBytes - stateHeaderBytes);
    const auto* start = bytes + stateHeaderBytes;

    if (! juce::CharPointer_UTF8::isValidString (start, textBytes))
        return "the text is not valid UTF-8";

    text = juce::String::fromUTF8 (start, textBytes);
    return {};
}

// JUCE's parser takes a text that stops inside its root's start tag, or inside its closing tags,
// for a whole document. A complete document always ends with '>'.
bool endsLikeACompleteDocument (const juce::String& text)
{
    return text.trimEnd().endsWithChar ('>');
}

const juce::Identifier idProperty ("id"), valueProperty ("value");

// JUCE reads "nan" as a number and would hand it to the parameter, and a removed entry would
// reset the parameter to its default: an entry that is not a number takes the parameter's current
// value instead. Numbers beyond float's range are brought within it, and the parameter's own
// range clamps the rest.
juce::ValueTree withoutUnreadableValues (juce::ValueTree parameterState, const juce::AudioProcessorValueTreeState& tree)
{
    constexpr double largest = std::numeric_limits<float>::max();

    for (auto entry : parameterState)
    {
        if (! entry.hasProperty (valueProperty))
            continue;

        const auto value = (double) entry.getProperty (valueProperty);

        if (std::isnan (value))
            entry.setProperty (valueProperty, getPlainParameterValue (tree, entry.getProperty (idProperty).toString()), nullptr);
        else if (std::abs (value) > largest)
            entry.setProperty (valueProperty, juce::jlimit (-largest, largest, value), nullptr);
    }

    return parameterState;
}

// What a state may take for its parameters, with room kept for the longest preset name and file
// name the record may take later.
constexpr juce::int64 roomForParameters = maxXmlDocumentBytes - PresetManager::maxPresetNameBytes
                                          - (juce::int64) std::string_view (" userPresetFile=\"\"").size()
                                          - PresetManager::maxRecordedFileNameBytes;

// The fewest bytes JUCE's writer can take for an element once it is in a value tree: "<type/>" for
// it and each element below it (text is dropped, attributes only add).
juce::int64 leastWrittenBytesOf (const juce::XmlElement& element)
{
    auto bytes = (juce::int64) element.getTagName().getNumBytesAsUTF8() + (juce::int64) std::string_view ("</>").size();

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            bytes += leastWrittenBytesOf (*child);

    return bytes;
}

// Why the state getStateInformation writes once `parameterState` is in place could not be read
// back, or an empty string. The state keeps room for the longest preset name and file name the
// record may take later. Whatever JUCE's parameter tree and the editor may write into the state is
// counted at its longest: a number JUCE writes over a value (a value it leaves alone stays as long
// as it is), the entries it adds for parameters without one, the first-run properties.
juce::String findReasonTheNextStateWouldBeRefused (const juce::ValueTree& parameterState,
                                                   const juce::AudioProcessorValueTreeState& tree)
{
    constexpr int longestWrittenNumber = 24; // "-0.00001234567890123456", "-1.23456789012345e-05"
    const auto longestNumber = juce::String::repeatedString ("9", longestWrittenNumber);
    auto next = parameterState.createCopy();

    const auto atItsLongest = [&] (juce::ValueTree node, const juce::Identifier& property)
    {
        if (! node.hasProperty (property) || getWrittenAttributeValueBytes (node.getProperty (property).toString()) < longestWrittenNumber)
            node.setProperty (property, longestNumber, nullptr);
    };

    // Every entry of a parameter's identifier may be the one JUCE writes to; without one, it adds one.
    std::map<juce::String, bool> hasEntry;

    for (auto* parameter : tree.processor.getParameters())
        if (const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            hasEntry.emplace (withId->paramID, false);

    for (auto entry : next)
    {
        if (! entry.hasProperty (idProperty))
            continue;

        if (const auto found = hasEntry.find (entry.getProperty (idProperty).toString()); found != hasEntry.end())
        {
            atItsLongest (entry, valueProperty);
            found->second = true;
        }
    }

    for (const auto& [id, found] : hasEntry)
        if (! found)
            next.appendChild (juce::ValueTree ("PARAM", { { idProperty, id }, { valueProperty, longestNumber } }), nullptr);

    for (const auto& property : { TreeProperties::tourSeen, TreeProperties::launchCount, TreeProperties::donateAsked })
        atItsLongest (next, property);

    juce::ValueTree state ("SoniveraState");
    state.setProperty ("version", "1.0.0", nullptr);
    state.setProperty ("factoryPresetIndex", (int) getFactoryPresets().size(), nullptr);
    state.setProperty ("presetName", juce::String(), nullptr);
    state.appendChild (next, nullptr);

    const auto xml = state.createXml();

    if (xml == nullptr)
        return "its parameters cannot be written as XML";

    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());

    if (const auto bytes = (juce::int64) text.getNumBytesAsUTF8(); bytes > roomForParameters)
        return "its parameters would take " + juce::String (bytes) + " bytes when saved again, more than the "
               + juce::String (roomForParameters) + " a state keeps for them";

    if (const auto refusal = findReasonToRefuseXml (text); refusal.isNotEmpty())
        return "saved again, it could not be read back: " + refusal;

    return {};
}

// The saved preset index as JUCE reads an integer from text (leading blanks, a sign, digits up to
// the first other character; 0 when there are none), saturated instead of overflowing.
int parsePresetIndex (const juce::var& value)
{
    const auto text = value.toString().trimStart();
    auto p = text.getCharPointer();
    const bool negative = *p == '-';

    if (negative || *p == '+')
        ++p;

    juce::int64 magnitude = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin ((juce::int64) std::numeric_limits<int>::max() + 1, magnitude * 10 + (*p - '0'));

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               negative ? -magnitude : magnitude);
}
} // namespace

CaldrinAudioProcessor::CaldrinAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "CaldrinParameters", createParameterLayout()),
      presetManager (parameters),
      voiceModeValue (parameters.getRawParameterValue ("voice.mode")),
      masterVolumeValue (parameters.getRawParameterValue ("master.volume"))
{
    initialiseLogger();
    debugLog ("AudioProcessor constructor begin");

    presetManager.applyFactoryPreset (0);

    synth.addSound (new SynthSound());

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new SynthVoice (parameters));

    synth.setNoteStealingEnabled (true);
    lastFiniteMasterVolume = masterVolumeValue->load();
    debugLog ("AudioProcessor constructor end");
}

CaldrinAudioProcessor::~CaldrinAudioProcessor() = default;

const juce::String CaldrinAudioProcessor::getName() const { return "Orvel Sonivera"; }
double CaldrinAudioProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool CaldrinAudioProcessor::acceptsMidi() const { return true; }
bool CaldrinAudioProcessor::producesMidi() const { return false; }
bool CaldrinAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* CaldrinAudioProcessor::createEditor()
{
    debugLog ("createEditor");
    return new CaldrinAudioProcessorEditor (*this);
}

bool CaldrinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono();
}

void CaldrinAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    debugLog ("prepareToPlay sampleRate=" + juce::String (sampleRate) + " blockSize=" + juce::String (samplesPerBlock)
              + " outputs=" + juce::String (getTotalNumOutputChannels()));

    synth.setCurrentPlaybackSampleRate (sampleRate);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SynthVoice*> (synth.getVoice (i)))
            voice->prepareVoice (sampleRate, samplesPerBlock);

    masterGain.reset (sampleRate, masterRampSeconds);
    masterGain.setCurrentAndTargetValue (readMasterVolume());
}

void CaldrinAudioProcessor::releaseResources()
{
    debugLog ("releaseResources");
}

void CaldrinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    parameterGuard.blockStarts();

    buffer.clear();
    updateHostTempo();
    readPerformanceControllers (midiMessages);
    applyMonoRule (midiMessages);
    pushPerformanceStateToVoices();
    synth.renderNextBlock (buffer, midiMessages, 0, buffer.getNumSamples());
    applyMasterStage (buffer);
    scope.pushBlock (buffer);
}

// The parameter guard keeps non-finite values out of the raw values; a write racing a guarded one
// on another thread could still show one for a moment, and the gain smoother would carry it on.
float CaldrinAudioProcessor::readMasterVolume() noexcept
{
    const float volume = masterVolumeValue->load (std::memory_order_relaxed);

    if (std::isfinite (volume))
        lastFiniteMasterVolume = volume;

    return lastFiniteMasterVolume;
}

// A bypassed block still hands the host what it has to hear.
void CaldrinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    parameterGuard.blockStarts();
    juce::AudioProcessor::processBlockBypassed (buffer, midiMessages);
}

void CaldrinAudioProcessor::updateHostTempo() noexcept
{
    double bpm = defaultTempo;

    if (auto* currentPlayHead = getPlayHead())
        if (const auto position = currentPlayHead->getPosition())
            if (const auto tempo = position->getBpm())
                bpm = *tempo < minTempo ? minTempo : juce::jmin (maxTempo, *tempo);

    hostBpm.store (bpm, std::memory_order_relaxed);
}

void CaldrinAudioProcessor::readPerformanceControllers (const juce::MidiBuffer& midi) noexcept
{
    // The block's last event of each kind wins; values persist across blocks.
    for (const auto event : midi)
    {
        const int status = event.numBytes > 0 ? event.data[0] & 0xf0 : 0;
        const int data1 = event.numBytes > 1 ? event.data[1] : 0;
        const int data2 = event.numBytes > 2 ? event.data[2] : 0;

        if (status == 0xe0)
            performance.pitchBendSemitones.store (pitchWheelToSemitones (data2 * 128 + data1), std::memory_order_relaxed);
        else if (status == 0xb0 && data1 == 1)
            performance.modWheel.store (midiValueToUnit (data2), std::memory_order_relaxed);
        else if (status == 0xb0 && (data1 == 7 || data1 == 11))
            performance.expression.store (midiValueToUnit (data2), std::memory_order_relaxed);
        else if (status == 0xa0)
            performance.pressure.store (midiValueToUnit (data2), std::memory_order_relaxed);
        else if (status == 0xd0)
            performance.pressure.store (midiValueToUnit (data1), std::memory_order_relaxed);
    }
}

void CaldrinAudioProcessor::applyMonoRule (const juce::MidiBuffer& midi)
{
    if (! (voiceModeValue->load (std::memory_order_relaxed) > 0.5f))
        return;

    // Mono is only this: the block's first sounding note-on silences its channel first.
    for (const auto event : midi)
    {
        if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0)
        {
            synth.allNotesOff ((event.data[0] & 0x0f) + 1, false);
            return;
        }
    }
}

void CaldrinAudioProcessor::pushPerformanceStateToVoices() noexcept
{
    const float bend = performance.pitchBendSemitones.load (std::memory_order_relaxed);
    const float wheel = performance.modWheel.load (std::memory_order_relaxed);
    const float expression = performance.expression.load (std::memory_order_relaxed);
    const float pressure = performance.pressure.load (std::memory_order_relaxed);
    const double bpm = hostBpm.load (std::memory_order_relaxed);

    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        if (auto* voice = dynamic_cast<SynthVoice*> (synth.getVoice (i)))
        {
            voice->setPerformanceState (bend, wheel, expression, pressure);
            voice->setHostBpm (bpm);
        }
    }
}

namespace
{
// tanh (g x 1.4) x 0.85. tanh (+-0) is +-0, so a silent sample needs no tanh to give the same bits.
inline float saturate (float g, float x) noexcept
{
    const float driven = g * x * saturationDrive;
    return (driven == 0.0f ? driven : std::tanh (driven)) * saturationCeiling;
}

bool channelsHoldTheSameSamples (const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int channel = 1; channel < numChannels; ++channel)
        if (std::memcmp (channels[channel], channels[0], sizeof (float) * (size_t) numSamples) != 0)
            return false;

    return true;
}
} // namespace

void CaldrinAudioProcessor::applyMasterStage (juce::AudioBuffer<float>& buffer) noexcept
{
    masterGain.setTargetValue (readMasterVolume());

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();

    // The voices add the same value to every channel, so the channels normally hold the same bits:
    // then each position is saturated once and copied.
    if (numChannels > 1 && channelsHoldTheSameSamples (channels, numChannels, numSamples))
    {
        float* first = channels[0];

        for (int i = 0; i < numSamples; ++i)
            first[i] = saturate (masterGain.getNextValue(), first[i]);

        for (int channel = 1; channel < numChannels; ++channel)
            std::memcpy (channels[channel], first, sizeof (float) * (size_t) numSamples);

        return;
    }

    // One smoother step per position, also when there is no channel.
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = masterGain.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] = saturate (g, channels[channel][i]);
    }
}

void CaldrinAudioProcessor::panic()
{
    debugLog ("panic");
    synth.allNotesOff (0, false);

    for (int channel = 1; channel <= midiChannels; ++channel)
    {
        synth.handleSustainPedal (channel, false);
        synth.handleSostenutoPedal (channel, false);
        synth.handlePitchWheel (channel, centredPitchWheel);
        synth.allNotesOff (channel, false);
    }

    performance.reset();
    pushPerformanceStateToVoices();
}

void CaldrinAudioProcessor::loadFactoryPreset (int index)
{
    debugLog ("loadFactoryPreset index=" + juce::String (index));
    panic();
    presetManager.applyFactoryPreset (index);
}

void CaldrinAudioProcessor::loadPreviousFactoryPreset()
{
    panic();
    presetManager.applyPreviousFactoryPreset();
}

void CaldrinAudioProcessor::loadNextFactoryPreset()
{
    panic();
    presetManager.applyNextFactoryPreset();
}

int CaldrinAudioProcessor::getNumPrograms() { return (int) getFactoryPresets().size(); }
int CaldrinAudioProcessor::getCurrentProgram() { return presetManager.getFactoryPresetIndex(); }
void CaldrinAudioProcessor::setCurrentProgram (int index) { loadFactoryPreset (index); }
void CaldrinAudioProcessor::changeProgramName (int, const juce::String&) {}

const juce::String CaldrinAudioProcessor::getProgramName (int index)
{
    const auto& bank = getFactoryPresets();
    return (size_t) (unsigned int) index < bank.size() ? bank[(size_t) index].name : juce::String();
}

void CaldrinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    debugLog ("getStateInformation");

    // The record whole, from one moment: another thread may be changing the preset meanwhile.
    const auto current = presetManager.getRecordToSave();
    juce::ValueTree state ("SoniveraState");
    state.setProperty ("version", "1.0.0", nullptr);
    state.setProperty ("factoryPresetIndex", current.factoryPresetIndex, nullptr);
    state.setProperty ("presetName", current.presetName, nullptr);

    if (! current.isFactoryPreset)
        state.setProperty ("userPresetFile", PresetManager::getRecordedFileName (current), nullptr);
    state.appendChild (parameters.copyState(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void CaldrinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    debugLog ("setStateInformation bytes=" + juce::String (sizeInBytes));

    const auto refuse = [] (const juce::String& reason) { debugLog ("setStateInformation refused: " + reason); };
    juce::String text;

    if (const auto refusal = readStateText (data, sizeInBytes, text); refusal.isNotEmpty())
        return refuse (refusal);

    juce::String refusal;
    const auto xml = parseXmlSafely (text, refusal);

    if (xml == nullptr)
        return refuse (refusal);

    if (! endsLikeACompleteDocument (text))
        return refuse ("the document is cut off");

    // Element names as a value tree compares types: exactly (XmlElement's own tests ignore case).
    const auto parametersType = parameters.state.getType().toString();
    const bool bareParameters = xml->getTagName() == parametersType;

    if (! bareParameters && xml->getTagName() != "SoniveraState")
        return refuse ("its root element is neither SoniveraState nor " + parametersType);

    const juce::XmlElement* parameterXml = bareParameters ? xml.get() : nullptr;

    for (auto* child = bareParameters ? nullptr : xml->getFirstChildElement(); child != nullptr && parameterXml == nullptr;
         child = child->getNextElement())
        if (child->getTagName() == parametersType)
            parameterXml = child;

    // The preset record alone would name one patch over the sound of another.
    if (parameterXml == nullptr)
        return refuse ("no CaldrinParameters");

    // Parameters too many to save again are refused before they are copied, however many they are.
    if (const auto least = leastWrittenBytesOf (*parameterXml); least > roomForParameters)
        return refuse ("its parameters would take at least " + juce::String (least) + " bytes when saved again, more than the "
                       + juce::String (roomForParameters) + " a state keeps for them");

    const auto state = juce::ValueTree::fromXml (*xml);
    const auto parameterState = bareParameters ? state : state.getChildWithName (parameters.state.getType());

    std::optional<juce::String> savedName;

    if (! bareParameters && state.hasProperty ("presetName"))
    {
        savedName = state.getProperty ("presetName").toString();

        if (getWrittenAttributeValueBytes (*savedName) > PresetManager::maxPresetNameBytes)
            return refuse ("its preset name takes more than " + juce::String (PresetManager::maxPresetNameBytes) + " bytes");
    }

    // Whatever is taken in here must come back when the host restores the state saved next.
    auto readable = withoutUnreadableValues (parameterState.createCopy(), parameters);

    if (const auto reason = findReasonTheNextStateWouldBeRefused (readable, parameters); reason.isNotEmpty())
        return refuse (reason);

    std::optional<juce::String> recordedFileName;

    if (! bareParameters && state.hasProperty ("userPresetFile"))
        recordedFileName = state.getProperty ("userPresetFile").toString();

    // The record and the values change as one: a save meanwhile would pair one with the other.
    const PresetManager::RecordChange change (presetManager);

    if (! bareParameters)
        presetManager.restoreSavedPreset (parsePresetIndex (state.getProperty ("factoryPresetIndex")), savedName, recordedFileName);

    replaceParameterState (std::move (readable));
}

void CaldrinAudioProcessor::replaceParameterState (juce::ValueTree parameterState)
{
    // A host hears changes made off the message thread only with its next process call (JUCE's
    // VST3 wrapper queues them, and queues nothing during a restore): values set before the
    // restore, a host's program change for one, would reach it after the restore and overwrite it.
    const bool hostMayHoldOlderValues = parameterGuard.hostMayHoldQueuedChanges();
    parameters.replaceState (std::move (parameterState));

    if (hostMayHoldOlderValues)
        parameterGuard.announceAllAtNextBlock();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CaldrinAudioProcessor();
}
