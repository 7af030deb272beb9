/*
 * Loads a VST3 module by hand and runs one plug-in instance through the calls a host makes. Module
 * opens the library, enters it and holds its factory. Instance holds the component, controller,
 * processor and connection points, and its destructor undoes setup in reverse. The constructor
 * picks the first audio-effect class, initialises the component and its controller, connects them,
 * syncs the controller to the component's state and caches the parameter list. Each process() call
 * builds its parameter queues and event list on the stack and returns the audio together with the
 * last output value for each parameter.
 */
#include "RawVst3Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The SDK that JUCE compiles in for its own VST3 hosting; its classes are linked from there. The
// host classes come first: JUCE's header undefines macros they need.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wextra", "-Wcast-align", "-Wsign-conversion", "-Wfloat-equal")
#include <public.sdk/source/vst/hosting/hostclasses.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>

#include <deque>

using namespace Steinberg;

namespace
{
bool sameIid (const TUID a, const TUID b) { return FUnknownPrivate::iidEqual (a, b); }

// Objects of a single process call: the call holds them, so they count no references.
template <typename Interface>
struct Unshared : Interface
{
    // Answers only for FUnknown and the wrapped interface and hands back the same object, with no
    // reference taken because the counts below are fixed.
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (sameIid (queried, FUnknown::iid) || sameIid (queried, Interface::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // The counts stay at 1 and never delete, because these objects live on process()'s stack. The
    // plug-in must not keep a pointer to them once the call returns.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Points are kept in the order they are added; addPoint neither sorts them nor merges points at
// the same offset.
struct ParamValueQueue final : Unshared<Vst::IParamValueQueue>
{
    explicit ParamValueQueue (Vst::ParamID idToUse) : id (idToUse) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // Rejects an index outside the list rather than reading past it.
        if (index < 0 || index >= getPointCount())
            return kResultFalse;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // The new point's index is its position at the end of the list.
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

struct ParameterChanges final : Unshared<Vst::IParameterChanges>
{
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // The linear search makes repeated requests for one id share a queue: adding id 7 twice
        // returns index 0 both times, not a second queue.
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i].id == id)
            {
                index = (int32) i;
                return &queues[i];
            }
        }

        index = getParameterCount();
        return &queues.emplace_back (id);
    }

    std::deque<ParamValueQueue> queues; // stable addresses while the plug-in holds them
};

struct EventList final : Unshared<Vst::IEventList>
{
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    // Copies the stored event out; bounds are checked as in the parameter queue.
    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return kResultFalse;

        e = events[(size_t) index];
        return kResultTrue;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        events.push_back (e);
        return kResultTrue;
    }

    std::vector<Vst::Event> events;
};

// Every host gives the controller one. The tests read what the host hears from the process calls,
// so it only accepts; the plug-in may call it from its own message thread.
struct ComponentHandler final : Vst::IComponentHandler
{
    // Edits and restart requests are accepted but not recorded, so the tests rely on output
    // parameter changes, not on this handler.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (sameIid (queried, FUnknown::iid) || sameIid (queried, Vst::IComponentHandler::iid))
        {
            // Unlike the per-call objects, this one is reference counted, so a successful query
            // takes a reference the caller must release.
            addRef();
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // The count starts at 1 for its creator, and Instance adopts that reference through owned().
    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --references;

        // Whoever drops the last reference deletes the object, which may be the plug-in after
        // Instance has already let go of it.
        if (left == 0)
            delete this;

        return (uint32) left;
    }

    std::atomic<int> references { 1 };
};

// String128 holds null-terminated UTF-16, so its bytes are read directly as JUCE UTF-16
// characters.
juce::String fromString128 (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

//==============================================================================
struct RawVst3Host::Module
{
    // When a step fails, the factory stays null. The handle is null only when dlopen itself
    // failed, and the host uses this to choose its error text.
    explicit Module (const juce::File& file)
    {
        // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not
        // during a later call.
        handle = dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*) ();
        const auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));

        // ModuleEntry must succeed before the factory is requested; without both exports nothing
        // more happens.
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
            return;

        // Recorded so that ModuleExit is called only when ModuleEntry succeeded.
        entered = true;
        // owned() adopts the reference that GetPluginFactory returns instead of adding another
        // one.
        factory = owned (getFactory());
    }

    ~Module()
    {
        // The factory is released before ModuleExit and dlclose, while its code is still loaded.
        factory = nullptr;

        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();

        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    IPtr<IPluginFactory> factory;
};

struct RawVst3Host::Instance
{
    // Each step runs only if its setup step happened, so an instance left half-built by a failed
    // constructor still tears down safely. Processing stops before deactivation, and the
    // controller terminates before the component.
    ~Instance()
    {
        if (processor != nullptr && processing)
            processor->setProcessing (false);

        if (component != nullptr && active)
            component->setActive (false);

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }

        if (component != nullptr)
            component->terminate();
    }

    // The SDK's host application counts no references: whoever creates it owns it.
    std::unique_ptr<Vst::HostApplication> hostContext { std::make_unique<Vst::HostApplication>() };
    IPtr<ComponentHandler> handler { owned (new ComponentHandler()) };
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IConnectionPoint> componentConnection, controllerConnection;
    // Each flag records whether setActive or setProcessing returned kResultOk, which is what the
    // destructor checks.
    bool active = false, processing = false;
};

RawVst3Host::RawVst3Host (const juce::File& moduleFile) : module (std::make_unique<Module> (moduleFile))
{
    if (module->factory == nullptr)
    {
        // dlerror is read only when dlopen failed; a library that opened but gave no factory gets
        // the fixed text.
        error = "cannot load " + moduleFile.getFullPathName() + ": " + juce::String (module->handle == nullptr ? dlerror() : "no factory");
        return;
    }

    instance = std::make_unique<Instance>();
    auto& i = *instance;

    // Only the first class in the audio-effect category is tried: the loop breaks after it even
    // when createInstance fails.
    for (int32 index = 0; index < module->factory->countClasses(); ++index)
    {
        PClassInfo info {};

        if (module->factory->getClassInfo (index, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        Vst::IComponent* component = nullptr;

        if (module->factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) == kResultOk)
            i.component = owned (component);

        break;
    }

    if (i.component == nullptr || i.component->initialize (i.hostContext.get()) != kResultOk)
    {
        error = "the factory gave no audio module that initialises";
        return;
    }

    TUID controllerClass;
    Vst::IEditController* controller = nullptr;

    // These checks short-circuit, so the controller is created only after the component has named
    // a class id.
    if (i.component->getControllerClassId (controllerClass) != kResultOk
        || module->factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
        || controller == nullptr)
    {
        error = "the factory gave no controller";
        return;
    }

    i.controller = owned (controller);

    if (i.controller->initialize (i.hostContext.get()) != kResultOk)
    {
        error = "the controller does not initialise";
        return;
    }

    // FUnknownPtr queries for the interface and stays null when the object does not support it.
    i.processor = FUnknownPtr<Vst::IAudioProcessor> (i.component);
    i.componentConnection = FUnknownPtr<Vst::IConnectionPoint> (i.component);
    i.controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (i.controller);

    if (i.processor == nullptr || i.componentConnection == nullptr || i.controllerConnection == nullptr)
    {
        error = "the instance lacks an audio processor or connection points";
        return;
    }

    // Both sides connect to each other so that messages can flow in either direction.
    i.componentConnection->connect (i.controllerConnection);
    i.controllerConnection->connect (i.componentConnection);
    i.controller->setComponentHandler (i.handler);

    // A host's first step after connecting: the controller learns the component's state.
    setState (getState());

    // The list is read only here, so later changes reported by the controller are not reflected in
    // it.
    for (int32 index = 0; index < i.controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};

        // A parameter whose info cannot be read is skipped, so positions in this list may differ
        // from the controller's indices.
        if (i.controller->getParameterInfo (index, info) == kResultOk)
            parameters.push_back ({ info.id, fromString128 (info.title), info.stepCount,
                                    (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0,
                                    (info.flags & Vst::ParameterInfo::kIsBypass) != 0 });
    }
}

RawVst3Host::~RawVst3Host()
{
    // The instance goes first because the component's and controller's code lives in the module
    // that is unloaded next.
    instance.reset();
    module.reset();
}

// The instance exists once the factory is found, so it is an empty error that shows the later
// steps also succeeded.
bool RawVst3Host::isLoaded() const noexcept { return error.isEmpty() && instance != nullptr; }

// Returns the first parameter whose title matches exactly. When none matches, it asserts in debug
// builds and returns kNoParamId.
RawVst3Host::ParamId RawVst3Host::findParameter (const juce::String& title) const
{
    for (const auto& parameter : parameters)
        if (parameter.title == title)
            return parameter.id;

    jassertfalse;
    return Vst::kNoParamId;
}

RawVst3Host::ParamId RawVst3Host::getProgramParameter() const
{
    for (const auto& parameter : parameters)
        if (parameter.isProgramChange)
            return parameter.id;

    jassertfalse;
    return Vst::kNoParamId;
}

// Both calls dereference the instance and controller without checks, so they are valid only after
// isLoaded() is true.
double RawVst3Host::getParamNormalized (ParamId id) const { return instance->controller->getParamNormalized (id); }
void RawVst3Host::setParamNormalized (ParamId id, double value) { instance->controller->setParamNormalized (id, value); }

// The order follows the VST3 rules: setupProcessing, then bus activation, then setActive, then
// setProcessing. Only audio output bus 0 and event input bus 0 are switched on.
void RawVst3Host::startProcessing (double newSampleRate, int newMaxBlockSize)
{
    auto& i = *instance;
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, newMaxBlockSize, newSampleRate };
    i.processor->setupProcessing (setup);
    i.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    i.component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
    i.active = i.component->setActive (true) == kResultOk;
    i.processing = i.processor->setProcessing (true) == kResultOk;
}

RawVst3Host::ProcessResult RawVst3Host::process (int numSamples, const std::map<ParamId, double>& inputChanges,
                                                 const std::vector<Note>& notes)
{
    // The block must fit within the maximum announced by startProcessing.
    jassert (numSamples <= maxBlockSize);

    ParameterChanges input, output;
    EventList events;

    for (const auto& [id, value] : inputChanges)
    {
        int32 index = 0, point = 0;
        // Each change becomes a single point at offset 0. The map's unique keys give each
        // parameter its own queue.
        input.addParameterData (id, index)->addPoint (0, value, point);
    }

    for (const auto& note : notes)
    {
        Vst::Event e {};
        e.sampleOffset = note.sampleOffset;

        if (note.on)
        {
            e.type = Vst::Event::kNoteOnEvent;
            // Channel 0, tuning 0, velocity 100/127 (about 0.787), length 0 and note id -1; the
            // note-off below uses velocity 0.
            e.noteOn = { 0, (int16) note.pitch, 0.0f, 100.0f / 127.0f, 0, -1 };
        }
        else
        {
            e.type = Vst::Event::kNoteOffEvent;
            e.noteOff = { 0, (int16) note.pitch, 0.0f, -1, 0.0f };
        }

        events.addEvent (e);
    }

    ProcessResult result;
    // The buffers start at zero, so a plug-in that writes nothing yields silence of the requested
    // length.
    result.left.assign ((size_t) numSamples, 0.0f);
    result.right.assign ((size_t) numSamples, 0.0f);
    float* channels[] { result.left.data(), result.right.data() };

    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = channels;

    Vst::ProcessContext context {};
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    // Only the tempo is flagged valid; every other context field stays zero.
    context.state = Vst::ProcessContext::kTempoValid;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    // With 0 samples no output bus is passed, which makes the call a parameter flush.
    data.numOutputs = numSamples > 0 ? 1 : 0;
    data.outputs = numSamples > 0 ? &outputBus : nullptr;
    data.inputParameterChanges = &input;
    data.outputParameterChanges = &output;
    data.inputEvents = &events;
    data.processContext = &context;

    instance->processor->process (data);

    // Only the last point of each queue is kept: points (0, 0.2) and (64, 0.5) yield 0.5. Queues
    // without points are left out.
    for (auto& queue : output.queues)
        if (! queue.points.empty())
            result.outputChanges[queue.id] = queue.points.back().second;

    return result;
}

void RawVst3Host::handOutputToController (const ProcessResult& result)
{
    // Each output value is written into the controller, as a host does between process calls.
    for (const auto& [id, value] : result.outputChanges)
        setParamNormalized (id, value);
}

juce::MemoryBlock RawVst3Host::getState()
{
    IPtr<MemoryStream> stream { owned (new MemoryStream()) };

    // A refused getState gives an empty block and not an error.
    if (instance->component->getState (stream) != kResultOk)
        return {};

    // The stream's bytes are copied into the returned block.
    return { stream->getData(), (size_t) stream->getSize() };
}

bool RawVst3Host::setState (const juce::MemoryBlock& state)
{
    auto& i = *instance;
    // The stream reads directly from the block's bytes and lives only for this call.
    IPtr<MemoryStream> stream { owned (new MemoryStream (const_cast<void*> (state.getData()), (TSize) state.getSize())) };

    if (i.component->setState (stream) != kResultOk)
        return false;

    // JUCE's controller takes its values from the processor and answers "not implemented".
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    // Rewinding matters because the component's read left the position at the end of the data. The
    // controller's answer is ignored, so the result reflects only the component.
    i.controller->setComponentState (stream);
    return true;
}
