/*
 * Renders a stereo feedback delay from two ring lines that share one write index. Setters store
 * gains, flags, coefficients and target delays. process then cuts each block into runs: startRun
 * decides what each read head does, a kernel renders with that state held constant, and endRun
 * moves the state on. A head changes position only through a fade, and only once validHistory
 * shows that enough samples have been written behind it. setSampleRate has to size the lines
 * first, since until then process passes its input through. skip walks the same runs for silent
 * input without rendering them.
 */
#include "Effects/Echo.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Lengths in beats, one per division. maxDelaySeconds takes the last entry as the longest, so
    // the line length depends on 4.0 staying at the end.
    constexpr float syncBeats[Echo::numSyncDivisions] =
        { 1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 4.0f, 3.0f / 8.0f, 1.0f / 3.0f, 1.0f / 2.0f, 3.0f / 4.0f,
          2.0f / 3.0f, 1.0f,        3.0f / 2.0f, 4.0f / 3.0f, 2.0f,        3.0f,        4.0f };
}

float Echo::syncDivisionBeats (int index) noexcept
{
    // An index outside the table gives 0 beats, which under sync becomes a delay of 0 samples.
    return index >= 0 && index < numSyncDivisions ? syncBeats[index] : 0.0f;
}

float Echo::maxDelaySeconds() noexcept
{
    return std::max (maxFreeDelayMs * 0.001f, 60.0f / (float) minTempo * syncBeats[numSyncDivisions - 1]);
}

//==============================================================================
void Echo::setMix (int channel, float m) noexcept      { mix[(size_t) (channel & 1)] = m; }
void Echo::setFeedback (int channel, float f) noexcept { feedback[(size_t) (channel & 1)] = f; }
// The kernel uses this value as a channel index and flips it with XOR, so it has to be exactly 0
// or 1. At 0 each channel feeds itself, at 1 they feed each other.
void Echo::setFeedbackMode (int mode) noexcept         { feedbackMode = mode != 0 ? 1 : 0; }
void Echo::setActive (int state) noexcept              { active = state != 0 ? 1 : 0; }

void Echo::setDelayLength (int channel, int ms) noexcept
{
    channel &= 1;
    lengthMs[(size_t) channel] = (float) ms;
    // This moves only the target in delaySamples. The head keeps its position until startRun
    // begins a crossfade to the new one.
    updateDelayTimes (1 << channel);
}

void Echo::setSyncDivision (int channel, int index) noexcept
{
    channel &= 1;
    syncFactor[(size_t) channel] = syncDivisionBeats (index);
    updateDelayTimes (1 << channel);
}

void Echo::setHighpass (float hz) noexcept
{
    highpassHz = hz;
    // Below 10 Hz the filter is left out of the kernel altogether. The coefficients are still
    // updated, because the lowpass takes its Q from this frequency too.
    flags = hz >= 10.0f ? (flags | highpassOn) : (flags & ~highpassOn);
    updateFilterCoefficients();
}

void Echo::setLowpass (float hz) noexcept
{
    lowpassHz = hz;
    flags = hz <= 19000.0f ? (flags | lowpassOn) : (flags & ~lowpassOn);
    updateFilterCoefficients();
}

void Echo::setDucking (int percent) noexcept
{
    // The kernel's wet gain is min (follower, 1) x duckScale + duckOffset. At 60 percent it rises
    // from 0.4 in silence to 1.0 at full level; at -60 it falls from 1.0 to 0.4.
    duckScale = (float) percent * 0.01f;

    if (percent == 0)
    {
        flags &= ~envelopeOn;
        duckOffset = 1.0f;
    }
    else if (percent > 0) // gate: the wet signal opens with the input
    {
        flags |= envelopeOn;
        duckOffset = 1.0f - (float) percent * 0.01f;
    }
    else // duck: the wet signal gives way to the input
    {
        flags |= envelopeOn;
        duckOffset = 1.0f;
    }
}

void Echo::setSync (bool on) noexcept
{
    sync = on;
    updateDelayTimes (3);
}

// The old samples stay in the lines but no longer count as history. Each head stays silent until
// enough new samples have been written for its delay, and then fades in.
void Echo::silence() noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        readState[c] = silent;
        validHistory[c] = 0;
    }
}

void Echo::fadeOutThenSilence() noexcept
{
    // A fade already under way keeps its counter, so repeated calls cannot prolong it.
    if (tailCounter == 0)
        tailCounter = crossfadeLength;
}

void Echo::finishFadeOut() noexcept
{
    if (isFadingOut())
        silenceAfterFade();
}

void Echo::silenceAfterFade() noexcept
{
    // The tail gain can return to 1 without a jump because the heads are silenced in the same
    // step.
    tailCounter = 0;
    tailGain = 1.0f;
    silence();
    clearFilterStates();
}

void Echo::clearLines() noexcept
{
    float* const both[2] = { lines[0].data(), lines[1].data() };
    IdleLines::clear (both, lineLength, writeIndex, lineContents);
}

void Echo::clearFilterStates() noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        highpass[c].clearState();
        lowpass[c].clearState();
    }
}

void Echo::setTempo (int bpm) noexcept
{
    if (bpm != tempo.load (std::memory_order_relaxed))
    {
        // The tempo is stored before the flag is released, so when process acquires the flag it
        // sees the new value. The delay times are recomputed there, not in the calling thread.
        tempo.store (std::clamp (bpm, minTempo, maxTempo), std::memory_order_relaxed);
        tempoPending.store (true, std::memory_order_release);
    }
}

//==============================================================================
void Echo::setSampleRate (float internalRate)
{
    sampleRate = internalRate;
    // The order matters here: updateDelayTimes clamps against both crossfadeLength and the line
    // length set by allocateBuffers. The fade lasts 20 ms, 1920 frames at 96 kHz, and at least one
    // frame so that the step stays finite.
    crossfadeLength = std::max (1, (int) (internalRate * 0.02f));
    crossfadeStep = 1.0f / (float) crossfadeLength;
    allocateBuffers();
    updateDelayTimes (3);
    updateFilterCoefficients();
    updateSmoothingCoefficients();
}

void Echo::allocateBuffers()
{
    if (sampleRate <= 0.0f)
        return;

    // The longest delay, the crossfade that may still read the old position, and
    // one sample for the head itself. (A power of two above that, for wrapping with a
    // mask, took 16 MB at 48 kHz and 512 MB at a host rate of 1.2 MHz.)
    const int length = (int) std::ceil (maxDelaySeconds() * sampleRate) + (int) (sampleRate * 0.02f) + 2;

    // A prepare at the rate in force keeps the lines, cleared; another rate
    // replaces them, so a shorter line gives its memory back.
    if (length != lineLength)
    {
        for (auto& line : lines)
            line.allocate ((size_t) length);

        lineLength = length;
        lineContents.cleared (length);
    }

    clearLines();
    validHistory = { 0, 0 };
}

void Echo::updateDelayTimes (int channelMask) noexcept
{
    const int bpm = tempo.load (std::memory_order_relaxed);

    if (sampleRate <= 0.0f || bpm == 0)
        return;

    for (int c = 0; c < 2; ++c)
    {
        if ((channelMask & (1 << c)) == 0)
            continue;

        // With sync on at 120 bpm and a factor of 0.75, this gives 500 x 0.75 = 375 ms, or 36000
        // samples at 96 kHz.
        const float ms = sync ? 60000.0f / (float) bpm * syncFactor[(size_t) c] : lengthMs[(size_t) c];
        const int samples = (int) (ms / 1000.0f * sampleRate);

        // The lines hold the whole parameter range; anything beyond it (or below
        // zero) is held at the ends rather than read outside the written history.
        delaySamples[(size_t) c] = lineLength > 0 ? std::clamp (samples, 0, lineLength - crossfadeLength - 2)
                                                  : std::max (samples, 0);
    }
}

void Echo::updateSmoothingCoefficients() noexcept
{
    if (sampleRate <= 0.0f)
        return;

    // The follower applies twice these: a 10 ms rise and a 20 ms fall.
    attackCoefficient  = (float) ((1.0 - std::exp (-1.0 / (sampleRate * 0.01))) * 0.5);
    releaseCoefficient = (float) ((1.0 - std::exp (-1.0 / (sampleRate * 0.02))) * 0.5);
}

void Echo::updateFilterCoefficients() noexcept
{
    if (sampleRate <= 0.0f)
        return;

    // Q falls in proportion below 64 Hz and joins the fixed value without a step: 32 Hz gives 0.25
    // and 64 Hz gives 0.5.
    const float q = highpassHz < 64.0f ? highpassHz / 128.0f : 0.5f;

    for (size_t c = 0; c < 2; ++c)
    {
        highpass[c].setCoefficients (highpassHz, q, sampleRate * 0.5f);
        lowpass[c].setLowpassCoefficients (lowpassHz, q, sampleRate * 0.5f);
    }
}

void Echo::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;

    clearLines();

    for (size_t c = 0; c < 2; ++c)
    {
        // The cleared zeros count as a full history, unlike after silence(), so the heads can
        // start steady at their target delays with no fade-in.
        validHistory[c] = lineLength;
        lastOutput[c] = 0.0f;
        currentDelay[c] = pendingDelay[c] = delaySamples[c];
        readState[c] = steady;
        fadeCounter[c] = 0;
        fadeProgress[c] = 0.0f;
    }

    envelope = 0.0f;
    tailGain = 1.0f;
    tailCounter = 0;
    updateSmoothingCoefficients();
    clearFilterStates();
}

//==============================================================================
int Echo::process (const float* in, float* out, int frames) noexcept
{
    if (tempoPending.load (std::memory_order_acquire))
    {
        tempo.store (std::clamp (tempo.load (std::memory_order_relaxed), minTempo, maxTempo), std::memory_order_relaxed);
        tempoPending.store (false, std::memory_order_relaxed);
        updateDelayTimes (3);
    }

    if (lineLength == 0)
    {
        // Not prepared: pass the input through.
        if (in != out)
            std::copy (in, in + 2 * frames, out);
        return active;
    }

    for (size_t c = 0; c < 2; ++c)
    {
        highpass[c].flushDenormals();
        lowpass[c].flushDenormals();
    }

    for (int done = 0; done < frames;)
    {
        // With 512 frames to do and 200 left in a crossfade, the first run is 200 frames. The
        // remainder starts with the head's new state.
        const int n = startRun (frames - done);

        const float* src = in + 2 * done;
        float* dst = out + 2 * done;

        // The three flag bits choose a kernel with the unused stages compiled out, which avoids
        // testing them for every sample.
        switch (flags & 7)
        {
            case 0: runKernel<0> (src, dst, n); break;
            case 1: runKernel<1> (src, dst, n); break;
            case 2: runKernel<2> (src, dst, n); break;
            case 3: runKernel<3> (src, dst, n); break;
            case 4: runKernel<4> (src, dst, n); break;
            case 5: runKernel<5> (src, dst, n); break;
            case 6: runKernel<6> (src, dst, n); break;
            default: runKernel<7> (src, dst, n); break;
        }

        endRun (n);
        done += n;
    }

    lineContents.written (frames, lineLength);
    return active;
}

int Echo::startRun (int frames) noexcept
{
    int n = frames;

    for (size_t c = 0; c < 2; ++c)
    {
        switch (readState[c])
        {
            case steady:
                // A target that changes during a crossfade waits until that fade has ended, then
                // starts one of its own. The history test keeps the head off samples not written
                // since the last silence.
                if (delaySamples[c] != currentDelay[c] && delaySamples[c] < validHistory[c])
                {
                    pendingDelay[c] = delaySamples[c];
                    fadeCounter[c] = crossfadeLength;
                    fadeProgress[c] = 0.0f;
                    readState[c] = crossfading;
                }
                break;

            case silent:
                if (delaySamples[c] < validHistory[c])
                {
                    currentDelay[c] = pendingDelay[c] = delaySamples[c];
                    fadeProgress[c] = 0.0f;
                    fadeCounter[c] = crossfadeLength;
                    readState[c] = fadingIn;
                }
                break;

            default:
                break;
        }

        if (readState[c] == crossfading || readState[c] == fadingIn)
            n = std::min (n, fadeCounter[c]);
    }

    // Ending the run with the fade-out makes the silence begin on the exact frame where the
    // counter reaches zero.
    if (isFadingOut())
        n = std::min (n, tailCounter);

    return n;
}

void Echo::endRun (int n) noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        // The count stops at the line length, since anything older has been overwritten.
        validHistory[c] = std::min (validHistory[c] + n, lineLength);

        if (readState[c] == crossfading)
        {
            fadeCounter[c] -= n;
            if (fadeCounter[c] <= 0)
            {
                currentDelay[c] = pendingDelay[c];
                readState[c] = steady;
            }
        }
        else if (readState[c] == fadingIn)
        {
            fadeCounter[c] -= n;
            if (fadeCounter[c] <= 0)
                readState[c] = steady;
        }
    }

    // This follows the loop because silencing sets validHistory to zero, and the loop would
    // otherwise add n to it again.
    if (isFadingOut())
    {
        tailCounter -= n;
        if (tailCounter <= 0)
            silenceAfterFade();
    }
}

template <int kernelFlags>
void Echo::runKernel (const float* in, float* out, int frames) noexcept
{
    // The state lives in locals for the run: the stores to the lines and the output
    // could alias the members, and the compiler would otherwise reload and store
    // every filter and follower around each sample.
    float* line[2] = { lines[0].data(), lines[1].data() };
    const int feedbackSource[2] = { feedbackMode, feedbackMode ^ 1 };
    int w = writeIndex;
    // Adding the length once is enough to wrap, as delays are kept below it: in a line of 1000,
    // index 10 with delay 30 gives -20, then 980.
    const int length = lineLength;
    // A read index d samples behind the write index, wrapped into the line.
    auto behind = [length] (int index, int d) noexcept { const int i = index - d; return i < 0 ? i + length : i; };
    const int state[2] = { readState[0], readState[1] };
    const int current[2] = { currentDelay[0], currentDelay[1] };
    const int pending[2] = { pendingDelay[0], pendingDelay[1] };
    const float feedbackGain[2] = { feedback[0], feedback[1] };
    const float mixGain[2] = { mix[0], mix[1] };
    const float fadeStep = crossfadeStep;
    const float attack = attackCoefficient, release = releaseCoefficient;
    const float scale = duckScale, offset = duckOffset;
    float fade[2] = { fadeProgress[0], fadeProgress[1] };
    float tail = tailGain;
    const float tailStep = isFadingOut() ? crossfadeStep : 0.0f;
    float last[2] = { lastOutput[0], lastOutput[1] };
    float follower = envelope;
    TwoPoleFilter hp[2] = { highpass[0], highpass[1] };
    TwoPoleFilter lp[2] = { lowpass[0], lowpass[1] };

    for (int i = 0; i < frames; ++i)
    {
        // Both inputs are read before either output is written, so in and out may be the same
        // buffer.
        const float x[2] = { in[2 * i], in[2 * i + 1] };
        float g = 1.0f;

        if constexpr ((kernelFlags & envelopeOn) != 0)
        {
            // One follower takes the louder channel, so both sides get the same gain. The 1e-16
            // keeps it from decaying into denormals.
            const float p = std::max (std::abs (x[0]), std::abs (x[1]));
            const float d = p - follower + 1e-16f;
            // A branch-free choice of coefficient: for positive d the second term is zero and the
            // first is 2d x attack; for negative d only the release term remains.
            follower += (std::abs (d) + d) * attack + (d - std::abs (d)) * release;
            g = std::min (follower, 1.0f) * scale + offset;
        }

        for (size_t c = 0; c < 2; ++c)
        {
            float u = x[c];

            if constexpr ((kernelFlags & highpassOn) != 0)
                u = hp[c].highpass (u);

            // The line is written before it is read, so a delay of 0 returns the current sample.
            // Feedback joins after the highpass, which therefore filters the input once, while the
            // lowpass acts on every repeat. With crossed feedback, channel 0 takes channel 1's
            // previous frame but channel 1 takes channel 0's current one, so the channel order
            // affects the result.
            line[c][w] = (last[(size_t) feedbackSource[c]] - 1e-16f) * feedbackGain[c] + u;

            float r;
            switch (state[c])
            {
                case steady:
                    r = line[c][behind (w, current[c])];
                    break;
                case silent:
                    r = 0.0f;
                    break;
                case crossfading:
                    // The two weights add up to 1, and the fade starts from 0, so the old position
                    // hands over to the new one gradually.
                    r = (1.0f - fade[c]) * line[c][behind (w, current[c])]
                        + fade[c] * line[c][behind (w, pending[c])];
                    fade[c] += fadeStep;
                    break;
                default: // fading in
                    r = fade[c] * line[c][behind (w, current[c])];
                    fade[c] += fadeStep;
                    break;
            }

            if constexpr ((kernelFlags & lowpassOn) != 0)
                r = lp[c].lowpass (r);

            // Adding 1e-16 here and subtracting it on the way back into the line rounds vanishing
            // values to zero, so a dying tail does not circulate as denormals. Ducking and the
            // tail gain are not in this value, so they leave the feedback untouched.
            last[c] = r + 1e-16f;

            const float wet = g * mixGain[c];
            // The dry share grows as ducking lowers the wet one: a mix of 0.5 with g at 0.4 gives
            // 0.2 wet and 0.8 dry. The tail gain scales only the wet part.
            out[2 * i + (int) c] = (1.0f - wet) * x[c] + wet * tail * r;
        }

        tail = std::max (0.0f, tail - tailStep);

        if (++w == length)
            w = 0;
    }

    writeIndex = w;
    tailGain = tail;
    for (size_t c = 0; c < 2; ++c)
    {
        fadeProgress[c] = fade[c];
        lastOutput[c] = last[c];
        highpass[c] = hp[c];
        lowpass[c] = lp[c];
    }
    envelope = follower;
}

//==============================================================================
float Echo::recentPeak (int frames) const noexcept
{
    return std::max (IdleLines::peakBefore (lines[0].data(), lineLength, writeIndex, frames),
                     IdleLines::peakBefore (lines[1].data(), lineLength, writeIndex, frames));
}

bool Echo::isSettled() const noexcept
{
    // A waiting tempo change counts as unsettled because process applies it and skip does not.
    return lineLength > 0 && ! tempoPending.load (std::memory_order_acquire);
}

void Echo::skip (int frames) noexcept
{
    if (lineLength == 0 || frames <= 0)
        return;

    // The read heads go through the runs process would cut, and fade as its kernel
    // fades them; what they read is silence either way.
    for (int done = 0; done < frames;)
    {
        const int n = startRun (frames - done);

        // The steps are added one by one, as the kernel adds them, so that rounding leaves the
        // same fade position.
        for (size_t c = 0; c < 2; ++c)
            if (readState[c] == crossfading || readState[c] == fadingIn)
                for (int i = 0; i < n; ++i)
                    fadeProgress[c] += crossfadeStep;
        if (isFadingOut())
            tailGain = std::max (0.0f, tailGain - (float) n * crossfadeStep);

        endRun (n);
        done += n;
    }

    float* const both[2] = { lines[0].data(), lines[1].data() };
    IdleLines::skip (both, lineLength, writeIndex, lineContents, frames);

    // The last outputs feed the next samples written, so they are zeroed to keep old signal from
    // re-entering the silent lines.
    for (size_t c = 0; c < 2; ++c)
        lastOutput[c] = 0.0f;

    envelope = 0.0f;
    clearFilterStates();
}
