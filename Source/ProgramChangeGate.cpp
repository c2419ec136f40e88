#include "ProgramChangeGate.h"

namespace
{
    // Room for a full store of three-byte events (each with its position and size)
    // and a block's own events beside them.
    constexpr size_t bytesPerEvent = 16;
}

void ProgramChangeGate::prepare (double sampleRate, int blockSize)
{
    numHeld = 0;
    holding = false;
    waitedSamples = 0;
    maxWaitSamples = juce::jmax (1, (int) std::lround (maxWaitSeconds * sampleRate));
    scratch.ensureSize ((size_t) (capacity + juce::jmax (1, blockSize)) * bytesPerEvent);
}

int ProgramChangeGate::split (juce::MidiBuffer& midi, int index, juce::MidiBuffer& later) noexcept
{
    later.clear();
    scratch.clear();

    int position = 0, i = 0;
    for (const auto event : midi)
        if (i++ == index)
            position = event.samplePosition;

    // What shares the change's sample comes after it too, whichever order the host
    // put them in: a note struck with a program change plays the new patch.
    i = 0;
    for (const auto event : midi)
    {
        if (i == index || (i < index && event.samplePosition < position))
            scratch.addEvent (event.data, event.numBytes, event.samplePosition);
        else
            later.addEvent (event.data, event.numBytes, event.samplePosition - position);
        ++i;
    }

    // The buffer only shrinks, so it keeps room for what it held.
    midi.clear();
    midi.addEvents (scratch, 0, -1, 0);
    scratch.clear();
    return position;
}

bool ProgramChangeGate::hold (juce::MidiBuffer& midi) noexcept
{
    if (numHeld + midi.getNumEvents() > capacity)
        return false;

    if (! holding)
    {
        holding = true;
        waitedSamples = 0;
    }

    for (const auto event : midi)
    {
        // System exclusive messages play no part in this instrument; program changes
        // were taken when they arrived.
        if (event.numBytes < 1 || event.numBytes > 3 || (event.data[0] & 0xf0) == 0xc0)
            continue;

        auto& held = store[(size_t) numHeld++];
        held.size = event.numBytes;
        std::copy (event.data, event.data + event.numBytes, held.bytes.begin());
    }

    midi.clear();
    return true;
}

bool ProgramChangeGate::waitHasRunOut (int numSamples) noexcept
{
    waitedSamples += numSamples;
    return waitedSamples >= maxWaitSamples;
}

void ProgramChangeGate::release (const juce::MidiBuffer& midi, juce::MidiBuffer& out) noexcept
{
    out.clear();
    for (int i = 0; i < numHeld; ++i)
        out.addEvent (store[(size_t) i].bytes.data(), store[(size_t) i].size, 0);
    out.addEvents (midi, 0, -1, 0);

    numHeld = 0;
    holding = false;
    waitedSamples = 0;
}
