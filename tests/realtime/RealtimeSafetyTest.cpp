// processBlock runs on the host's audio thread: from its very first block it must not touch the
// heap, must not lock anything but juce::Synthesiser's own mutexes (which JUCE takes around its
// rendering and note handling) and must not write the debug log. This program replaces the global
// operator new/delete, the malloc family (under AddressSanitizer, which owns malloc, it installs
// the sanitizer's allocation hooks instead) and pthread_mutex_lock/trylock/unlock, and records
// what the calling thread does while it is inside processBlock. One session drives the processor
// through notes, controllers, voice stealing, mono mode, preset changes and state restores between
// blocks, block sizes from 1 to 1024 and several sample rates; the tests then read what it saw.
//
// The one block allowed to lock more is the one after a restore that followed a change made off
// the message thread: it announces every parameter to its listeners once, through JUCE, which
// locks each parameter's listener list as it does for every change a host makes. It still must
// not touch the heap.
//
// The one heap use allowed is JUCE's: in JUCE 7, Synthesiser::findVoiceToSteal empties its list
// of candidates with Array::clear(), which frees the storage reserved by addVoice, so each stolen
// voice costs one malloc and one free inside JUCE.

#include "engine/CaldrinAudioProcessor.h"
#include "engine/DebugLog.h"
#include "engine/ParameterLayout.h"

#include "support/GlobalNewReplacement.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
 #define SONIVERA_UNDER_ASAN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define SONIVERA_UNDER_ASAN 1
 #endif
#endif

#ifndef SONIVERA_UNDER_ASAN
 #define SONIVERA_UNDER_ASAN 0
#endif

namespace watch
{
constexpr int maxMutexes = 32;

// Per thread, zero-initialised: only the thread inside a watched region counts anything, so the
// allocation functions never need a lock of their own.
struct Record
{
    bool active;
    long operatorNews, operatorDeletes, mallocs, frees, mutexLocks;
    int mutexCount;
    bool mutexOverflow;
    const void* mutexes[maxMutexes];

    // JUCE's voice stealing is told apart by the synthesiser's steal lock being held: any mutex
    // inside the juce::Synthesiser object other than its main lock.
    const char* synthBegin;
    const char* synthEnd;
    const void* synthLock;
    int stealLockDepth;
    long stealingMallocs, stealingFrees;
};

thread_local Record record;

bool isStealLock (const void* mutex) noexcept
{
    const auto* address = static_cast<const char*> (mutex);
    return address >= record.synthBegin && address < record.synthEnd && mutex != record.synthLock;
}

void noteMutex (const void* mutex) noexcept
{
    if (! record.active)
        return;

    ++record.mutexLocks;

    if (isStealLock (mutex))
        ++record.stealLockDepth;

    for (int i = 0; i < record.mutexCount; ++i)
        if (record.mutexes[i] == mutex)
            return;

    if (record.mutexCount < maxMutexes)
        record.mutexes[record.mutexCount++] = mutex;
    else
        record.mutexOverflow = true;
}

void noteMutexUnlock (const void* mutex) noexcept
{
    if (record.active && record.stealLockDepth > 0 && isStealLock (mutex))
        --record.stealLockDepth;
}

void noteMalloc() noexcept
{
    if (record.active)
        ++(record.stealLockDepth > 0 ? record.stealingMallocs : record.mallocs);
}

void noteFree() noexcept
{
    if (record.active)
        ++(record.stealLockDepth > 0 ? record.stealingFrees : record.frees);
}

// Watches the calling thread from construction to `finish`.
struct Region
{
    explicit Region (const juce::Synthesiser* synth = nullptr, const void* synthLock = nullptr) noexcept
    {
        record = Record {};

        if (synth != nullptr)
        {
            record.synthBegin = reinterpret_cast<const char*> (synth);
            record.synthEnd = record.synthBegin + sizeof (*synth);
            record.synthLock = synthLock;
        }

        record.active = true;
    }

    ~Region() { finish(); }

    void finish() noexcept { record.active = false; }

    long heapCalls() const noexcept
    {
        return record.operatorNews + record.operatorDeletes + record.mallocs + record.frees;
    }
};
} // namespace watch

//==============================================================================
// Global operator new and delete, every form.
void onOperatorNew (std::size_t) noexcept
{
    if (watch::record.active)
        ++watch::record.operatorNews;
}

void onOperatorDelete (void*) noexcept
{
    if (watch::record.active)
        ++watch::record.operatorDeletes;
}

//==============================================================================
// The C allocator, which JUCE's containers use directly. The plain build puts itself in front of
// glibc's; the sanitizer build owns malloc already and reports through its hooks instead.
#if SONIVERA_UNDER_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) { watch::noteMalloc(); }
void onSanitizerFree (const volatile void*) { watch::noteFree(); }
} // namespace

static bool installAllocatorWatch()
{
    return __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree) != 0;
}
#else
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) noexcept
{
    watch::noteMalloc();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    watch::noteMalloc();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    watch::noteMalloc();
    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    if (p != nullptr)
        watch::noteFree();

    __libc_free (p);
}
}

static bool installAllocatorWatch() { return true; }
#endif

//==============================================================================
// Every mutex a watched thread locks. The next definition is looked up on first use.
namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);
std::atomic<MutexFunction> nextMutexLock { nullptr }, nextMutexTryLock { nullptr }, nextMutexUnlock { nullptr };

MutexFunction findNext (std::atomic<MutexFunction>& slot, const char* name) noexcept
{
    auto function = slot.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        slot.store (function, std::memory_order_release);
    }

    return function;
}
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    watch::noteMutex (mutex);
    return findNext (nextMutexLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    const int result = findNext (nextMutexTryLock, "pthread_mutex_trylock") (mutex);

    if (result == 0)
        watch::noteMutex (mutex);

    return result;
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* mutex) noexcept
{
    watch::noteMutexUnlock (mutex);
    return findNext (nextMutexUnlock, "pthread_mutex_unlock") (mutex);
}

//==============================================================================
namespace
{
void* volatile sink = nullptr; // keeps the probes' allocations from being optimised away

// Whether the watch sees a lock taken on this thread (it cannot when the mutex functions are
// bound elsewhere, as some sanitizer runtimes do).
bool lockWatchWorks()
{
    juce::CriticalSection probe;
    watch::Region region;
    {
        const juce::ScopedLock lock (probe);
    }
    region.finish();
    return watch::record.mutexCount == 1 && watch::record.mutexes[0] == static_cast<const void*> (&probe);
}

struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }

    double bpm = 128.0;
};

// What the session saw.
struct SessionRecord
{
    int blocks = 0;
    std::vector<std::string> operatorNewFaults; // blocks in which processBlock used operator new or delete
    std::vector<std::string> cHeapFaults;       // ... or the malloc family, outside JUCE's voice stealing
    long stealingHeapCalls = 0;                 // malloc-family calls inside JUCE's voice stealing
    std::vector<std::string> logFaults;         // blocks during which the log file grew
    std::set<const void*> lockedMutexes;        // every mutex locked inside processBlock, but for announcing blocks
    int announcingBlocks = 0;                   // blocks after a restore that followed a change off the message thread
    int blocksAfterPlainRestores = 0;
    bool mutexListOverflowed = false;
    const char* synthBegin = nullptr;           // the juce::Synthesiser object, whose members are its locks
    const char* synthEnd = nullptr;
    const void* synthLock = nullptr;
    int maxActiveVoices = 0;
    int blocksStealingVoices = 0;               // note-ons arriving while all voices were busy
    int monoBlocksWithNoteOns = 0;
    float peak = 0.0f;
    juce::int64 logSizeAtStart = 0;
};

// JUCE 7 keeps the synthesiser's lock protected and offers no getter; a member pointer formed in
// a derived class reaches it on the processor's plain juce::Synthesiser.
struct SynthesiserLock : juce::Synthesiser
{
    static const juce::CriticalSection& of (const juce::Synthesiser& synth)
    {
        constexpr juce::CriticalSection juce::Synthesiser::*member = &SynthesiserLock::lock;
        return synth.*member;
    }
};

int countActiveVoices (juce::Synthesiser& synth)
{
    int active = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice (i)->isVoiceActive())
            ++active;

    return active;
}

std::string describeBlock (double sampleRate, int blockSize, int blockIndex, const juce::MidiBuffer& midi)
{
    std::string text = "block " + std::to_string (blockIndex) + " at " + std::to_string ((int) sampleRate)
                       + " Hz, " + std::to_string (blockSize) + " samples, " + std::to_string (midi.getNumEvents())
                       + " events";

    for (const auto event : midi)
        text += "; " + event.getMessage().getDescription().toStdString() + " @" + std::to_string (event.samplePosition);

    return text;
}

juce::MemoryBlock stateOfProgram (int program)
{
    CaldrinAudioProcessor source;
    source.setCurrentProgram (program);
    setPlainParameterValue (source.parameters, "ui.size", 110.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

void restore (CaldrinAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

SessionRecord runSession()
{
    SessionRecord result;
    const juce::MemoryBlock states[] { stateOfProgram (5), stateOfProgram (13), stateOfProgram (6), stateOfProgram (0) };

    CaldrinAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    auto& synth = processor.getSynthesiser();
    result.synthBegin = reinterpret_cast<const char*> (&synth);
    result.synthEnd = result.synthBegin + sizeof (synth);
    result.synthLock = &SynthesiserLock::of (synth);

    constexpr int maxBlockSize = 1024;
    const int blockSizes[] { 1, 2, 3, 7, 31, 32, 33, 64, 100, 127, 128, 441, 512, 513, 999, 1000, 1023, 1024 };
    const double sampleRates[] { 44100.0, 48000.0, 96000.0, 22050.0, 88200.0, 192000.0 };
    const int presets[] { 4, 5, 9, 13, 16, 3, 6, 11, 14, 0, 7, 8 };
    constexpr int blocksPerSampleRate = 60;

    juce::AudioBuffer<float> storage (2, maxBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    juce::Random random (20240611);
    std::vector<int> heldNotes;
    const auto logFile = getLogFile();
    int presetStep = 0;

    processor.setPlayConfigDetails (0, 2, sampleRates[0], maxBlockSize);

    for (size_t rateIndex = 0; rateIndex < std::size (sampleRates); ++rateIndex)
    {
        const double sampleRate = sampleRates[rateIndex];
        processor.prepareToPlay (sampleRate, maxBlockSize);

        if (rateIndex == 0)
            result.logSizeAtStart = logFile.getSize();

        for (int b = 0; b < blocksPerSampleRate; ++b)
        {
            const int blockSize = blockSizes[(size_t) (b * 7 + (int) rateIndex * 5) % std::size (blockSizes)];

            // Preset changes come between blocks, as the message thread makes them.
            if (b % 12 == 6)
                processor.presetManager.applyFactoryPreset (presets[(size_t) presetStep++ % std::size (presets)]);
            else if (b % 12 == 0 && b > 0)
                processor.loadFactoryPreset (presets[(size_t) presetStep++ % std::size (presets)]);

            // Restores between blocks: on the message thread, on a host's own thread, and after a
            // program change on a host's thread, which the next block announces.
            const auto& state = states[(size_t) (b / 12 + (int) rateIndex) % std::size (states)];
            bool announcing = false;

            if (b % 12 == 3)
                restore (processor, state);
            else if (b % 12 == 9)
                std::thread ([&] { restore (processor, state); }).join();
            else if (b % 12 == 11)
            {
                std::thread ([&] { processor.setCurrentProgram (b % 17); restore (processor, state); }).join();
                announcing = true;
            }

            const bool afterPlainRestore = b % 12 == 3 || b % 12 == 9;

            if (b % 20 == 10)
                setPlainParameterValue (processor.parameters, "voice.mode", 1.0f);

            if (b % 7 == 3)
                setPlainParameterValue (processor.parameters, "master.volume", random.nextFloat());

            playHead.bpm = 40.0 + 200.0 * random.nextDouble();

            // Notes and controllers at positions across the block.
            midi.clear();
            bool hasNoteOn = false;
            const int numNoteOns = b % 5 == 0 ? 4 : 1 + random.nextInt (2);

            for (int n = 0; n < numNoteOns; ++n)
            {
                const int note = 36 + random.nextInt (48);
                const int channel = 1 + random.nextInt (2);
                midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127))),
                               random.nextInt (blockSize));
                heldNotes.push_back (channel * 128 + note);
                hasNoteOn = true;
            }

            if (heldNotes.size() > 6 && random.nextInt (3) == 0)
            {
                for (int n = 0; n < 3; ++n)
                {
                    const auto index = (size_t) random.nextInt ((int) heldNotes.size());
                    midi.addEvent (juce::MidiMessage::noteOff (heldNotes[index] / 128, heldNotes[index] % 128),
                                   random.nextInt (blockSize));
                    heldNotes.erase (heldNotes.begin() + (std::ptrdiff_t) index);
                }
            }

            const int position = random.nextInt (blockSize);

            switch (b % 9)
            {
                case 0: midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), position); break;
                case 1: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), position); break;
                case 2: midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, random.nextInt (128)), position); break;
                case 3: midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, random.nextInt (128)), position); break;
                case 4: midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), position); break;
                case 5: midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, random.nextInt (128)), position); break;
                case 6: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), position); break;
                case 7: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), position); break;
                default: midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0), position); break;
            }

            if (hasNoteOn && countActiveVoices (synth) == synth.getNumVoices())
                ++result.blocksStealingVoices;

            if (hasNoteOn && processor.parameters.getRawParameterValue ("voice.mode")->load() > 0.5f)
                ++result.monoBlocksWithNoteOns;

            juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, blockSize);
            const auto logSizeBefore = logFile.getSize();

            {
                watch::Region region (&synth, result.synthLock);
                processor.processBlock (buffer, midi);
                region.finish();

                const auto& r = watch::record;
                const auto where = [&] { return describeBlock (sampleRate, blockSize, b, midi); };

                if (r.operatorNews + r.operatorDeletes != 0 && result.operatorNewFaults.size() < 5)
                    result.operatorNewFaults.push_back (where() + ": operator new " + std::to_string (r.operatorNews)
                                                        + ", operator delete " + std::to_string (r.operatorDeletes));

                if (r.mallocs + r.frees != 0 && result.cHeapFaults.size() < 5)
                    result.cHeapFaults.push_back (where() + ": malloc family " + std::to_string (r.mallocs)
                                                  + ", free " + std::to_string (r.frees));

                result.stealingHeapCalls += r.stealingMallocs + r.stealingFrees;

                if (announcing)
                    ++result.announcingBlocks;
                else
                    for (int i = 0; i < r.mutexCount; ++i)
                        result.lockedMutexes.insert (r.mutexes[i]);

                result.blocksAfterPlainRestores += afterPlainRestore ? 1 : 0;
                result.mutexListOverflowed = result.mutexListOverflowed || (! announcing && r.mutexOverflow);
            }

            if (logFile.getSize() != logSizeBefore && result.logFaults.size() < 5)
                result.logFaults.push_back (describeBlock (sampleRate, blockSize, b, midi));

            result.peak = juce::jmax (result.peak, buffer.getMagnitude (0, blockSize));
            result.maxActiveVoices = juce::jmax (result.maxActiveVoices, countActiveVoices (synth));
            ++result.blocks;
        }
    }

    return result;
}

class ProcessBlockRealtimeSafety : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE (installAllocatorWatch());
        session = new SessionRecord (runSession());
    }

    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE (session, nullptr);

        // The session has to have been the demanding one it is meant to be.
        ASSERT_EQ (session->blocks, 360);
        ASSERT_EQ (session->maxActiveVoices, CaldrinAudioProcessor::numVoices);
        ASSERT_GT (session->blocksStealingVoices, 10);
        ASSERT_GT (session->monoBlocksWithNoteOns, 5);
        ASSERT_GT (session->peak, 0.01f);
        ASSERT_GT (session->blocksAfterPlainRestores, 50);
        ASSERT_GT (session->announcingBlocks, 5);
    }

    static inline SessionRecord* session = nullptr;
};

TEST (RealtimeWatch, SeesHeapUseAndLocksOnTheWatchedThreadOnly)
{
    ASSERT_TRUE (installAllocatorWatch());

    watch::Region region;
    sink = new int (7);
    delete static_cast<int*> (sink);
    sink = std::malloc (24);
    std::free (sink);
    region.finish();

    EXPECT_GE (watch::record.operatorNews, 1);
    EXPECT_GE (watch::record.operatorDeletes, 1);
    EXPECT_GE (watch::record.mallocs, 2); // operator new goes through malloc as well
    EXPECT_GE (watch::record.frees, 2);

    // Nothing is counted outside a region.
    sink = new int (8);
    delete static_cast<int*> (sink);
    EXPECT_EQ (watch::record.operatorNews, 1);

    if (! lockWatchWorks())
    {
        if (SONIVERA_UNDER_ASAN)
            GTEST_SKIP() << "pthread_mutex_lock cannot be interposed in this sanitizer build; "
                            "the lock checks run in the plain build";

        FAIL() << "the lock watch does not see a juce::CriticalSection being locked";
    }
}

TEST_F (ProcessBlockRealtimeSafety, CallsNoOperatorNewOrDelete)
{
    EXPECT_TRUE (session->operatorNewFaults.empty()) << testing::PrintToString (session->operatorNewFaults);
}

TEST_F (ProcessBlockRealtimeSafety, UsesNoCHeapOutsideJuceVoiceStealing)
{
    // Telling JUCE's stealing apart needs the lock watch.
    if (! lockWatchWorks())
    {
        if (SONIVERA_UNDER_ASAN)
            GTEST_SKIP() << "pthread_mutex_lock cannot be interposed in this sanitizer build; "
                            "the malloc-family check runs in the plain build";

        FAIL() << "the lock watch does not see a juce::CriticalSection being locked";
    }

    EXPECT_TRUE (session->cHeapFaults.empty()) << testing::PrintToString (session->cHeapFaults);

    // The exception is JUCE's own, and it is real: if it ever stops, the exception can go.
    EXPECT_GT (session->stealingHeapCalls, 0);
}

TEST_F (ProcessBlockRealtimeSafety, WritesNothingToTheDebugLog)
{
    EXPECT_GT (session->logSizeAtStart, 0) << "the processor should have logged its construction";
    EXPECT_TRUE (session->logFaults.empty()) << testing::PrintToString (session->logFaults);
}

TEST_F (ProcessBlockRealtimeSafety, LocksOnlyTheSynthesisersOwnMutexes)
{
    if (! lockWatchWorks())
    {
        if (SONIVERA_UNDER_ASAN)
            GTEST_SKIP() << "pthread_mutex_lock cannot be interposed in this sanitizer build; "
                            "the lock checks run in the plain build";

        FAIL() << "the lock watch does not see a juce::CriticalSection being locked";
    }

    EXPECT_FALSE (session->mutexListOverflowed);

    // JUCE locks the synthesiser around rendering and note handling; stealing a voice also takes
    // the synthesiser's private steal lock. Both are members of the juce::Synthesiser object.
    EXPECT_EQ (session->lockedMutexes.count (session->synthLock), 1u)
        << "processBlock never locked the synthesiser, so the watch cannot be trusted";

    for (const void* mutex : session->lockedMutexes)
    {
        const auto* address = static_cast<const char*> (mutex);
        EXPECT_TRUE (address >= session->synthBegin && address < session->synthEnd)
            << "processBlock locked a mutex at " << mutex << " that is not the synthesiser's";
    }
}
} // namespace
