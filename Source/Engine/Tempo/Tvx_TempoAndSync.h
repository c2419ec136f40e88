#pragma once

#include "Core/ControlCue.h"
#include "Core/ParameterNumbers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>

class TempoAndSync;

// Event codes the tempo clock posts (all on row 0, from the audio thread).
namespace TempoEventCode
{
    constexpr int gateOn = EventCode::clockTickStart;        // value: clock index; time: host sample of the change
    constexpr int gateOff = EventCode::clockTickEnd;
    constexpr int lfoCycleStart = EventCode::lfoCycleStart;   // value: (LFO index << 24) + samples to the next cycle start >> 5
    constexpr int lfoCycleLength = EventCode::lfoCycleLength; // value: (LFO index << 24) + cycle length >> 5
}

// Parameter numbers that drive the clocks.
namespace TempoParameter
{
    constexpr int tempo = ParameterNumber::tempo;
    constexpr int gateTime = ParameterNumber::gateTime;
    constexpr int tempoExternal = ParameterNumber::tempoExternal;
    constexpr int lfo1Sync = ParameterNumber::lfo1Sync;
    constexpr int lfo2Sync = ParameterNumber::lfo2Sync;
    constexpr int envRepeatRate = ParameterNumber::envRepeatRate;
    constexpr int arpeggioRate = ParameterNumber::arpeggioRate;
}

class SyncableTimeElement
{
public:
    SyncableTimeElement (int elementIndex, TempoAndSync& ownerClock) noexcept : index (elementIndex), owner (&ownerClock) {}
    virtual ~SyncableTimeElement() = default;

    int getIndex() const noexcept { return index; }
    bool isActive() const noexcept { return active; }

protected:
    int index;
    TempoAndSync* owner;
    bool active = false;
};

// A setting that the audio thread changes at once, and that a change from the
// message thread ("deferred") only reaches at the next block start (latch).
template <typename T>
class DeferredSetting
{
public:
    explicit DeferredSetting (T initial) noexcept : current (initial), pending (initial) {}

    void set (bool deferred, T value) noexcept
    {
        pending.store (value);
        if (deferred)
            isPending.store (true);
        else
            current.store (value);
    }

    // Takes a deferred change; true when there was one.
    bool latch() noexcept
    {
        if (! isPending.exchange (false))
            return false;
        current.store (pending.load());
        return true;
    }

    T get() const noexcept { return current.load(); }

    // The value a setter should reason with: the pending one for a deferred change.
    T getFor (bool deferred) const noexcept { return deferred ? pending.load() : current.load(); }

private:
    std::atomic<T> current, pending;
    std::atomic<bool> isPending { false };
};

// A gate clock: gate-on and gate-off events at a period set by its own tempo (mode
// 0, "Internal") or by the host's bar (mode 1, "External"), divided by its rate.
// Clock 0 drives the envelope repeat, clock 1 the arpeggiator.
//
// Setters run on any thread; deferred changes (from the message thread) are taken
// over at the next block start.
class SyncableClock : public SyncableTimeElement
{
public:
    using SyncableTimeElement::SyncableTimeElement;

    void setTempo (bool deferred, int bpm) noexcept;
    void setGateTime (bool deferred, float fraction) noexcept;
    void setMode (bool deferred, int mode) noexcept;
    void setRate (int cyclesPerFourBeats) noexcept;

    void latchPending() noexcept;
    void step (int now) noexcept;
    void tick() noexcept;
    void shiftTimes (int numSamples) noexcept;

    // Back to the cycle of a new engine: the next cycle starts at the next block.
    void restart() noexcept;

    // Whether the last step found a usable period; a clock without one (no rate
    // yet, or a bar of no length) neither steps nor ticks.
    bool isRunning() const noexcept { return running; }

    int getCycleStart() const noexcept { return cycleStart; }
    int getNextEvent() const noexcept { return nextEvent; }
    int getGateLength() const noexcept { return gateLength; }
    int getPeriod() const noexcept { return period; }
    bool isGateOn() const noexcept { return gateOn; }
    int getTempo() const noexcept { return tempo.get(); }
    float getGateTime() const noexcept { return gateTime.get(); }
    int getMode() const noexcept { return mode.get(); }

    // The mode a setter should reason with: the pending one for a deferred change.
    int getModeFor (bool deferred) const noexcept { return mode.getFor (deferred); }

private:
    void post (int code, int time) noexcept;

    int cycleStart = 0;
    int nextEvent = 0;
    int gateLength = 0;
    int offLength = 0;
    int period = 0;
    bool gateOn = false;
    bool running = false;

    std::atomic<float> tempoReciprocal { 1.0f / 120.0f };
    std::atomic<float> rateReciprocal { 0.0f };
    DeferredSetting<int> tempo { 120 };
    DeferredSetting<float> gateTime { 0.5f };
    DeferredSetting<int> mode { 0 };
};

// Tells one LFO where its next synced cycle starts and how long it is: from clock
// 0's cycle ("ENV Rate Clock") or from the host bar ("Midi").
class SyncableLfo : public SyncableTimeElement
{
public:
    SyncableLfo (int elementIndex, TempoAndSync& ownerClock, SyncableClock& followedClock) noexcept
        : SyncableTimeElement (elementIndex, ownerClock), clock (&followedClock) {}

    void setMode (bool deferred, int mode) noexcept;
    void latchPending() noexcept;
    void step (int now) noexcept;

    int getMode() const noexcept { return mode.get(); }

private:
    DeferredSetting<int> mode { 0 };
    SyncableClock* clock;
};

// The voice engine's musical time: host tempo, transport and bar position, two gate
// clocks and the LFO sync notices. It produces nothing but events, posted through
// the callback with their host-sample times within the current block.
//
// Per host block, on the audio thread: beginBlock, advanceTo (rising positions,
// one per MIDI event), endBlock.
class TempoAndSync
{
public:
    using PostCallback = std::function<void (ControlCueType, int, ParameterValue, int)>;

    TempoAndSync();
    virtual ~TempoAndSync();

    TempoAndSync (const TempoAndSync&) = delete;
    TempoAndSync& operator= (const TempoAndSync&) = delete;

    void setPostCallback (PostCallback callback) { post = std::move (callback); }

    virtual void setSampleRate (float rate);
    virtual void update() = 0;
    virtual void reset() = 0;

    void beginBlock();
    void advanceTo (int sample);
    void endBlock (int numSamples);
    void postEvent (int code, int value, int time);

    // Free-running cycles and the bar position start again, as in a new engine.
    void restart() noexcept;

    // The parameter routing of the tempo parameters ("Tempo", "GateTime",
    // "TempoExternal" to both clocks, clock 0 first; "EnvRepeatRate" and
    // "ArpeggioRate" to clock 0 and 1). realValue is the parameter's real value;
    // deferred is true for changes made on the message thread. Returns true and
    // sets effectsTempo when the echo's tempo must follow.
    bool applyTempoParameter (int code, bool deferred, float realValue, float& effectsTempo) noexcept;

    // "LFO1Sync" and "LFO2Sync".
    void applyLfoSync (int lfoIndex, bool deferred, int value) noexcept { lfos[(size_t) (lfoIndex & 1)]->setMode (deferred, value); }

    SyncableClock& getClock (int i) noexcept { return *clocks[(size_t) (i & 1)]; }
    SyncableLfo& getLfo (int i) noexcept { return *lfos[(size_t) (i & 1)]; }

    float getBpm() const noexcept { return bpm; }
    bool isPlaying() const noexcept { return playing; }
    float getBarPhase() const noexcept { return barPhase; }
    float getSamplesPerBar() const noexcept { return samplesPerBar; }
    float getBeatsPerBar() const noexcept { return beatsPerBar; }
    float getSampleRate() const noexcept { return sampleRate; }
    float getSamplesPerMinute() const noexcept { return samplesPerMinute; }
    bool isSyncActive() const noexcept { return syncActive.load(); }
    void raiseSyncActive() noexcept { syncActive.store (true); }
    bool wasTempoUpdated() const noexcept { return tempoUpdated; }
    bool wasPositionTaken() const noexcept { return positionTaken; }

    // The "Tempo" parameter's current real value (the tempo without a host).
    virtual float getTempoParameterValue() const noexcept { return bpm; }

protected:
    // Wraps the bar phase into 0..samplesPerBar; a bar of no length leaves it.
    void wrapBarPhase() noexcept;

    PostCallback post;
    float samplesPerBar = 88200.0f;
    float sampleRate = 44100.0f;
    float samplesPerMinute = 44100.0f * 60.0f;
    float barPhase = 0.0f;
    float beatsPerBar = 4.0f;
    float bpm = 120.0f; // until the host reports a tempo
    bool tempoUpdated = false;
    bool positionTaken = false;
    bool playing = false;
    std::atomic<bool> syncActive { false };
    std::array<std::unique_ptr<SyncableClock>, 2> clocks;
    std::array<std::unique_ptr<SyncableLfo>, 2> lfos;
    int currentSample = 0;
};

// The tempo clock of this instrument: follows the host's play head, falls back on
// the "Tempo" parameter.
class Tvx_TempoAndSync : public TempoAndSync
{
public:
    Tvx_TempoAndSync() = default;

    // Stored by the synthesiser before each block; may be null.
    void setPlayHead (juce::AudioPlayHead* head) noexcept { playHead = head; }

    // How to read the "Tempo" parameter's real value (its bpm, not its normalised
    // value); called on the audio thread, so it must not allocate or lock. Until
    // one is installed, the clock's own tempo stands in.
    void setTempoParameterReader (std::function<float()> reader) { tempoParameter = std::move (reader); }

    void setSampleRate (float rate) override;
    void update() override;
    void reset() override;

    float getTempoParameterValue() const noexcept override;

    bool hasTransportChanged() const noexcept { return transportChanged; }

private:
    void updateTempo (const juce::AudioPlayHead::PositionInfo& position);
    void syncBarPhase (const juce::AudioPlayHead::PositionInfo& position);

    std::function<float()> tempoParameter;
    juce::AudioPlayHead* playHead = nullptr;
    float lastPpq = -1.0f;
    bool transportChanged = false;
};
