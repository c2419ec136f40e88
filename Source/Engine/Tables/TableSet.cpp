/*
 * Puts the four tables behind one index order, hands each its position parameter id, and passes a
 * new sample rate on to the two wavetables alone.
 */
#include "TableSet.h"

TableSet::TableSet()
    : tables { { &wavetables[0], &wavetables[1], &lfoTables[0], &lfoTables[1] } }
{
    static const char* const ids[numTables] = { "Osc1WavetablePosition", "Osc2WavetablePosition",
                                                "LFO1TablePosition", "LFO2TablePosition" };

    for (int i = 0; i < numTables; ++i)
        tables[(size_t) i]->setPositionParameterId (ids[i]);
}

void TableSet::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
    for (auto& w : wavetables)
        w.setSampleRate (rate);
}
