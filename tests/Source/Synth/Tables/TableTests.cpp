/*
 * Exercises the key sources, the wavetables and LFO tables built from them, their saved state and
 * the harmonic waveform, using GoogleTest. Samples written into a key are analysed into a
 * spectrum, a rebuild morphs the keys into 256 frames and publishes them, and renderFrame hands a
 * reader one cycle of a frame. TableState turns keys and tables into value trees and back, and
 * must leave the target as it was when it refuses a tree. Tests build their own tables, so they
 * can run in any order, and several run a writer beside another thread to check publication.
 */
#include "Engine/Tables/HarmonicWaveform.h"
#include "TableStorage/TableState.h"
#include "Engine/Tables/TableSet.h"
#include "PluginProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <limits>
#include <cmath>
#include <complex>
#include <thread>

namespace
{
    // The spectrum holds real and imaginary parts side by side, so bin n sits at 2n and 2n + 1. A
    // cycle of 256 samples has bins 0 to 128, which is the range n must stay in.
    float binMagnitude (const WaveSource& s, int n)
    {
        return std::hypot (s.getSpectrum()[2 * n], s.getSpectrum()[2 * n + 1]);
    }

    WaveSource* keyAt (Wavetable& t, int index) { return t.getWaveKey (index); }

    // Writes straight into the key's samples and then renews its spectrum, since the spectral
    // morph works from bins. The frames of the owning table are a separate step: callers follow up
    // with rebuild().
    void fillKey (WaveSource& key, float (*f) (int))
    {
        for (int i = 0; i < 256; ++i)
            key.getSamples()[i] = f (i);
        key.updateSpectrumFromSamples();
    }

    // Gives the saved form of a wave key whose whole cycle is one constant, so a test can predict
    // any frame morphed from it with simple arithmetic. The quiet setter only has to reach this
    // temporary source, which belongs to no table.
    juce::ValueTree waveKeyTree (int position, float value)
    {
        WaveSource s;
        for (int i = 0; i < 256; ++i)
            s.getSamples()[i] = value;
        s.setPositionQuietly (position);
        return TableState::getKeyState (s);
    }
}

//==============================================================================
TEST (WaveSource, StateRoundTripsPositionAndEverySampleExactly)
{
    WaveSource s;
    // The fixed seed gives the same samples on every run, so a failure can be repeated.
    juce::Random r (7);
    for (int i = 0; i < 512; ++i)
        s.getSamples()[i] = r.nextFloat() * 2.0f - 1.0f;
    // Negative zero and a value below the smallest normal float are easily lost in a conversion.
    // Since -0.0f == 0.0f, the check further down compares bytes with memcmp rather than values.
    s.getSamples()[3] = -0.0f;
    s.getSamples()[4] = 1.0e-38f;
    s.setPositionQuietly (77);

    const auto tree = TableState::getKeyState (s);
    EXPECT_EQ (tree.getType().toString(), "WaveSource");
    // 512 floats are 2048 bytes; Base64 turns each started group of 3 bytes into 4 characters, so
    // 683 groups give 2732.
    EXPECT_EQ (tree.getProperty ("data").toString().length(), 2732);

    WaveSource back;
    ASSERT_TRUE (TableState::setWaveKeyState (back, tree));
    EXPECT_EQ (back.getPosition(), 77);
    EXPECT_EQ (std::memcmp (back.getSamples(), s.getSamples(), 2048), 0);
    EXPECT_EQ (TableState::getKeyState (back).getProperty ("data").toString(), tree.getProperty ("data").toString());
}

TEST (WaveSource, DataIsStandardLittleEndianBase64)
{
    WaveSource s;
    s.getSamples()[0] = 1.0f; // 0x3F800000 -> bytes 00 00 80 3F
    const auto data = TableState::getKeyState (s).getProperty ("data").toString();
    // The bytes 00 00 80 encode as AACA and 3F followed by the next sample's zero byte begins Pw.
    // Big-endian storage would put 3F first and change the very first character.
    EXPECT_TRUE (data.startsWith ("AACAPw"));
    // 2048 is 682 groups of three with two bytes left over, and a two-byte group ends in a single
    // pad.
    EXPECT_TRUE (data.endsWith ("A=")); // 2048 bytes: one pad character
}

TEST (WaveSource, CorruptStatesAreRefusedAndLeaveTheSourceAlone)
{
    WaveSource s;
    s.getSamples()[0] = 0.25f;
    s.setPositionQuietly (9);

    // The lengths lie on both sides of the full 2048 bytes: 3 bytes cannot hold a cycle and 3000
    // are more than a source has room for.
    const std::vector<juce::String> bad {
        "not base64 at all!",
        juce::Base64::toBase64 ("abc", 3),                      // far too short
        juce::Base64::toBase64 (juce::String::repeatedString ("x", 3000).toRawUTF8(), 3000), // too long
        "",
    };

    for (const auto& data : bad)
    {
        juce::ValueTree t ("WaveSource");
        // The position here is a valid one and differs from the source's 9, so a loader that
        // stored it before checking the data would be caught by the position check below.
        t.setProperty ("position", 3, nullptr).setProperty ("data", data, nullptr);
        EXPECT_FALSE (TableState::setWaveKeyState (s, t)) << data;
        EXPECT_EQ (s.getPosition(), 9);
        EXPECT_EQ (s.getSamples()[0], 0.25f);
    }
}

TEST (WaveSource, ShortButCompleteCycleLoadsWithZerosAndNonFiniteSamplesBecomeZero)
{
    // 256 floats are 1024 bytes, half of what a source saves, yet one complete cycle; that is
    // enough for the state to be accepted.
    std::array<float, 256> cycle;
    cycle.fill (0.5f);
    cycle[10] = std::numeric_limits<float>::quiet_NaN();
    cycle[11] = std::numeric_limits<float>::infinity();

    juce::ValueTree t ("WaveSource"); // no "position": reads 0
    t.setProperty ("data", juce::Base64::toBase64 (cycle.data(), 1024), nullptr);

    WaveSource s;
    // Starts from a position other than 0, so the later 0 shows that a missing property overwrites
    // the old value instead of keeping it.
    s.setPositionQuietly (5);
    ASSERT_TRUE (TableState::setWaveKeyState (s, t));
    EXPECT_EQ (s.getPosition(), 0);
    EXPECT_EQ (s.getSamples()[0], 0.5f);
    EXPECT_EQ (s.getSamples()[10], 0.0f);
    EXPECT_EQ (s.getSamples()[11], 0.0f);
    // Index 300 lies past the 256 samples supplied, in the half of the buffer that has to be
    // zeroed.
    EXPECT_EQ (s.getSamples()[300], 0.0f);
}

//==============================================================================
TEST (LineSource, DefaultTriangleAndRampSamples)
{
    LineSource tri;
    // The sample right after a point repeats that point's value: index 65 is 0 like index 64,
    // where a straight line would already give 1/128. From there the line holds, as at index 255:
    // 1 - 63/128 = 0.5078125.
    const struct { int k; float v; } triangle[] = { { 0, 0.5f }, { 64, 0.0f }, { 65, 0.0f }, { 128, 0.5f },
                                                     { 192, 1.0f }, { 255, 0.5078125f } };
    for (auto c : triangle)
        EXPECT_FLOAT_EQ (tri.getSamples()[c.k], c.v) << c.k;

    LineSource ramp;
    ramp.setRampShape();
    EXPECT_EQ (ramp.getSamples()[0], 0.0f);
    // Same rule as in the triangle: the first step after the point at x = 0 stays at 0 instead of
    // 1/256, and the line is met from index 2 on.
    EXPECT_EQ (ramp.getSamples()[1], 0.0f);
    for (int k = 2; k < 256; ++k)
        EXPECT_FLOAT_EQ (ramp.getSamples()[k], (float) k / 256.0f) << k;
}

TEST (LineSource, PowerBendsTheSegmentThatStartsAtAPoint)
{
    // Sample 192 is x = 0.75, halfway from the point at 0.5 to the one at 1, so t = 0.5. With
    // power p the curve is (exp(p * t) - 1) / (exp(p) - 1), which for p = 4 is 6.389 / 53.598,
    // about 0.119. The samples run opposite to y: y falls from 1 to 0 here while the sample rises
    // from 0 to 1.
    const struct { float power0, power1, expected192; } cases[] = {
        { 0.0f, 4.0f, (float) ((std::exp (2.0) - 1.0) / (std::exp (4.0) - 1.0)) },
        { 9.0f, 4.0f, (float) ((std::exp (2.0) - 1.0) / (std::exp (4.0) - 1.0)) }, // point 0's power changes nothing
        { 0.0f, 0.005f, 0.5f },                                                      // below 0.01: straight
        { 0.0f, 1.0e6f, 0.0f },                                                       // bounded, still finite
        { 0.0f, -1.0e6f, 1.0f },
    };

    for (auto c : cases)
    {
        LineSource s;
        // For a line source getKeyState gives access to the live points, not a copy, so removing
        // the children empties the source before its new points go in.
        TableState::getKeyState (s).removeAllChildren (nullptr);
        s.addPoint (0.0f, 1.0f, c.power0);
        s.addPoint (0.5f, 1.0f, c.power1);
        s.addPoint (1.0f, 0.0f, 0.0f);

        EXPECT_NEAR (s.getSamples()[192], c.expected192, 1.0e-4f) << c.power1;
        // Checks the whole cycle, because an exponential of a huge power could overflow to
        // infinity or NaN at samples other than the one compared above.
        for (int k = 0; k < 256; ++k)
            ASSERT_TRUE (std::isfinite (s.getSamples()[k]));
    }
}

TEST (LineSource, PointsAreKeptInXOrderAndFewerThanTwoKeepTheLastRender)
{
    LineSource s;
    TableState::getKeyState (s).removeAllChildren (nullptr);
    // Added from right to left on purpose of the check below: the point with x = 0 must still end
    // up as child 0.
    s.addPoint (1.0f, 0.0f, 0.0f);
    s.addPoint (0.0f, 1.0f, 0.0f);
    EXPECT_EQ ((double) TableState::getKeyState (s).getChild (0).getProperty ("x"), 0.0);
    const float before = s.getSamples()[100];

    // One point is left, which makes no segment to draw, so the samples have to stay at the last
    // drawn shape rather than be cleared.
    TableState::getKeyState (s).removeChild (0, nullptr);
    EXPECT_EQ (s.getSamples()[100], before);
}

//==============================================================================
TEST (Wavetable, FreshTableIsSineToRampThroughSpectralMorph)
{
    Wavetable t;
    EXPECT_EQ (t.getNumKeySources(), 2);
    EXPECT_EQ (t.getInterpolationType(), 1);

    // Steps of 17 from 0 reach index 255 exactly, so both ends of the cycle are covered with 16
    // checks.
    for (int i = 0; i < 256; i += 17)
    {
        // 0.024543693 is 2 pi / 256, one sine cycle over the frame. The end frames carry the keys'
        // own shapes, within the rounding of a trip through the spectrum.
        EXPECT_NEAR (t.getFrame (0).getSamples()[i], std::sin (i * 0.024543693f), 1.0e-4f);
        EXPECT_NEAR (t.getFrame (255).getSamples()[i], keyAt (t, 1)->getSamples()[i], 1.0e-4f);
    }

    // Frame 128's magnitudes lie between the keys' in the square-root domain.
    const auto& a = *keyAt (t, 0);
    const auto& b = *keyAt (t, 1);
    const float w = 128.0f / 255.0f;
    for (int n = 1; n < 20; ++n)
    {
        // Square roots of the magnitudes are mixed and the result is squared. For magnitudes 4 and
        // 0 at w = 0.5 that gives (0.5 * 2)^2 = 1, where a plain mix would give 2. The tolerance
        // grows with the expected value because strong bins carry larger rounding errors.
        const float expected = std::pow ((1 - w) * std::sqrt (binMagnitude (a, n)) + w * std::sqrt (binMagnitude (b, n)), 2.0f);
        EXPECT_NEAR (binMagnitude (t.getFrame (128), n), expected, 1.0e-2f + expected * 1.0e-3f) << n;
    }
}

TEST (Wavetable, SampleWiseMorphAndKeysReproducedAtTheirPositions)
{
    Wavetable t;
    t.setInterpolationType (0);
    // The key lands between the end keys at 0 and 255, so the list becomes 0, 128, 255 and index 0
    // is still the first key.
    auto* middle = static_cast<WaveSource*> (t.addKeySource (128));
    fillKey (*middle, [] (int i) { return i < 128 ? 0.75f : -0.75f; });
    fillKey (*keyAt (t, 0), [] (int) { return 0.25f; });
    // The shapes were written through sample pointers after the key had been added, so the frames
    // need a rebuild before they are compared.
    t.rebuild();

    ASSERT_EQ (t.getNumKeySources(), 3);
    for (int i = 0; i < 256; i += 31)
    {
        EXPECT_FLOAT_EQ (t.getFrame (128).getSamples()[i], middle->getSamples()[i]);
        // Frame 64 is halfway between the keys at 0 and 128. In the first half of the cycle it is
        // 0.5 * (0.25 + 0.75) = 0.5, in the second 0.5 * (0.25 - 0.75) = -0.25.
        EXPECT_FLOAT_EQ (t.getFrame (64).getSamples()[i], 0.5f * (0.25f + middle->getSamples()[i]));
    }
}

// With a key on every frame there is nothing to morph, so even under the spectral type each frame
// must equal its key exactly. The levels k / 256 have exact float values, which is why plain
// equality works.
TEST (Wavetable, TwoHundredFiftySixKeysAreTheFramesWhateverTheInterpolation)
{
    juce::ValueTree tree ("Table");
    tree.setProperty ("interpolation-type", 1, nullptr);
    for (int k = 0; k < 256; ++k)
        tree.appendChild (waveKeyTree (k, (float) k / 256.0f), nullptr);

    Wavetable t;
    ASSERT_TRUE (TableState::setState (t, tree));
    for (int k = 0; k < 256; k += 51)
        EXPECT_EQ (t.getFrame (k).getSamples()[7], (float) k / 256.0f);
}

TEST (Wavetable, AddAndRemoveKeysKeepPositionOrderAndTellListeners)
{
    // Counts two kinds of notification. The table is declared after this object and is destroyed
    // first, so the listener pointer it holds stays valid throughout.
    struct Counter : Wavetable::Listener
    {
        int removed = 0, replaced = 0;
        void keySourceRemoved() override { ++removed; }
        void tableReplaced() override { ++replaced; }
    } counter;

    Wavetable t;
    t.addListener (&counter);
    auto* key = t.addKeySource (100);
    ASSERT_NE (key, nullptr);
    // Keys are ordered by frame, 0, 100, 255, which puts the new one at index 1.
    EXPECT_EQ (t.getKeySource (1), key);

    // The new key took the frame that was there.
    EXPECT_NEAR (key->getSampleData (0)[40], t.getFrame (100).getSamples()[40], 1.0e-4f);

    // One frame never holds two keys: a taken frame (an end one too) adds nothing
    // and does not rebuild.
    for (int taken : { 100, 0, 255 })
    {
        const auto published = t.getPublicationCount();
        EXPECT_EQ (t.addKeySource (taken), nullptr) << taken;
        EXPECT_EQ (t.getNumKeySources(), 3) << taken;
        EXPECT_EQ (t.getPublicationCount(), published) << taken;
    }

    // The argument is a frame position, not a list index. No key sits at 42, so nothing is removed
    // and no listener hears of it.
    t.removeKeySource (42);
    EXPECT_EQ (counter.removed, 0);
    t.removeKeySource (100);
    EXPECT_EQ (counter.removed, 1);
    EXPECT_EQ (t.getNumKeySources(), 2);
    // Removing the key frees its frame: the position that was refused above as taken accepts a key
    // again.
    ASSERT_NE (t.addKeySource (100), nullptr);

    // Moving a key re-sorts the list and rebuilds.
    const auto before = t.getPublicationCount();
    t.getKeySource (1)->setPosition (200);
    EXPECT_EQ (t.getKeySource (1)->getPosition(), 200);
    EXPECT_GT (t.getPublicationCount(), before);

    ASSERT_TRUE (TableState::setState (t, TableState::getState (t)));
    // Exactly one, so the adds, removals and the move before the reload did not report the table
    // as replaced.
    EXPECT_EQ (counter.replaced, 1);
    t.removeListener (&counter);
}

TEST (Wavetable, RenderFrameKeepsOnlyHarmonicsBelowHalfTheRate)
{
    Wavetable t;
    t.setSampleRate (48000.0f);
    // Half the rate is 24000 Hz. Harmonic 54 of 440 Hz is 23760 Hz and stays, harmonic 55 is 24200
    // Hz and goes.
    EXPECT_EQ (t.firstRemovedBin (440.0f), 55);
    // At 10 Hz the limit would be harmonic 2400, far above the last bin 128, so the result is held
    // at 129, meaning that no bin is removed. A frequency of 0 gives the same answer and must not
    // end in a division by zero.
    EXPECT_EQ (t.firstRemovedBin (10.0f), 129);
    EXPECT_EQ (t.firstRemovedBin (0.0f), 129);

    float out[512];
    ASSERT_TRUE (t.renderFrame (440.0f, 255, out));

    // Analyses the rendered cycle again through a scratch source, so the limit is seen in the
    // output itself rather than in the table's own spectrum.
    WaveSource check;
    std::copy (out, out + 256, check.getSamples());
    check.updateSpectrumFromSamples();
    // Bin 54 is the last one allowed. Checking that it is still strong catches a limit set one
    // harmonic too low.
    EXPECT_GT (binMagnitude (check, 54), 0.5f);
    for (int n = 55; n < 129; ++n)
        EXPECT_LT (binMagnitude (check, n), 1.0e-3f) << n;

    // Without a limit the ramp comes back as it is.
    ASSERT_TRUE (t.renderFrame (1.0f, 255, out));
    for (int i = 0; i < 256; i += 13)
        EXPECT_NEAR (out[i], t.getFrame (255).getSamples()[i], 1.0e-4f);
}

//==============================================================================
TEST (TableState, SaveRestoreRoundTripsExactly)
{
    // Changes one thing in three of the four tables: a third key, another interpolation type, and
    // an extra point. Each change can then be found in its own child of the saved data.
    TableSet a;
    a.getWavetable (0).addKeySource (60);
    a.getWavetable (1).setInterpolationType (0);
    a.getLfoTable (1).getLineKey (0)->addPoint (0.5f, 0.1f, 3.0f);

    auto data = TableState::createWavetableData (a);
    // The two wavetables come first and the two LFO tables after them, so LFO table 1 is child 3.
    ASSERT_EQ (data.getNumChildren(), 4);
    EXPECT_EQ (data.getChild (0).getType().toString(), "Table"); // never given a state: still saved
    EXPECT_EQ (data.getChild (0).getNumChildren(), 3);
    EXPECT_EQ ((int) data.getChild (1).getProperty ("interpolation-type"), 0);
    // The first LFO key starts with four points, and the one added above makes five.
    EXPECT_EQ (data.getChild (3).getChild (0).getNumChildren(), 5);

    // A property the table itself does not work with has to survive a restore and a second save.
    data.getChild (0).setProperty ("name", "Bright", nullptr);

    TableSet b;
    EXPECT_EQ (TableState::restoreWavetableData (b, data), 4);
    const auto again = TableState::createWavetableData (b);
    EXPECT_TRUE (again.isEquivalentTo (data));
    EXPECT_EQ (again.getChild (0).getProperty ("name").toString(), "Bright");

    // Restoring is deterministic: the same data gives the same frames, bit for bit.
    TableSet c;
    TableState::restoreWavetableData (c, data);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 256; k += 15)
            EXPECT_EQ (std::memcmp (c.getWavetable (t).getFrame (k).getSamples(), b.getWavetable (t).getFrame (k).getSamples(), 1024), 0);
}

// A fresh table uses type 1, so reading 0 here shows that a missing property means sample-wise and
// does not keep the old setting. Once the reversed keys are sorted, frame 51 lies at 51 / 255 =
// 0.2 between the levels 0 and 1.
TEST (TableState, MissingInterpolationTypeReadsSampleWiseAndUnsortedKeysAreOrdered)
{
    juce::ValueTree tree ("Table");
    tree.appendChild (waveKeyTree (255, 1.0f), nullptr);
    tree.appendChild (waveKeyTree (0, 0.0f), nullptr);

    Wavetable t;
    ASSERT_TRUE (TableState::setState (t, tree));
    EXPECT_EQ (t.getInterpolationType(), 0);
    EXPECT_EQ (t.getKeySource (0)->getPosition(), 0);
    EXPECT_NEAR (t.getFrame (51).getSamples()[0], 0.2f, 1.0e-6f);
}

// Refusal has to be all or nothing. Several of these trees begin with a good key at 0, so a loader
// that replaced keys as it read them would show up in the comparison with the state taken
// beforehand.
TEST (TableState, CorruptTreesAreRefusedAndTheTableStaysAsItWas)
{
    auto withKeys = [] (std::initializer_list<juce::ValueTree> keys)
    {
        juce::ValueTree t ("Table");
        for (auto& k : keys)
            t.appendChild (k, nullptr);
        return t;
    };

    auto badData = waveKeyTree (255, 0.0f);
    badData.setProperty ("data", "%%%%", nullptr);
    auto shortData = waveKeyTree (255, 0.0f);
    // Valid Base64, but 8 bytes are only two samples, far less than a cycle.
    shortData.setProperty ("data", juce::Base64::toBase64 ("12345678", 8), nullptr);

    const std::vector<juce::ValueTree> bad {
        juce::ValueTree(),
        withKeys ({}),
        withKeys ({ waveKeyTree (0, 0.0f) }),
        withKeys ({ waveKeyTree (0, 0.0f), badData }),
        withKeys ({ waveKeyTree (0, 0.0f), shortData }),
        withKeys ({ waveKeyTree (0, 0.0f), waveKeyTree (200, 0.0f) }), // does not reach frame 255
    };

    Wavetable t;
    const auto before = TableState::getState (t);
    for (const auto& tree : bad)
    {
        EXPECT_FALSE (TableState::setState (t, tree));
        EXPECT_TRUE (TableState::getState (t).isEquivalentTo (before));
    }

    LFOTable l;
    const auto lfoBefore = TableState::getState (l);
    LineSource at0 (0), at100 (100);
    // A ValueTree node can have only one parent, and these nodes belong to their sources; the
    // copies let at0 appear in two tables. The first table has too few keys, and the second ends
    // at frame 100 instead of 255.
    EXPECT_FALSE (TableState::setState (l, withKeys ({ TableState::getKeyState (at0).createCopy() })));
    EXPECT_FALSE (TableState::setState (l, withKeys ({ TableState::getKeyState (at0).createCopy(), TableState::getKeyState (at100).createCopy() })));
    EXPECT_TRUE (TableState::getState (l).isEquivalentTo (lfoBefore));
}

// Loaded states may hold two keys on one frame, which addKeySource refuses. The span between such
// keys is 0, so a weight computed as distance over span would be 0 / 0 and fill frames with NaN.
// Both interpolation types are run because each applies the weight in its own way.
TEST (TableState, EqualKeyPositionsWeighZero)
{
    juce::ValueTree tree ("Table");
    tree.setProperty ("interpolation-type", 1, nullptr);
    tree.appendChild (waveKeyTree (0, 0.5f), nullptr);
    tree.appendChild (waveKeyTree (0, -0.5f), nullptr);
    tree.appendChild (waveKeyTree (255, 0.5f), nullptr);
    tree.appendChild (waveKeyTree (255, 0.5f), nullptr);

    for (int type : { 0, 1 })
    {
        tree.setProperty ("interpolation-type", type, nullptr);
        Wavetable t;
        ASSERT_TRUE (TableState::setState (t, tree));
        for (int k = 0; k < 256; k += 17)
            for (int i = 0; i < 256; i += 64)
                ASSERT_TRUE (std::isfinite (t.getFrame (k).getSamples()[i]));
    }
}

//==============================================================================
TEST (LFOTable, FreshTableAndRenderRange)
{
    LFOTable t;
    EXPECT_EQ (t.getNumKeySources(), 2);
    EXPECT_EQ (t.getFileExtension(), ".vkln");

    float out[512];
    ASSERT_TRUE (t.renderFrame (123.0f, 0, out));
    // Line keys hold levels from 0 to 1, and rendering stretches them to -1 to 1 as 2 * v - 1.
    EXPECT_FLOAT_EQ (out[0], 0.0f);    // 0.5 -> 0
    EXPECT_FLOAT_EQ (out[64], -1.0f);  // 0 -> -1
    EXPECT_FLOAT_EQ (out[192], 1.0f);  // 1 -> 1

    // Frame 255 is the ramp; the middle frame their sample-wise average.
    EXPECT_FLOAT_EQ (t.getFrame (255).getSamples()[128], 0.5f);
    EXPECT_NEAR (t.getFrame (128).getSamples()[64], 0.25f * 128.0f / 255.0f, 1.0e-6f); // 0 and 0.25 at w = 128/255

    const auto before = t.getPublicationCount();
    // The key at frame 0 is an end key, which the morph needs as a start, so the call changes
    // nothing and publishes nothing.
    t.removeKeySource (0);
    EXPECT_EQ (t.getNumKeySources(), 2);
    EXPECT_EQ (t.getPublicationCount(), before);
}

// Shows which edits rebuild a table by themselves. The keys a table starts with and those loaded
// from a state do, while a key from addKeySource does not.
TEST (LFOTable, StateRoundTripAndAddedKeysAreNotListenedTo)
{
    LFOTable t;
    t.getLineKey (1)->addPoint (0.5f, 0.9f, -2.0f);
    auto* added = static_cast<LineSource*> (t.addKeySource (128));
    const auto count = t.getPublicationCount();
    added->addPoint (0.3f, 0.0f, 0.0f);
    EXPECT_EQ (t.getPublicationCount(), count);
    // Without this the state would already hold the new point while the frames still showed the
    // old shape, and the byte comparison with the restored table would fail.
    t.rebuild();

    juce::ValueTree state = TableState::getState (t);
    LFOTable u;
    ASSERT_TRUE (TableState::setState (u, state));
    EXPECT_TRUE (TableState::getState (u).isEquivalentTo (state));
    for (int k = 0; k < 256; k += 5)
        EXPECT_EQ (std::memcmp (u.getFrame (k).getSamples(), t.getFrame (k).getSamples(), 1024), 0) << k;

    // Keys loaded from a state are listened to.
    u.getLineKey (1)->addPoint (0.6f, 0.0f, 0.0f);
    EXPECT_GT (u.getPublicationCount(), 1u);
}

//==============================================================================
// The editor rewrites a table while the audio thread renders frames from it. A
// render either returns a whole published frame of one generation, or refuses and
// leaves the reader's buffer and flag for the next attempt.
TEST (TablePublication, ConcurrentRebuildsNeverTearAFrame)
{
    // Every state makes all frames flat at its own level, so a frame that mixes two
    // generations shows as a frame that is not flat.
    std::vector<juce::ValueTree> states;
    for (int g = 0; g < 10; ++g)
    {
        juce::ValueTree state ("Table");
        // Both end keys get the same level, so every frame morphed between them has that level as
        // well.
        for (int position : { 0, 255 })
        {
            LineSource k (position);
            TableState::getKeyState (k).removeAllChildren (nullptr);
            k.addPoint (0.0f, (float) g / 10.0f, 0.0f);
            k.addPoint (1.0f, (float) g / 10.0f, 0.0f);
            state.appendChild (TableState::getKeyState (k).createCopy(), nullptr);
        }
        states.push_back (state);
    }

    LFOTable table;
    ASSERT_TRUE (TableState::setState (table, states[0]));

    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, good { 0 };

    std::thread reader ([&]
    {
        float out[512];
        // Made inside the thread, so that starting the thread is not part of the count.
        AllocationCounter allocations;
        while (! stop.load())
        {
            // A refused render is simply tried again. The buffer is judged only after a successful
            // one, so refusals count neither as good nor as torn.
            if (table.renderFrame (0.0f, 100, out))
            {
                bool same = true;
                for (int i = 1; i < 256; ++i)
                    same = same && out[i] == out[0];
                (same ? good : torn)++;
            }
        }
        EXPECT_EQ (allocations.count(), 0u);
    });

    // Taking the ten states in turn gives neighbouring generations different levels, which is what
    // makes a mixed frame visible.
    for (int g = 0; g < 300; ++g)
        ASSERT_TRUE (TableState::setState (table, states[(size_t) (g % 10)]));

    stop = true;
    // The join comes before the counters are read, so the last render has been counted.
    reader.join();
    EXPECT_EQ (torn.load(), 0);
    // Without this the test would also pass if every render had been refused and no frame had been
    // looked at.
    EXPECT_GT (good.load(), 0);
}

// Each of the 256 readers has its own flag, raised from the start. Testing clears only the flag
// asked for, and numbers outside 0 to 255 answer false.
TEST (TablePublication, EveryRebuildRaisesEveryReaderFlag)
{
    Wavetable t;
    for (int r : { 0, 7, 128, 255 })
    {
        EXPECT_TRUE (t.testAndClearChanged (r));
        EXPECT_FALSE (t.testAndClearChanged (r));
    }
    EXPECT_FALSE (t.testAndClearChanged (-1));
    EXPECT_FALSE (t.testAndClearChanged (256));

    t.rebuild();
    // isChanged only looks: the flag is still up for the clearing call that follows.
    EXPECT_TRUE (t.isChanged (7));
    EXPECT_TRUE (t.testAndClearChanged (7));
}

TEST (TablePublication, RenderingAllocatesNothing)
{
    Wavetable w;
    LFOTable l;
    float out[512];
    // Created after both tables, because building them does allocate and must not be counted.
    AllocationCounter allocations;
    for (int k = 0; k < 256; k += 8)
    {
        w.renderFrame (440.0f + (float) k, k, out);
        l.renderFrame (1.0f, k, out);
        w.testAndClearChanged (k);
    }
    EXPECT_EQ (allocations.count(), 0u);
}

//==============================================================================
// A table keeps its built frames only once something reads them; until then every
// rebuild makes them anew and frees them after publishing. What plays, and what the
// editor sees when it first looks, must not depend on which.
namespace
{
    // Every frame at a few playback frequencies, as the voices render them.
    std::vector<float> publishedFrames (const TableBase& t)
    {
        std::vector<float> all;
        float out[TableBase::renderBufferLength];
        for (int k = 0; k < 256; k += 15)
            for (float frequency : { 55.0f, 440.0f, 3000.0f, 12000.0f })
            {
                EXPECT_TRUE (t.renderFrame (frequency, k, out));
                all.insert (all.end(), out, out + 256);
            }
        return all;
    }

    // Calls getFrame on both tables, which counts as a reader looking in. Callers therefore
    // compare the rendered output first, while the second table is still in its unread state.
    void expectSameFrames (const TableBase& a, const TableBase& b, const char* what)
    {
        for (int k = 0; k < 256; k += 15)
        {
            EXPECT_EQ (std::memcmp (a.getFrame (k).getSamples(), b.getFrame (k).getSamples(), 256 * sizeof (float)), 0) << what << " " << k;
            // 129 bins, 0 to 128, with two floats each.
            EXPECT_EQ (std::memcmp (a.getFrame (k).getSpectrum(), b.getFrame (k).getSpectrum(), 2 * 129 * sizeof (float)), 0) << what << " " << k;
        }
    }
}

TEST (TableFrames, KeptOrMadeForEachRebuildTheTablePublishesAndShowsTheSame)
{
    juce::ValueTree keys ("Table");
    for (int position : { 0, 90, 255 })
        keys.appendChild (waveKeyTree (position, 0.0f), nullptr);

    struct Case { const char* name; int interpolation; };
    const Case cases[] = { { "sample-wise", TableBase::sampleWise }, { "spectral", TableBase::spectral },
                           { "unknown type, morphed spectrally", 7 } };

    // Loading a state replaces the keys, so the shapes are written after it and a rebuild follows.
    // The copy keeps the shared tree free of the interpolation type of an earlier case.
    auto build = [&keys] (Wavetable& t, int interpolation)
    {
        ASSERT_TRUE (TableState::setState (t, keys.createCopy().setProperty ("interpolation-type", interpolation, nullptr)));
        fillKey (*keyAt (t, 0), [] (int i) { return std::sin ((float) i * 0.0490873852f) * 0.8f; });
        fillKey (*keyAt (t, 1), [] (int i) { return i < 100 ? 0.6f : -0.4f; });
        // A sawtooth that jumps seven times in the cycle, with values from -1 to just under 1: i =
        // 37 gives 259 % 256 = 3, so 3 / 128 - 1, about -0.977. Its many harmonics give the band
        // limit something to cut.
        fillKey (*keyAt (t, 2), [] (int i) { return (float) ((i * 7) % 256) / 128.0f - 1.0f; });
        t.rebuild();
    };

    for (const auto& c : cases)
    {
        Wavetable kept, fresh;
        // This one read, made before the table is filled, is the only difference between the two
        // tables.
        kept.getFrame (0);
        build (kept, c.interpolation);
        build (fresh, c.interpolation);

        EXPECT_EQ (publishedFrames (kept), publishedFrames (fresh)) << c.name;
        expectSameFrames (kept, fresh, c.name);

        if (c.interpolation != TableBase::sampleWise)
        {
            // An unknown type must not only agree between kept and fresh frames but also sound the
            // same as the spectral type.
            Wavetable spectral;
            build (spectral, TableBase::spectral);
            EXPECT_EQ (publishedFrames (fresh), publishedFrames (spectral)) << c.name;
        }
    }

    LFOTable kept, fresh;
    kept.getFrame (0);
    // These edits go to the keys the tables started with, which are listened to, so no explicit
    // rebuild is needed.
    for (auto* t : { &kept, &fresh })
    {
        t->getLineKey (1)->addPoint (0.4f, 0.9f, -2.0f);
        t->getLineKey (0)->addPoint (0.7f, 0.1f, 1.5f);
    }
    EXPECT_EQ (publishedFrames (kept), publishedFrames (fresh));
    expectSameFrames (kept, fresh, "LFO table");
}

// Instances in one process build the same default tables; an edit of one
// instance's tables (as the editor makes it: a key redrawn, a key added, the
// interpolation switched) must reach neither another instance's sound nor what its
// editor shows.
TEST (TableFrames, AnEditInOneInstanceNeverShowsInAnother)
{
    Tarnovex3AudioProcessor edited, other, untouched;

    for (int index = 0; index < TableSet::numTables; ++index)
    {
        auto& table = *edited.getSynth().getEngineVoice().getTables().getTable (index);
        // The read makes this instance hold on to its frames before the edit, while the third
        // instance is never read until the comparison. Both kinds are thus checked against the
        // edited one.
        other.getSynth().getEngineVoice().getTables().getTable (index)->getFrame (0); // its editor looked

        const auto before = publishedFrames (table);
        for (int i = 0; i < 256; ++i)
            *table.getKeySource (0)->getSampleData (i) = i < 64 ? 0.9f : -0.3f;
        // Only wave keys have a spectrum to renew. For the LFO tables' line keys the cast gives
        // null and the step is skipped.
        if (auto* wave = dynamic_cast<WaveSource*> (table.getKeySource (0)))
            wave->updateSpectrumFromSamples();
        table.addKeySource (77);
        table.setInterpolationType (TableBase::sampleWise);
        table.rebuild();
        // Proves that the edit really changed what this instance plays; otherwise the comparison
        // of the other two would prove nothing.
        ASSERT_NE (publishedFrames (table), before) << index;
    }

    // A second loop, so that all edits are finished before any comparison and a leak from one
    // table into another would show too.
    for (int index = 0; index < TableSet::numTables; ++index)
    {
        const auto& a = *other.getSynth().getEngineVoice().getTables().getTable (index);
        const auto& b = *untouched.getSynth().getEngineVoice().getTables().getTable (index);
        EXPECT_EQ (a.getNumKeySources(), b.getNumKeySources()) << index;
        EXPECT_EQ (publishedFrames (a), publishedFrames (b)) << index;
        expectSameFrames (a, b, "untouched instance");
    }
}

//==============================================================================
TEST (HarmonicWaveform, RendersThePreviousVersionsBytes)
{
    struct Case { int harmonic; int level; std::vector<std::pair<int, int>> expected; };
    // Level 128 gives 91 at index 32. Level 255 would give about 181 there, more than an int8_t
    // can hold, so the sample stops at 127. Harmonics count from 1 while the level array counts
    // from 0.
    const std::vector<Case> cases {
        { 1, 0, { { 0, 0 }, { 50, 0 }, { 127, 0 } } },
        { 1, 128, { { 0, 1 }, { 1, 4 }, { 32, 91 }, { 63, 127 }, { 64, 127 }, { 127, 1 } } },
        { 1, 255, { { 0, 2 }, { 1, 8 }, { 32, 127 } } },
    };

    for (const auto& c : cases)
    {
        HarmonicWaveform h;
        h.harmonics.levels[(size_t) c.harmonic - 1] = (uint8_t) c.level;
        int8_t out[128];
        h.renderCycle (out);
        for (auto [i, v] : c.expected)
            EXPECT_EQ (out[i], v) << "level " << c.level << " index " << i;
    }
}

TEST (HarmonicWaveform, SumsClampAndStepsWrap)
{
    HarmonicWaveform h;
    h.harmonics.levels.fill (255);
    int lowest = 0;
    for (int i = 0; i < 128; ++i)
        lowest = std::min (lowest, h.renderSample (i));
    // With every harmonic at full level the sum goes far below the int8_t range. Exactly -128
    // means that it was clamped and did not wrap round to positive values.
    EXPECT_EQ (lowest, -128);

    // The table covers a cycle in 256 steps, so 264 wraps to 8, and half a cycle further on the
    // sign flips.
    EXPECT_EQ (SineTable::lookup (264), SineTable::lookup (8));
    EXPECT_EQ (SineTable::lookup (128 + 5), -SineTable::lookup (5));
    EXPECT_EQ (SineTable::lookup (127), 3);

    HarmonicWaveform only24;
    only24.harmonics.levels[23] = 255;
    // Entry 23 is harmonic 24, whose phase at sample 11 is 24 * 11 = 264 and wraps to 8. The shift
    // by 8 divides by 256, so level 255 is just short of full scale.
    EXPECT_EQ (only24.renderSample (11), (SineTable::lookup (8) * 255) >> 8);
}

// A host may restore a state on its own thread while the editor edits the same
// table: the writers take turns, and the table ends whole.
TEST (TablePublication, ConcurrentWritersTakeTurns)
{
    juce::ValueTree state ("Table");
    state.setProperty ("interpolation-type", 0, nullptr);
    state.appendChild (waveKeyTree (0, 0.25f), nullptr);
    state.appendChild (waveKeyTree (255, -0.25f), nullptr);

    Wavetable t;
    std::thread restorer ([&]
    {
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE (TableState::setState (t, state));
    });

    // A restore may fall between the add and the remove and take the new key away, in which case
    // the remove finds nothing. The outcome of a single call is thus open, and only the final
    // table is checked.
    for (int i = 0; i < 10; ++i)
    {
        t.addKeySource (100 + i);
        t.removeKeySource (100 + i);
    }
    restorer.join();

    // Accepting its own state shows that the table still has valid keys reaching from frame 0 to
    // frame 255 after all the interleaving.
    EXPECT_TRUE (TableState::setState (t, TableState::getState (t)));
    EXPECT_GE (t.getNumKeySources(), 2);
    for (int k = 0; k < 256; k += 5)
        for (int i = 0; i < 256; i += 9)
            ASSERT_TRUE (std::isfinite (t.getFrame (k).getSamples()[i]));
}

TEST (TableState, KeysOfTheOtherKindTooManyKeysAndUndrawableLineKeysAreRefused)
{
    auto table = [] (std::vector<juce::ValueTree> keys)
    {
        juce::ValueTree t ("Table");
        // Copies the keys because the same list is put into a table twice, and a node that already
        // has a parent cannot be added to another one.
        for (auto& k : keys)
            t.appendChild (k.createCopy(), nullptr);
        return t;
    };

    // Writes the tree by hand instead of going through a LineSource, so it can hold point lists
    // and values that a drawn key would not have.
    auto line = [] (int position, std::vector<std::array<double, 3>> points)
    {
        juce::ValueTree key ("LineSource");
        key.setProperty ("position", position, nullptr);
        for (const auto& p : points)
        {
            juce::ValueTree point ("Point");
            point.setProperty ("x", p[0], nullptr);
            point.setProperty ("y", p[1], nullptr);
            point.setProperty ("power", p[2], nullptr);
            key.appendChild (point, nullptr);
        }
        return key;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::array<double, 3>> good { { 0.0, 0.5, 0.0 }, { 1.0, 0.5, 0.0 } };

    std::vector<juce::ValueTree> manyWaveKeys, manyLineKeys;
    for (int i = 0; i < 257; ++i)
    {
        // Positions run from 0 to 255, and the 257th key shares 255 with the one before it. A
        // doubled position is accepted elsewhere, so the number of keys is the only reason to
        // refuse.
        manyWaveKeys.push_back (waveKeyTree (juce::jmin (i, 255), 0.1f));
        manyLineKeys.push_back (line (juce::jmin (i, 255), good));
    }

    auto withStrayChild = line (255, good);
    withStrayChild.appendChild (juce::ValueTree ("Comment"), nullptr);

    // Each a table the other checks accept but for one thing.
    const std::vector<std::pair<const char*, juce::ValueTree>> badLfo {
        { "a wave key",            table ({ line (0, good), waveKeyTree (255, 0.0f) }) },
        { "a key of one point",    table ({ line (0, good), line (255, { { 0.5, 0.5, 0.0 } }) }) },
        { "a key of no point",     table ({ line (0, good), line (255, {}) }) },
        { "NaN x",                 table ({ line (0, good), line (255, { { nan, 0.5, 0.0 }, { 1.0, 0.5, 0.0 } }) }) },
        { "infinite y",            table ({ line (0, good), line (255, { { 0.0, inf, 0.0 }, { 1.0, 0.5, 0.0 } }) }) },
        { "NaN power",             table ({ line (0, good), line (255, { { 0.0, 0.5, nan }, { 1.0, 0.5, 0.0 } }) }) },
        { "a child not a point",   table ({ line (0, good), withStrayChild }) },
        { "257 keys",              table (manyLineKeys) },
    };

    LFOTable l;
    const auto lfoBefore = TableState::getState (l);
    for (const auto& [what, tree] : badLfo)
    {
        EXPECT_FALSE (TableState::setState (l, tree)) << what;
        EXPECT_TRUE (TableState::getState (l).isEquivalentTo (lfoBefore)) << what;
    }

    // The limits themselves are fine.
    manyLineKeys.pop_back();
    EXPECT_TRUE (TableState::setState (l, table (manyLineKeys)));
    EXPECT_EQ (l.getNumKeySources(), 256);

    const std::vector<std::pair<const char*, juce::ValueTree>> badWave {
        { "a line key",  table ({ waveKeyTree (0, 0.0f), line (255, good) }) },
        { "257 keys",    table (manyWaveKeys) },
    };

    Wavetable w;
    const auto waveBefore = TableState::getState (w);
    for (const auto& [what, tree] : badWave)
    {
        EXPECT_FALSE (TableState::setState (w, tree)) << what;
        EXPECT_TRUE (TableState::getState (w).isEquivalentTo (waveBefore)) << what;
    }

    manyWaveKeys.pop_back();
    EXPECT_TRUE (TableState::setState (w, table (manyWaveKeys)));
}

//==============================================================================
// A key frame dragged along the timeline: the table takes it in frame order and
// rebuilds, for keys it listens to and for keys added since (which it does not).
TEST (TableKeyMove, MovedKeysAreReorderedAndTheTableRebuilds)
{
    struct Case { bool lfo; bool fromState; };
    // Crosses both table kinds with both origins of a key, since only keys loaded from a state are
    // listened to and the move has to work either way.
    for (const auto c : { Case { false, false }, Case { false, true }, Case { true, false }, Case { true, true } })
    {
        SCOPED_TRACE (juce::String (c.lfo ? "LFO" : "wave") + (c.fromState ? ", keys from a state" : ", added keys"));
        std::unique_ptr<TableBase> table;
        if (c.lfo)
            table = std::make_unique<LFOTable>();
        else
            table = std::make_unique<Wavetable>();

        table->addKeySource (64);
        table->addKeySource (128);
        if (c.fromState)
        {
            // Saving and reloading the table turns its added keys into loaded ones without
            // changing their positions.
            const auto state = TableState::getState (*table);
            ASSERT_TRUE (TableState::setState (*table, state));
        }

        // Give the key at 64 a shape of its own: a constant level.
        auto* moved = table->getKeySource (1);
        ASSERT_EQ (moved->getPosition(), 64);
        if (auto* line = dynamic_cast<LineSource*> (moved))
        {
            // While fewer than two points are present the old drawing stays. The flat shape
            // appears with the second addPoint.
            TableState::getKeyState (*line).removeAllChildren (nullptr);
            line->addPoint (0.0f, 0.75f, 0.0f);
            line->addPoint (1.0f, 0.75f, 0.0f);
        }
        else
        {
            auto* wave = static_cast<WaveSource*> (moved);
            for (int i = 0; i < 256; ++i)
                wave->getSamples()[i] = 0.5f * std::sin ((float) i * 0.0490873852f);
            wave->updateSpectrumFromSamples();
        }

        // Read after the key has been shaped, because edits to a listened key publish by
        // themselves and would otherwise be mistaken for the effect of the move.
        const auto before = table->getPublicationCount();
        ASSERT_TRUE (table->moveKeySource (*moved, 200));
        EXPECT_GT (table->getPublicationCount(), before);

        std::vector<int> order;
        for (auto* k : table->getKeySources())
            order.push_back (k->getPosition());
        EXPECT_EQ (order, (std::vector<int> { 0, 128, 200, 255 }));
        // From 64 to 200 the key passes the one at 128 and goes from index 1 to 2. It must be the
        // same object, so pointers held to it stay usable across a move.
        EXPECT_EQ (table->getKeySource (2), moved);

        // The built frame at the new place is the moved key's cycle.
        for (int i = 0; i < 256; i += 17)
            EXPECT_NEAR (table->getFrame (200).getSamples()[i], moved->getSampleData (0)[i], 1.0e-4f) << i;
    }
}

// Frame 30 is free in the first table, so the refusal can only come from the key not being in its
// list. The key also has to keep its place in its own table.
TEST (TableKeyMove, AKeyOfAnotherTableChangesNothing)
{
    Wavetable mine, other;
    auto* foreign = other.addKeySource (100);
    const auto before = mine.getPublicationCount();
    EXPECT_FALSE (mine.moveKeySource (*foreign, 30));
    EXPECT_EQ (foreign->getPosition(), 100);
    EXPECT_EQ (mine.getPublicationCount(), before);
    EXPECT_EQ (mine.getNumKeySources(), 2);
}
