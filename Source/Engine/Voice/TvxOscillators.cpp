#include "TvxOscillators.h"

#include <algorithm>

namespace tvx3
{

Oscillators::Oscillators (TableSet& tableSet)
    : wavetables (tableSet.getWavetable (0), tableSet.getWavetable (1))
{
}

void Oscillators::setSampleRate (float hostRate)
{
    OscillatorsLanes::setSampleRate (hostRate);
    wavetables.setSampleRate (hostRate);
}

void Oscillators::restart() noexcept
{
    OscillatorsLanes::restart();
    wavetables.restart();
}

void Oscillators::startReader (int row, int voice) noexcept
{
    // A voice that starts has its bank phase set to zero; its table reader starts
    // at the beginning of the cycle then too, so that what it plays does not depend
    // on the notes the voice played before. The bank phase, which the table reader
    // does not use, then marks the reader as started.
    if (getPhase (row, voice) == 0)
    {
        wavetables.getVoice (row, voice).oscillator.setPhase (0.0f);
        setPhase (row, voice, 1);
    }
}

void Oscillators::renderPlainBlock (int row, int voice, int from, int to) noexcept
{
    if (getCurrentType (row) != wavetableType)
    {
        OscillatorsLanes::renderPlainBlock (row, voice, from, to);
        return;
    }

    startReader (row, voice);

    float* out = getOutput (row, voice);
    const int32_t* pitches = getPitch (row, voice);
    const int32_t* positions = getTablePosition (row, voice);

    for (int i = from; i < to; ++i)
        wavetables.renderSubBlock (row, voice, pitches[i], positions[i], out + i * subBlockLength);
}

void Oscillators::renderPlainVoices (int row, const int* voices, int count, int from, int to) noexcept
{
    if (getCurrentType (row) != wavetableType)
    {
        OscillatorsLanes::renderPlainVoices (row, voices, count, from, to);
        return;
    }

    // As many voices as the readers take side by side at a time, sub-block by
    // sub-block instead of voice by voice: every voice's reader takes its frame and
    // frequency for the sub-block, then all are read together. A group's cycles stay
    // in the nearest cache through its sub-blocks. A voice's own work keeps its
    // order, and the frames the readers share come out the same in either order (the
    // cache only saves renders). A group too small to gain goes voice by voice.
    for (int first = 0; first < count; first += WavetableOscillator::maximumSideBySide)
    {
        const int* group = voices + first;
        const int size = std::min (WavetableOscillator::maximumSideBySide, count - first);

        if (! WavetableOscillator::readsSideBySide (size))
        {
            for (int v = 0; v < size; ++v)
                renderPlainBlock (row, group[v], from, to);
            continue;
        }

        for (int v = 0; v < size; ++v)
            startReader (row, group[v]);

        std::array<float*, WavetableOscillator::maximumSideBySide> outs;
        for (int i = from; i < to; ++i)
        {
            for (int v = 0; v < size; ++v)
            {
                const int voice = group[v];
                wavetables.prepareSubBlock (row, voice, getPitch (row, voice)[i], getTablePosition (row, voice)[i]);
                outs[(size_t) v] = getOutput (row, voice) + i * subBlockLength;
            }

            wavetables.readSubBlocks (row, group, size, outs.data());
        }
    }
}

} // namespace tvx3
