#include "VoiceRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Renders the reference sound with notes at fixed absolute sample positions (on
    // the 32-sample control grid), in blocks following the pattern.
    std::vector<float> renderPattern (const std::vector<int>& pattern, int total, int filterType = 0)
    {
        VoiceRig rig (44100.0f, 1024);
        rig.referencePatch();
        rig.parameter (0, filterType);

        // A wave change band-limits its tables one step per host block; the comparison
        // starts once they are complete (65536 samples keep the 32-sample grid).
        rig.renderSamples (65536, 64);

        struct Note { int at; int k; int key; bool on; };
        const std::vector<Note> notes { { 0, 0, 60, true }, { 3200, 1, 64, true }, { 12800, 0, 60, false },
                                        { 14400, 2, 67, true }, { 28800, 1, 64, false }, { 32000, 2, 67, false } };

        std::vector<float> out;
        int position = 0;
        size_t next = 0;
        while (position < total)
        {
            const int n = std::min (pattern[next++ % pattern.size()], total - position);
            for (const auto& note : notes)
                if (note.at >= position && note.at < position + n)
                {
                    if (note.on)
                        rig.noteOn (note.k, note.key, 100, note.at - position);
                    else
                        rig.noteOff (note.k, note.at - position);
                }
            rig.render (n, &out, &out);
            position += n;
        }
        return out;
    }
}

TEST (VoiceBlocks, TheSameInputGivesTheSameMixWhateverTheBlockSizes)
{
    for (int filterType : { 9, 0, 4 })
    {
        const auto reference = renderPattern ({ 1024 }, 44100, filterType);
        for (const auto& pattern : std::vector<std::vector<int>> { { 1 }, { 31 }, { 32 }, { 33 }, { 441 }, { 1, 31, 33, 441, 1024, 7, 200 } })
        {
            const auto mix = renderPattern (pattern, 44100, filterType);
            ASSERT_EQ (mix.size(), reference.size());
            size_t first = mix.size();
            for (size_t i = 0; i < mix.size(); ++i)
                if (mix[i] != reference[i]) { first = i; break; }
            EXPECT_EQ (first, mix.size()) << "filter type " << filterType << ", pattern of " << pattern[0];
        }
    }
}
