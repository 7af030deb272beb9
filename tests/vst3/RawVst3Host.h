#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A bare VST3 host on the SDK's interfaces alone, for what JUCE's own hosting hides: the output
// parameter changes of each process call, which thread makes which call, and the order of the
// calls a host makes when it reopens a session. It loads the module from the bundle (dlopen,
// ModuleEntry, GetPluginFactory), creates the component and its controller, connects them and
// drives them from whatever thread calls it. Calls on one instance must not overlap, as in a host
// that keeps its own rules; the test decides which thread makes each one.
class RawVst3Host
{
public:
    using ParamId = std::uint32_t;

    struct ParameterInfo
    {
        ParamId id;
        juce::String title;
        int stepCount;
        bool isProgramChange, isBypass;
    };

    struct Note
    {
        int sampleOffset, pitch;
        bool on;
    };

    // What one process call gave back.
    struct ProcessResult
    {
        std::vector<float> left, right;
        std::map<ParamId, double> outputChanges; // the last point the plug-in gave each parameter
    };

    // Loads the module and creates, initialises and connects one instance; `error` says what failed.
    explicit RawVst3Host (const juce::File& moduleFile);
    ~RawVst3Host();

    bool isLoaded() const noexcept;
    juce::String error;

    // The controller's parameters in its order, and lookups in it.
    const std::vector<ParameterInfo>& getParameters() const noexcept { return parameters; }
    ParamId findParameter (const juce::String& title) const; // asserts it exists
    ParamId getProgramParameter() const;

    // The controller, as a host's user-interface thread uses it.
    double getParamNormalized (ParamId id) const;
    void setParamNormalized (ParamId id, double value);

    // setupProcessing, bus activation, setActive and setProcessing, as a host starts a track.
    void startProcessing (double sampleRate, int maxBlockSize);

    // One process call: `numSamples` of 0 with no buffers is a host's flush of parameter changes.
    ProcessResult process (int numSamples, const std::map<ParamId, double>& inputChanges = {},
                           const std::vector<Note>& notes = {});

    // What a host does with a process call's output changes: it hands them to the controller and
    // sends them back with the next call.
    void handOutputToController (const ProcessResult& result);

    // The component's state as a host saves it, and a restore as a host does it: the component
    // first, then the controller. False when the component refuses the state.
    juce::MemoryBlock getState();
    bool setState (const juce::MemoryBlock& state);

private:
    struct Module;
    struct Instance;

    std::unique_ptr<Module> module;
    std::unique_ptr<Instance> instance;
    std::vector<ParameterInfo> parameters;
    double sampleRate = 0.0;
    int maxBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (RawVst3Host)
};
