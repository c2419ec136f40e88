/*
 * Exercises the WAV import with files that must be accepted and files that must be refused with a
 * message. writeWav builds its files byte by byte in a scratch folder, so a header can claim more
 * frames than follow it, and fixtureSample makes the expected value of a position computable.
 * Fixture holds a table with known contents, a listener that counts replacements, and snapshots
 * taken before the import. The first two tests run importFile on a Fixture and compare keys, state
 * and notices; the last calls readCycles on a plain array, without a table.
 */
#include "TableStorage/WavImport.h"

#include "Scratch.h"
#include "TableStorage/TableState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
    // Channel c, sample i of the fixtures: exact in 32-bit float, and different at
    // every position of the first 2304 samples, so a misplaced block shows.
    float fixtureSample (int channel, int i)
    {
        // 37 shares no factor with 4096, so the remainder repeats only after 4096 samples. Values
        // lie in [-0.5, 0.5) in steps of 1/4096; sample 0 is 11/4096 - 0.5.
        const float v = (float) ((i * 37 + 11) % 4096) / 4096.0f - 0.5f;
        // The two channels would be equal only at v = -0.1, which is no multiple of 1/4096. So
        // reading the wrong channel, or averaging both, gives a wrong value at each position.
        return channel == 0 ? v : -0.25f * v - 0.125f;
    }

    // JUCE streams write integers low byte first, as RIFF wants. The cast to int keeps the bit
    // pattern, so sizes above 2^31 come out right too.
    void put32 (juce::MemoryOutputStream& out, uint32_t v) { out.writeInt ((int) v); }
    void put16 (juce::MemoryOutputStream& out, uint16_t v) { out.writeShort ((short) v); }

    // How a fixture file is laid out: 32-bit float or 16/24-bit integer samples, and
    // an optional chunk of `extraChunkBytes` (odd sizes are padded) before the data,
    // as editors write their notes there.
    struct Layout
    {
        int bits = 32;
        int extraChunkBytes = -1; // none
    };

    // A WAV file with `frames` frames. `declaredFrames` is what the header says the
    // data holds (the true count when negative).
    juce::File writeWav (const juce::String& name, int channels, int frames, juce::int64 declaredFrames = -1,
                         std::function<float (int, int)> sample = fixtureSample, Layout layout = {})
    {
        // Made on the first call and shared by later ones, so a reused name such as "case.wav"
        // replaces the earlier file.
        static const auto folder = tvxtest::makeScratchFolder ("wav");
        const auto file = folder.getChildFile (name);

        const uint32_t bytesPerSample = (uint32_t) layout.bits / 8;
        const uint32_t bytesPerFrame = (uint32_t) channels * bytesPerSample;
        const auto declared = declaredFrames < 0 ? (juce::int64) frames : declaredFrames;
        // Multiplied in 64 bits and capped before narrowing, or a huge claim would wrap to a small
        // one: 2^30 float frames are 2^32 bytes, which would become 0 in 32 bits.
        const auto dataBytes = (uint32_t) std::min<juce::int64> (declared * (juce::int64) bytesPerFrame, (juce::int64) 0xFFFFFF00);
        // Eight bytes of chunk header plus the contents rounded up to even: 31 gives 8 + 32 = 40,
        // and 40 gives 48.
        const uint32_t extra = layout.extraChunkBytes < 0 ? 0 : 8 + (uint32_t) ((layout.extraChunkBytes + 1) & ~1);

        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and
        // 8 for the data header make 36.
        put32 (out, 36 + extra + dataBytes);
        out.write ("WAVEfmt ", 8);
        put32 (out, 16);
        put16 (out, layout.bits == 32 ? 3 : 1); // IEEE float or integer
        put16 (out, (uint16_t) channels);
        put32 (out, 44100);
        put32 (out, 44100 * bytesPerFrame);
        put16 (out, (uint16_t) bytesPerFrame);
        put16 (out, (uint16_t) layout.bits);
        if (layout.extraChunkBytes >= 0)
        {
            out.write ("LIST", 4);
            // The field holds the unpadded size, while the padding byte still follows: 301 is
            // declared and 302 bytes are written. A reader must skip the padding to find the data
            // chunk.
            put32 (out, (uint32_t) layout.extraChunkBytes);
            out.writeRepeatedByte ('x', (size_t) ((layout.extraChunkBytes + 1) & ~1));
        }
        out.write ("data", 4);
        put32 (out, dataBytes);

        // Writes the true frame count, whatever the header declared; this is how a file comes to
        // hold less than it claims.
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const float v = sample (c, i);
                if (layout.bits == 32)
                    out.writeFloat (v);
                else
                {
                    // Full scale is 2^(bits - 1), so -0.5 becomes -16384 at 16 bits. Nothing
                    // clamps here: a sample function used with integer layouts must stay below
                    // 1.0.
                    const auto scaled = (int) std::lround (v * (float) (1 << (layout.bits - 1)));
                    for (uint32_t b = 0; b < bytesPerSample; ++b)
                        out.writeByte ((char) ((scaled >> (8 * b)) & 0xff));
                }
            }

        // An EXPECT, because a failing ASSERT returns without a value, which a function returning
        // a file cannot do.
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    struct CountingListener : Wavetable::Listener
    {
        int replaced = 0;
        void tableReplaced() override { ++replaced; }
    };

    // A table with a state of its own, a name and three keys, listened to.
    struct Fixture
    {
        Fixture()
        {
            juce::ValueTree state = TableState::getState (table);
            state.setProperty ("name", "Before", nullptr);
            state.setProperty ("notes", "kept", nullptr);
            EXPECT_TRUE (TableState::setState (table, state));
            table.addKeySource (128);
            table.setInterpolationType (TableBase::sampleWise);
            // Registered only after the setup, so that the setup's own changes are not counted and
            // the tests can expect exactly 0 or 1.
            table.addListener (&listener);
            // A ValueTree refers to shared data; without the copy, a later change to the table's
            // own tree would show in the snapshot as well.
            ownBefore = TableState::getOwnState (table).createCopy();
            stateBefore = TableState::getState (table);
        }

        // The listener is declared after the table and so destroyed before it; it must be
        // unregistered while both still exist.
        ~Fixture() { table.removeListener (&listener); }

        Wavetable table;
        CountingListener listener;
        juce::ValueTree ownBefore, stateBefore;
    };
}

TEST (WavImport, LengthDecidesAndNineKeysHoldConsecutiveBlocksOfTheFirstChannel)
{
    struct Case { int frames; int channels; bool imports; };
    const Case cases[] = {
        { 1000, 1, false }, { 2000, 1, false }, { 2303, 1, false },
        { 2304, 1, true },  { 5000, 1, true },  { 2304, 2, true }, { 5000, 2, true },
    };

    // Keys stand 32 frames apart, but the ninth would fall on 256, beyond the last frame, and so
    // sits at 255.
    const int expectedPositions[] = { 0, 32, 64, 96, 128, 160, 192, 224, 255 };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.frames) + " frames, " + juce::String (c.channels) + " channels";
        Fixture f;
        const auto file = writeWav ("case.wav", c.channels, c.frames);
        const auto result = WavImport::importFile (f.table, file);

        ASSERT_EQ (result.imported, c.imports) << what;

        if (! c.imports)
        {
            EXPECT_EQ (result.error, "A wavetable needs a WAV file of at least 2304 samples.") << what;
            EXPECT_TRUE (TableState::getState (f.table).isEquivalentTo (f.stateBefore)) << what;
            EXPECT_EQ (f.listener.replaced, 0) << what;
            continue;
        }

        EXPECT_TRUE (result.error.isEmpty());
        // Must stop the test on failure, since the loop below dereferences keys 0 to 8.
        ASSERT_EQ (f.table.getNumKeySources(), 9) << what;

        for (int k = 0; k < 9; ++k)
        {
            const auto* key = f.table.getWaveKey (k);
            EXPECT_EQ (key->getPosition(), expectedPositions[k]) << what;

            // Counted rather than checked one by one, so a misplaced block gives one failure per
            // key. The file holds floats, so the comparison can be exact.
            int wrong = 0;
            for (int j = 0; j < 256; ++j)
                wrong += key->getSamples()[j] != fixtureSample (0, 256 * k + j) ? 1 : 0;
            // A key's buffer has room for 512 values; the cycle fills the first 256 and the rest
            // must be zero.
            for (int j = 256; j < 512; ++j)
                wrong += key->getSamples()[j] != 0.0f ? 1 : 0;
            EXPECT_EQ (wrong, 0) << what << ", key " << k;
        }

        // The frames at the keys are the cycles (sample-wise morph kept).
        EXPECT_EQ (f.table.getInterpolationType(), TableBase::sampleWise);
        EXPECT_NEAR (f.table.getFrame (224).getSamples()[5], fixtureSample (0, 256 * 7 + 5), 1.0e-6f);
        EXPECT_NEAR (f.table.getFrame (255).getSamples()[5], fixtureSample (0, 2048 + 5), 1.0e-6f);

        // One notice; the name stays and a revert still reaches the table replaced.
        EXPECT_EQ (f.listener.replaced, 1) << what;
        EXPECT_EQ (TableState::getState (f.table)["name"].toString(), "Before");
        EXPECT_EQ (TableState::getState (f.table)["notes"].toString(), "kept");
        EXPECT_TRUE (TableState::getOwnState (f.table).isEquivalentTo (f.ownBefore)) << what;
    }
}

TEST (WavImport, DamagedFilesAreRefusedWithAMessageAndNonFiniteSamplesReadAsZero)
{
    const auto folder = tvxtest::makeScratchFolder ("wav-bad");
    // Begins with the right four letters, so looking at "RIFF" alone would not be enough to refuse
    // it.
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("RIFF but not really"));

    struct Case { const char* what; juce::File file; const char* messagePart; };
    const Case cases[] = {
        { "missing",            folder.getChildFile ("none.wav"),  "could not be found" },
        { "folder",             folder,                            "could not be found" },
        { "not a WAV file",     folder.getChildFile ("text.wav"),  "not a WAV file" },
        // The header promises 5000 frames, the file holds 1000.
        { "truncated data",     writeWav ("short-data.wav", 1, 1000, 5000), "at least 2304 samples" },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        const auto result = WavImport::importFile (f.table, c.file);
        EXPECT_FALSE (result.imported) << c.what;
        EXPECT_TRUE (result.error.contains (c.messagePart)) << c.what << ": " << result.error;
        EXPECT_TRUE (TableState::getState (f.table).isEquivalentTo (f.stateBefore)) << c.what;
        EXPECT_EQ (f.listener.replaced, 0) << c.what;
    }

    // A length far beyond the file (a damaged header) costs nothing: only the
    // first cycles are read.
    {
        Fixture f;
        const auto result = WavImport::importFile (f.table, writeWav ("huge-header.wav", 1, 3000, (juce::int64) 1 << 30));
        EXPECT_TRUE (result.imported) << result.error;
        // Key 8, sample 255 is file sample 8 * 256 + 255 = 2303, the last one an import needs.
        EXPECT_EQ (f.table.getWaveKey (8)->getSamples()[255], fixtureSample (0, 2303));
    }

    // NaN and infinities become silence, finite samples stay.
    {
        Fixture f;
        const auto poisoned = writeWav ("nan.wav", 1, 2304, -1, [] (int, int i)
        {
            if (i % 3 == 0) return std::numeric_limits<float>::quiet_NaN();
            if (i % 3 == 1) return std::numeric_limits<float>::infinity();
            return 0.5f;
        });

        ASSERT_TRUE (WavImport::importFile (f.table, poisoned).imported);
        for (int k = 0; k < 9; ++k)
            for (int j = 0; j < 256; ++j)
            {
                const int i = 256 * k + j;
                // For example, key 1 starts at sample 256; 256 % 3 is 1, an infinity that must
                // read as 0, and the next sample is a finite 0.5.
                ASSERT_EQ (f.table.getWaveKey (k)->getSamples()[j], i % 3 == 2 ? 0.5f : 0.0f) << i;
            }

        // Also covers the frames between the keys, where a non-finite key value could spread
        // through the morph.
        for (int frame = 0; frame < 256; ++frame)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (f.table.getFrame (frame).getSamples()[i]));
    }
}

// Only the samples the data chunk really holds count, whatever the header claims and
// however long the header is: a file a few samples short must not end its last cycle
// in zeros.
TEST (WavImport, OnlySamplesTheDataChunkHoldsCount)
{
    constexpr juce::int64 claimsFourGigabytes = (juce::int64) 1 << 32;
    struct Case { int bits; int frames; juce::int64 declared; int extraChunk; bool imports; };
    // The short files would pass if frames were estimated from the file's length: 2295 frames at
    // 16 bits make 4590 bytes, and with the 44 header bytes 4634, enough for 2317 frames. An extra
    // chunk widens that error.
    const Case cases[] = {
        { 16, 2304, -1, -1, true },  { 24, 2304, -1, -1, true },
        { 16, 2304, claimsFourGigabytes, -1, true }, { 24, 2304, claimsFourGigabytes, 31, true },
        { 16, 2303, -1, -1, false }, { 24, 2303, -1, -1, false },
        { 16, 2303, claimsFourGigabytes, -1, false }, { 24, 2303, claimsFourGigabytes, -1, false },
        { 16, 2295, claimsFourGigabytes, -1, false }, { 24, 2295, claimsFourGigabytes, -1, false },
        { 24, 2295, claimsFourGigabytes, 40, false }, { 16, 2300, claimsFourGigabytes, 301, false },
        { 24, 2303, claimsFourGigabytes, 1000, false },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.bits) + " bit, " + juce::String (c.frames) + " frames, header claims "
                          + juce::String (c.declared < 0 ? c.frames : c.declared) + ", extra chunk " + juce::String (c.extraChunk);
        const auto file = writeWav ("held.wav", 1, c.frames, c.declared, fixtureSample, { c.bits, c.extraChunk });
        std::array<float, WavImport::samplesNeeded> samples {};
        // A value outside the fixture's range, so a refused read that wrote into the last element
        // would show.
        samples.fill (7.0f);
        const auto result = WavImport::readCycles (file, samples);

        ASSERT_EQ (result.imported, c.imports) << what << ": " << result.error;
        if (! c.imports)
        {
            EXPECT_EQ (result.error, "A wavetable needs a WAV file of at least 2304 samples.") << what;
            EXPECT_EQ (samples.back(), 7.0f) << what << ": untouched";
            continue;
        }
        // One integer step at this depth, 1/32768 for 16 bits, is the most that rounding to
        // integers may cost.
        const float step = 1.0f / (float) (1 << (c.bits - 1));
        for (int i : { 0, 1000, 2303 })
            EXPECT_NEAR (samples[(size_t) i], fixtureSample (0, i), step) << what << ", sample " << i;
    }
}
