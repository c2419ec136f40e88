#include "TvxOscillators.h"

namespace tvx3
{

Oscillators::Oscillators (TableSet& tableSet)
    : tables (tableSet), wavetables (tableSet.getWavetable (0), tableSet.getWavetable (1))
{
}

void Oscillators::setSampleRate (float hostRate)
{
    OscillatorsLanes::setSampleRate (hostRate);
    wavetables.setSampleRate (hostRate);
}

void Oscillators::renderPlainBlock (int row, int voice, int from, int to) noexcept
{
    if (getCurrentType (row) != wavetableType)
    {
        OscillatorsLanes::renderPlainBlock (row, voice, from, to);
        return;
    }

    float* out = getOutput (row, voice);
    const int32_t* pitches = getPitch (row, voice);
    const int32_t* positions = getTablePosition (row, voice);

    for (int i = from; i < to; ++i)
        wavetables.renderSubBlock (row, voice, pitches[i], positions[i], out + i * subBlockLength);
}

} // namespace tvx3
