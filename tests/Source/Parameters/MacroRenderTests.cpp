#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Brightness
{
    double energy = 0.0;
    double slopeEnergy = 0.0;
    bool finite = true;

    // Energy of the first difference over energy: rises with the share of high
    // partials, so a brighter filter setting gives a larger value.
    double ratio() const { return energy > 0.0 ? slopeEnergy / energy : 0.0; }
};

// Plays one held note for half a second with macro 1 at `macroValue`, mapped onto
// the filter cutoff, and measures the second half of the sound.
Brightness renderWithMacro (float macroValue)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    Tarnovex3AudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    // From the initial patch, which sounds; then the cutoff well down.
    auto& tree = processor.getTreeState();
    processor.getPatchManager().loadPatchTree (tree.getInitPatch());
    tree.getParameter ("FilterFreq")->setValueNotifyingHost (0.2f);
    auto& macro = *tree.getMacro (0);
    macro.addMapping ("FilterFreq");
    macro.setMappingAmount ("FilterFreq", 0.7f);
    macro.setValueNotifyingHost (macroValue);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Brightness result;
    float previous = 0.0f;
    const int blocks = (int) (rate * 0.5) / blockSize;

    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);

        buffer.clear();
        processor.processBlock (buffer, midi);

        if (b < blocks / 2)
            continue;

        for (int i = 0; i < blockSize; ++i)
        {
            const float x = buffer.getSample (0, i);
            result.finite = result.finite && std::isfinite (x);
            result.energy += (double) x * x;
            result.slopeEnergy += (double) (x - previous) * (x - previous);
            previous = x;
        }
    }

    return result;
}
}

// Moving a macro mapped onto the filter cutoff must open the filter audibly.
TEST (MacroRender, MacroOnTheCutoffBrightensTheSound)
{
    const auto closed = renderWithMacro (0.0f);
    const auto open = renderWithMacro (1.0f);

    ASSERT_TRUE (closed.finite && open.finite);
    ASSERT_GT (closed.energy, 1.0e-3) << "the note must sound";
    ASSERT_GT (open.energy, 1.0e-3);
    EXPECT_GT (open.ratio(), closed.ratio() * 2.0) << "closed " << closed.ratio() << ", open " << open.ratio();
}
