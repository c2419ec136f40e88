#pragma once

#include "Effects/IdleLines.h"
#include "Effects/LineBuffer.h"
#include "Effects/TwoPoleFilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

// What the echo's processing kernels work on. Pairs are indexed 0 left, 1 right.
class EchoBase
{
public:
    // Read states of a channel.
    enum ReadState : int { steady = 0, silent = 1, crossfading = 2, fadingIn = 3 };

protected:
    // One delay line per channel; both lines share the write position. They are as
    // long as the longest delay the parameters reach at the rate, and no longer.
    std::array<LineBuffer, 2> lines;
    int lineLength = 0;
    int writeIndex = 0;

    float envelope = 0.0f;
    std::array<float, 2> mix {};
    std::array<TwoPoleFilter, 2> highpass {};
    std::array<TwoPoleFilter, 2> lowpass {};
    std::array<float, 2> lastOutput {};
    std::array<float, 2> feedback {};
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    float duckOffset = 1.0f, duckScale = 0.0f;
    int feedbackMode = 0;
    std::array<int, 2> readState {};
    float crossfadeStep = 0.0f;
    std::array<float, 2> fadeProgress {};
    // The delay the read head is at, and the one a crossfade moves to.
    std::array<int, 2> currentDelay {};
    std::array<int, 2> pendingDelay {};

    // The gain on the repeats heard, below 1 while they fade out before a silence,
    // and the frames that fade has left.
    float tailGain = 1.0f;
    int tailCounter = 0;
};

// The stereo echo of the effects chain. It runs at the engine's doubled rate on
// interleaved stereo frames, in place or from one buffer into another.
//
// Each channel has its own delay (free in milliseconds or a note value of the
// tempo), feedback and mix; the feedback comes from the channel itself or from the
// other one; an optional highpass filters what enters the lines, an optional
// lowpass sits on the delayed signal (and so in the feedback path), and an optional
// envelope follower gates or ducks the wet signal.
//
// A read head never jumps: a changed delay crossfades over 20 ms from the old read
// position to the new one, and after a silence (reset request) a read head stays
// quiet until enough fresh input lies behind the write head, then fades in over
// 20 ms, so old repeats are never heard again.
//
// The lines are sized once, when the rate is set, for the longest delay the
// parameters allow (4 beats at 16 bpm) and the crossfade behind it: about 11.5 MB
// at 48 kHz, in proportion at other rates; a prepare at the rate in force keeps
// them. Processing never allocates.
class Echo : public EchoBase
{
public:
    enum Flags : int { highpassOn = 1, lowpassOn = 2, envelopeOn = 4 };

    static constexpr int minTempo = 16;
    static constexpr int maxTempo = 768;
    static constexpr float maxFreeDelayMs = 4000.0f;
    static constexpr int numSyncDivisions = 14;

    // The note values, in beats, of the sync divisions "1/32" .. "4/4".
    static float syncDivisionBeats (int index) noexcept;

    // Longest delay the parameter ranges can ask for: 4 beats at the slowest tempo.
    static float maxDelaySeconds() noexcept;

    Echo() = default;
    virtual ~Echo() = default;

    // Processes interleaved stereo frames; in and out may be the same buffer.
    // Returns 1 while the echo is switched on.
    virtual int process (const float* in, float* out, int frames) noexcept;

    // Setters; audio thread.
    void setMix (int channel, float m) noexcept;
    void setFeedback (int channel, float f) noexcept;
    void setDelayLength (int channel, int ms) noexcept;
    void setSyncDivision (int channel, int index) noexcept;
    void setHighpass (float hz) noexcept;
    void setLowpass (float hz) noexcept;
    void setDucking (int percent) noexcept;
    void setFeedbackMode (int mode) noexcept;
    void setActive (int state) noexcept;
    void setSync (bool on) noexcept;
    void silence() noexcept;
    void clearFilterStates() noexcept;

    // The repeats fade out over the crossfade length (20 ms), then the echo is
    // silenced and its filters cleared (repeats cut off at once are a click). The
    // fade moves on while the echo processes or skips; finishFadeOut() ends it at
    // once where the echo is out of the chain.
    void fadeOutThenSilence() noexcept;
    bool isFadingOut() const noexcept { return tailCounter > 0; }
    void finishFadeOut() noexcept;

    // Any thread: the new tempo is picked up at the start of the next process.
    void setTempo (int bpm) noexcept;

    // Preparation: the internal (doubled) rate. Allocates the lines.
    void setSampleRate (float internalRate);
    void reset() noexcept;

    // The idle path (see Effects). The largest magnitude written into either line by
    // the last `frames` frames.
    float recentPeak (int frames) const noexcept;
    // True when the line is prepared and no tempo change waits. The read heads may
    // rest, crossfade, fade in or be silent: skip moves them as process would. A
    // head reads what was written at most longestReach frames ago (its delay, the
    // one it fades to, the one it will take up), so quiet writes over that many
    // frames mean a quiet echo.
    bool isSettled() const noexcept;
    int longestReach() const noexcept
    {
        return std::max ({ currentDelay[0], currentDelay[1], pendingDelay[0], pendingDelay[1],
                           delaySamples[0], delaySamples[1] }) + 1;
    }
    // Moves on by `frames` frames of silence without computing them: the heads
    // advance, change state and fade as process moves them, the lines take the
    // zeros the kernel would write (near enough: the kernel writes what is left of
    // the tail, below the idle threshold) until a whole line of them lies behind the
    // write head, and the filters, the follower and the feedback come to rest. Only
    // while settled.
    void skip (int frames) noexcept;

    int getDelaySamples (int channel) const noexcept { return delaySamples[(size_t) channel]; }
    int getCurrentDelay (int channel) const noexcept { return currentDelay[(size_t) channel]; }
    int getReadState (int channel) const noexcept { return readState[(size_t) channel]; }
    int getFlags() const noexcept { return flags; }
    int getTempo() const noexcept { return tempo.load(); }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getLineLength() const noexcept { return lineLength; }
    const float* getLine (int channel) const noexcept { return lines[(size_t) (channel & 1)].data(); }
    float getEnvelope() const noexcept { return envelope; }
    std::size_t bytes() const noexcept { return sizeof (*this) + (lines[0].size() + lines[1].size()) * sizeof (float); }
    bool isActive() const noexcept { return active != 0; }

private:
    void allocateBuffers();
    void updateDelayTimes (int channelMask) noexcept;
    void updateFilterCoefficients() noexcept;
    void updateSmoothingCoefficients() noexcept;

    // A run of process (and of skip) cut where a read head changes state: startRun
    // starts what waits (a crossfade to a new delay, a fade-in once there is history
    // for it) and gives the run's length, at most `frames`; endRun counts the run's
    // history and ends the fades it finished.
    int startRun (int frames) noexcept;
    void endRun (int n) noexcept;
    // Both lines emptied, the write index at their start.
    void clearLines() noexcept;

    // The end of a fade-out: silence, the filters cleared, the gain back at 1.
    void silenceAfterFade() noexcept;

    template <int kernelFlags>
    void runKernel (const float* in, float* out, int frames) noexcept;

    float lowpassHz = 20000.0f;
    float highpassHz = 20.0f;
    std::atomic<int> tempo { 60 };
    std::atomic<bool> tempoPending { false };
    float sampleRate = 0.0f;
    int flags = 0;
    std::array<int, 2> delaySamples {};
    int crossfadeLength = 1;
    std::array<float, 2> lengthMs { 1000.0f, 1000.0f };
    int active = 0;
    std::array<int, 2> fadeCounter {};
    // Samples behind the write head that hold input written since the last reset or
    // silence; a read head is only placed within them.
    std::array<int, 2> validHistory {};
    std::array<float, 2> syncFactor { 1.0f, 1.0f };
    bool sync = false;
    // What the lines may hold behind the write index, for the idle path.
    IdleLines::Contents lineContents;
};
