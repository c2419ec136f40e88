#pragma once

// The fixed tables that the cutoff and resonance bytes of a filter control word
// index. Both rise strictly: the frequencies from 17.125 Hz to 17318 Hz, the damping
// values from 0.0018916 (a ringing resonance) to 3.0 (no resonance at all).
namespace FilterTables
{
    constexpr int size = 256;

    // Cutoff in Hz per frequency byte.
    extern const float cutoffFrequencies[size];

    // Damping of a stage per damping byte (the control word carries 255 - resonance).
    extern const float dampingValues[size];

    // Fills coefficients[k] = 2 sin (pi f[k] / (4 hostRate)), computed in double
    // precision. Each stage runs four times per host sample, hence the 4.
    void computeFrequencyCoefficients (float* coefficients, double hostRate) noexcept;
}
