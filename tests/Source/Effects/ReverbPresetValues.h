#pragma once

// The values of the reverb's five built-in presets, in the order their files list
// them: predelay, size, decay, modulation frequency and depth, damping, mix. The
// effects' tests play them; the presets' own tests check the presets against them.
namespace reverb_test
{
    inline constexpr const char* presetIds[] = { "ReverbPredelay", "ReverbSize", "ReverbDecay", "ReverbModFreq",
                                                 "ReverbModDepth", "ReverbDamping", "ReverbMix" };

    inline constexpr double presetValues[5][7] = {
        { 0.07999999821186066, 0.0, 0.429999977350235, 1.919999957084656, 0.3499999940395355, 0.2799999713897705, 0.5 },
        { 0.0, 0.199999988079071, 0.3599999845027924, 0.7099999785423279, 0.2800000011920929, -0.2800000309944153, 0.5 },
        { 0.07999999821186066, 0.6100000143051147, 0.449999988079071, 1.409999966621399, 0.25, -0.4800000190734863, 0.4899999797344208 },
        { 0.09999999403953552, 0.699999988079071, 0.5899999737739563, 1.079999923706055, 0.2800000011920929, 0.2099999189376831, 0.4799999892711639 },
        { 0.01999999955296516, 0.3499999940395355, 0.9799999594688416, 2.43999981880188, 0.1499999910593033, -0.2100000381469727, 0.5099999904632568 },
    };
}
