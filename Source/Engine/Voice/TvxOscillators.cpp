#include "TvxOscillators.h"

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

void Oscillators::renderPlainBlock (int row, int voice, int from, int to) noexcept
{
    if (getCurrentType (row) != wavetableType)
    {
        OscillatorsLanes::renderPlainBlock (row, voice, from, to);
        return;
    }

    // A voice that starts has its bank phase set to zero; its table reader starts
    // at the beginning of the cycle then too, so that what it plays does not depend
    // on the notes the voice played before. The bank phase, which the table reader
    // does not use, then marks the reader as started.
    if (getPhase (row, voice) == 0)
    {
        wavetables.getVoice (row, voice).oscillator.setPhase (0.0f);
        setPhase (row, voice, 1);
    }

    float* out = getOutput (row, voice);
    const int32_t* pitches = getPitch (row, voice);
    const int32_t* positions = getTablePosition (row, voice);

    for (int i = from; i < to; ++i)
        wavetables.renderSubBlock (row, voice, pitches[i], positions[i], out + i * subBlockLength);
}

} // namespace tvx3
