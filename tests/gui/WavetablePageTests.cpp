#include "GuiTestSupport.h"
#include "TableEditorStandIn.h"
#include "StandInProcessor.h"

#include "Editor/TableEditor/WavetableComponent.h"
#include "Editor/TableEditor/WavetablePanel_LF.h"
#include "Engine/Tables/TableSet.h"
#include "TableStorage/TableState.h"
#include "TableStorage/WavImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // The parameters a wavetable page binds, for both oscillators.
    struct PageParameters : tvxtest::StandInProcessor
    {
        // Static, since the tree takes the layout while this object is still being constructed.
        static juce::AudioProcessorValueTreeState::ParameterLayout layout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout l;
            // The position is a whole frame number from 0 to 255, one for each frame of the table.
            for (auto* id : { "Osc1WavetablePosition", "Osc2WavetablePosition" })
                l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, id, 0, 255, 0));
            for (auto* id : { "LFOToTable1Position", "LFOToTable2Position", "OscMix" })
                l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.5f));
            for (auto* id : { "LFOToTable1Source", "LFOToTable2Source" })
                l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id, juce::StringArray { "LFO 1", "LFO 2" }, 0));
            return l;
        }

        PageParameters() : tree (*this, &undo, "WavetablePageTest", layout()) {}

        void set (const char* id, float real)
        {
            auto& p = *tree.getParameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (real));
        }

        // Declared before the tree, which is given its address: members are built in this order
        // and destroyed in reverse, so the undo manager outlives the tree.
        juce::UndoManager undo;
        juce::AudioProcessorValueTreeState tree;
    };

    using EditorStandIn = tvxtest::gui::TableEditorStandIn;

    // An oscillator page inside a stand-in table editor, bound to a table set's
    // oscillator table.
    struct WavetablePageTest : tvxtest::gui::DataRootTest
    {
        // Oscillators count from 0 here but from 1 in the parameter ids. The page gets its table
        // last, once it has its bounds and its parent. Without this call the table, page and
        // editor pointers are null.
        void build (int oscillator = 0)
        {
            editor = std::make_unique<EditorStandIn>();
            editor->background = TableEditorLayout::getImage ("Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg");
            page = std::make_unique<WavetableComponent> (&params.tree);
            editor->addAndMakeVisible (*page);
            // The page sits 120 below the editor's top, so a y in editor coordinates is the page's
            // own y plus 120.
            page->setBounds (0, 120, 1940, 990);
            tables = std::make_unique<TableSet>();
            table = dynamic_cast<Wavetable*> (tables->getTable (oscillator));
            page->setTable (table);
        }

        void show() { ASSERT_TRUE (tvxtest::gui::showOnDesktop (*editor, { 0, 0 })); }

        void TearDown() override
        {
            // The editor is null when a test skips before build(), or after the explicit SetUp()
            // at the end of a loop pass.
            if (editor != nullptr && editor->isOnDesktop())
                editor->removeFromDesktop();
            // The page goes first, as it is a child of the editor and shows the table's keys; the
            // table set it was bound to goes last.
            page.reset();
            editor.reset();
            tables.reset();
            DataRootTest::TearDown();
        }

        // Moves the page as a host would, through the position parameter, and waits until the page
        // has followed. A failed ASSERT leaves only this helper, so the calling test runs on.
        void goTo (int frame)
        {
            params.set (table->getPositionParameterId().toRawUTF8(), (float) frame);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return page->getCurrentFrame() == frame; })) << frame;
        }

        // Lists the positions in the order the table holds its keys, so comparisons check the
        // order as well as the numbers.
        std::vector<int> keyPositions() const
        {
            std::vector<int> v;
            for (auto* k : table->getKeySources())
                v.push_back (k->getPosition());
            return v;
        }

        juce::Rectangle<int> inEditor (juce::Component& c) const { return editor->getLocalArea (&c, c.getLocalBounds()); }

        // A cell's centre in page coordinates.
        juce::Point<float> cellCentre (int column, int row) const
        {
            // Cells are stored row by row: on a grid 8 wide, column 3 of row 1 is index 11. The
            // cells depend on the current divisions, so call this after setDivisions().
            return page->getCells()[(size_t) (row * page->getGridX() + column)].getCentre();
        }

        PageParameters params;
        std::unique_ptr<TableSet> tables;
        // Borrowed from the table set, so it is valid only until tables is reset.
        Wavetable* table = nullptr;
        std::unique_ptr<EditorStandIn> editor;
        std::unique_ptr<WavetableComponent> page;
    };

    // Harmonic h's level in dB of a 256-sample cycle.
    double harmonicDb (const float* cycle, int h)
    {
        // One bin of an unscaled Fourier sum: a sine of amplitude 1 gives 128, about 42 dB. The
        // tests therefore compare levels with each other and not with 0 dB.
        std::complex<double> sum;
        for (int i = 0; i < 256; ++i)
            sum += (double) cycle[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * h * i / 256.0);
        // The tiny addend keeps the logarithm finite; complete silence reads as -600 dB.
        return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
    }

    // The spectrum holds real and imaginary parts in turn, so bin 3 is at indices 6 and 7.
    float magnitude (const float* spectrum, int bin) { return std::hypot (spectrum[2 * bin], spectrum[2 * bin + 1]); }

    // Writes a mono 24-bit file, taking each sample from f. As f is a plain function pointer, only
    // lambdas without captures can be passed.
    juce::File writeWav (const juce::File& file, int length, float (*f) (int))
    {
        juce::AudioBuffer<float> b (1, length);
        for (int i = 0; i < length; ++i)
            b.setSample (0, i, f (i));
        // A JUCE file output stream appends to an existing file, so an old one has to go first.
        file.deleteFile();
        auto out = file.createOutputStream();
        // The writer takes over the released stream. It is destroyed when this function returns,
        // which completes the file before the caller reads it.
        std::unique_ptr<juce::AudioFormatWriter> w (juce::WavAudioFormat().createWriterFor (out.release(), 48000.0, 1, 24, {}, 0));
        w->writeFromAudioSampleBuffer (b, 0, length);
        return file;
    }
}

//==============================================================================
// The palette's shapes for a short run.
TEST (WaveshapePalette, GeneratedShapes)
{
    WaveshapePalette palette;
    const auto shape = [&] (int s, int n)
    {
        palette.setValue (s, juce::sendNotificationSync);
        const float* p = palette.generate (n);
        // Copied, so two shapes can be held side by side whatever the next generate() does with
        // the palette's buffer.
        return std::vector<float> (p, p + n);
    };

    struct Exact { int shape; std::vector<float> samples; };
    for (const auto& c : { Exact { WaveshapePalette::triangle, { 0, .5f, 1, .5f, 0, -.5f, -1, -.5f } },
                           Exact { WaveshapePalette::square, { 1, 1, 1, 1, -1, -1, -1, -1 } },
                           Exact { WaveshapePalette::flat, { 0, 0, 0, 0, 0, 0, 0, 0 } } })
    {
        const auto got = shape (c.shape, 8);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_NEAR (got[i], c.samples[i], 1.0e-6f) << c.shape << " at " << i;
    }

    for (int n : { 8, 32, 256 })
    {
        // A ramp reaches only one end of the range. The upward one finishes exactly on 1 and
        // starts above -1; the downward one finishes on -1 and starts below 1. Repeated cycles
        // therefore do not hold both extremes.
        const auto up = shape (WaveshapePalette::rampUp, n);
        EXPECT_EQ (up.back(), 1.0f) << n;
        EXPECT_GT (*std::min_element (up.begin(), up.end()), -1.0f) << n;
        EXPECT_TRUE (std::is_sorted (up.begin(), up.end())) << n;

        const auto down = shape (WaveshapePalette::rampDown, n);
        EXPECT_LT (*std::max_element (down.begin(), down.end()), 1.0f) << n;
        EXPECT_EQ (down.back(), -1.0f) << n;

        const auto square = shape (WaveshapePalette::square, n);
        EXPECT_EQ (std::count (square.begin(), square.end(), 1.0f), n / 2) << n;

        const auto noise = shape (WaveshapePalette::noise, n);
        for (float v : noise)
            EXPECT_TRUE (v >= -1.0f && v < 1.0f) << v;
    }

    // The quarter sines: where each starts, and which way it goes first.
    struct Quarter { int shape; float first; bool rising; };
    for (auto q : { Quarter { WaveshapePalette::quarterRiseFast, -1.0f, true }, Quarter { WaveshapePalette::quarterFallSlow, 1.0f, false },
                    Quarter { WaveshapePalette::quarterFallFast, 1.0f, false }, Quarter { WaveshapePalette::quarterRiseSlow, -1.0f, true } })
    {
        const auto s = shape (q.shape, 8);
        EXPECT_NEAR (s[0], q.first, 1.0e-6f) << q.shape;
        // The value 1 is accepted only from the shapes that start there; the rising ones have to
        // stop short of it.
        for (float v : s)
            EXPECT_TRUE (v >= -1.0f && v < 1.0f + 1.0e-6f && (v < 1.0f || q.first == 1.0f)) << q.shape << " " << v;
        EXPECT_EQ (s[1] > s[0], q.rising) << q.shape;
    }
    // Fast then slow against slow then fast: the first step tells them apart.
    const auto fast = shape (WaveshapePalette::quarterRiseFast, 8), slow = shape (WaveshapePalette::quarterRiseSlow, 8);
    // A quarter sine is steep at one end and flat at the other, so the fast start's first step is
    // several times the slow one's.
    EXPECT_GT (fast[1] - fast[0], 4.0f * (slow[1] - slow[0]));
    EXPECT_LT (fast.back(), 1.0f);
}

TEST_F (WavetablePageTest, PaletteCellsAndAClickInAGapSelectsNothing)
{
    if (! hasDataArchive())
        GTEST_SKIP() << "no data archive built";
    build();
    show();

    auto& palette = page->palette;
    // With the page at y 120, the palette's top at 334 in the editor is y 214 within the page.
    EXPECT_EQ (inEditor (palette), juce::Rectangle<int> (1815, 334 + 0, 124, 645).translated (0, 0));
    const auto& cells = palette.getCells();
    struct Cell { int index, y, height; };
    // Cells 4 and 5, 6 and 7, and 8 and 9 are pairs that share a row, which is why their y and
    // height repeat.
    for (auto c : { Cell { 0, 0, 74 }, Cell { 1, 93, 74 }, Cell { 2, 186, 74 }, Cell { 3, 279, 74 }, Cell { 4, 372, 74 }, Cell { 5, 372, 74 },
                    Cell { 6, 465, 37 }, Cell { 7, 465, 37 }, Cell { 8, 502, 31 }, Cell { 9, 502, 31 }, Cell { 10, 552, 74 } })
    {
        EXPECT_EQ (cells[(size_t) c.index].getY(), c.y) << c.index;
        EXPECT_EQ (cells[(size_t) c.index].getHeight(), c.height) << c.index;
    }
    EXPECT_EQ (cells[4].getRight(), cells[5].getX());
    EXPECT_EQ (cells[5].getRight(), 124);

    tvxtest::gui::Mouse mouse;
    struct Click { juce::Point<float> at; int selected; };
    // Cell 0 ends at y 74 and cell 1 starts at 93, so y 83 hits neither and the choice stays 2. In
    // the same way y 540 lies between the end of cells 8 and 9 at 533 and the start of cell 10 at
    // 552.
    for (auto c : { Click { cells[2].getCentre().toFloat(), 2 }, Click { { 62.0f, 83.0f }, 2 } /* gap below cell 0 */,
                    Click { cells[9].getCentre().toFloat(), 9 }, Click { { 62.0f, 540.0f }, 9 } /* gap above cell 10 */,
                    Click { cells[10].getCentre().toFloat(), 10 }, Click { cells[5].getCentre().toFloat(), 5 } })
    {
        mouse.click (palette, c.at);
        pumpMessagesFor (20);
        EXPECT_EQ (palette.getSelectedShape(), c.selected) << c.at.toString();
        EXPECT_EQ ((int) palette.getValue(), c.selected);
    }
    // Dragging over other cells keeps the choice.
    mouse.dragFromTo (palette, cells[5].getCentre().toFloat(), cells[0].getCentre().toFloat());
    pumpMessagesFor (20);
    EXPECT_EQ (palette.getSelectedShape(), 5);
}

//==============================================================================
TEST (HarmonicFaders, ValueToMagnitude)
{
    struct Case { double value; float magnitude; };
    // A fader's travel covers 100 dB below 256: the magnitude is 256 x 10^(5 x (value - 1)), so
    // 0.8 gives 256 / 10 = 25.6. Value 0 is a special case that gives true silence and not the 256
    // x 10^-5 of the formula.
    for (auto c : { Case { 0.0, 0.0f }, Case { 1.0, 256.0f }, Case { 0.8, 25.6f }, Case { 0.5, 0.8095394f }, Case { 0.01, 256.0e-5f * 1.1220185f } })
        EXPECT_NEAR (HarmonicSliderPanel::valueToMagnitude (c.value), c.magnitude, c.magnitude * 1.0e-4f + 1.0e-9f) << c.value;

    // Below 256 x 10^-5 a fader shows 0; above, the mapping inverts.
    struct Back { float magnitude; double value; };
    // 512 is above the top of the scale and is held at 1; 2.56 is 40 dB below 256 and gives 0.6.
    for (auto b : { Back { 0.0f, 0.0 }, Back { 256.0e-5f * 0.9f, 0.0 }, Back { 512.0f, 1.0 }, Back { 25.6f, 0.8 }, Back { 2.56f, 0.6 } })
        EXPECT_NEAR (HarmonicSliderPanel::magnitudeToValue (b.magnitude), b.value, 1.0e-5) << b.magnitude;
}

TEST_F (WavetablePageTest, FadersRewriteOneHarmonicOfTheKeyAndKeepTheRest)
{
    build();
    // A key frame with energy in bin 0 and above bin 48.
    auto* key = table->getWaveKey (0);
    // The constant 0.25 fills bin 0 and the sine fills bin 60. Faders cover harmonics 1 to 48, so
    // neither belongs to a fader and both must survive the edits.
    for (int i = 0; i < 256; ++i)
        key->getSamples()[i] = 0.25f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * 60.0f * (float) i / 256.0f);
    // The samples were written directly, so the spectrum has to be refreshed from them, and only
    // then can the rebuild carry both into frame 0.
    key->updateSpectrumFromSamples();
    table->rebuild();
    page->setFramePosition (0);

    // 512 floats are 256 bins of two. They are copied because the edits below rewrite the frame.
    std::vector<float> before (table->getFrame (0).getSpectrum(), table->getFrame (0).getSpectrum() + 512);
    const auto published = table->getPublicationCount();

    struct Case { int harmonic; double value; float magnitude; };
    for (auto c : { Case { 3, 1.0, 256.0f }, Case { 7, 0.8, 25.6f }, Case { 1, 0.0, 0.0f } })
    {
        page->harmonics.getFader (c.harmonic).setValue (c.value, juce::sendNotificationSync);
        const float* s = key->getSpectrum();
        EXPECT_NEAR (magnitude (s, c.harmonic), c.magnitude, 0.01f) << c.harmonic;
        if (c.magnitude > 0.0f)
        {
            // 4.712389 is three quarters of a turn. std::arg answers between -pi and pi, so a full
            // turn is taken off and -pi / 2, the phase of a sine, is expected. A harmonic of
            // magnitude 0 has no phase to check.
            EXPECT_NEAR (std::arg (std::complex<float> (s[2 * c.harmonic], s[2 * c.harmonic + 1])), 4.712389f - juce::MathConstants<float>::twoPi, 1.0e-4f);
        }
    }
    const float* s = key->getSpectrum();
    EXPECT_NEAR (s[0], before[0], 1.0e-3f);
    for (int bin : { 49, 60, 100 })
        EXPECT_NEAR (magnitude (s, bin), magnitude (before.data(), bin), 1.0e-3f) << bin;
    // The key's samples follow its spectrum and the table plays them.
    EXPECT_GT (table->getPublicationCount(), published);
    EXPECT_NEAR (magnitude (table->getFrame (0).getSpectrum(), 3), 256.0f, 0.05f);
    // Fader 1 was set to silence and fader 3 to full, so in the key's samples the first harmonic
    // has to lie more than 80 dB under the third.
    EXPECT_LT (harmonicDb (key->getSamples(), 1) - harmonicDb (key->getSamples(), 3), -80.0);
}

TEST_F (WavetablePageTest, OffKeyFramesGreyTheFadersAndEditsChangeNothing)
{
    build();
    const auto layout = inEditor (page->harmonics);
    EXPECT_EQ (layout, juce::Rectangle<int> (323, 898, 1386, 206));

    // Twelve groups of four 27 x 178 faders, 8 apart.
    for (int h : { 1, 4, 5, 48 })
    {
        auto& f = page->harmonics.getFader (h);
        // Fader 5 opens the second group: 4 x 27 + 8 puts it at x 116. Fader 48 has eleven gaps
        // before it: 47 x 27 + 11 x 8 = 1357.
        EXPECT_EQ (f.getBounds(), juce::Rectangle<int> ((h - 1) * 27 + ((h - 1) / 4) * 8, 0, 27, 178)) << h;
    }

    // A new table has keys only at 0 and 255, so frame 100 is computed between them and has no key
    // to edit.
    page->setFramePosition (100);
    EXPECT_TRUE (page->harmonics.isGreyed());
    for (int h : { 1, 20, 48 })
    {
        EXPECT_FALSE (page->harmonics.getFader (h).isEnabled());
        EXPECT_EQ (page->harmonics.getFader (h).findColour (juce::Slider::thumbColourId), juce::Colour (0xff555555));
    }

    const auto state = TableState::getState (*table);
    const auto published = table->getPublicationCount();
    // Disabling a JUCE slider stops the mouse but not setValue(), so this reaches the code behind
    // the fader. The edit itself has to be refused when no key is shown.
    page->harmonics.getFader (2).setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (table->getPublicationCount(), published);
    EXPECT_TRUE (TableState::getState (*table).isEquivalentTo (state));

    page->setFramePosition (255);
    EXPECT_FALSE (page->harmonics.isGreyed());
    EXPECT_TRUE (page->harmonics.getFader (20).isEnabled());
    EXPECT_EQ (page->harmonics.getFader (20).findColour (juce::Slider::thumbColourId), juce::Colour (0xfff8ee9b));
}

TEST_F (WavetablePageTest, ASweepSetsEveryFaderItCrossesWithShiftOnlyTheFirst)
{
    build();
    show();
    page->setFramePosition (0);
    auto& panel = page->harmonics;

    for (bool shift : { false, true })
    {
        // Clears what the previous pass drew, so a fader above 0.5 can only come from this sweep.
        for (int h = 1; h <= 48; ++h)
            panel.getFader (h).setValue (0.0, juce::sendNotificationSync);

        tvxtest::gui::Mouse mouse (shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        // A quarter of the way down a fader 178 high stands for a value of 0.75, which is checked
        // at the end.
        const float y = 178.0f * 0.25f;
        const auto centre = [&] (int h) { return juce::Point<float> ((float) panel.getFader (h).getBounds().getCentreX(), y); };
        mouse.dragFromTo (panel, centre (10), centre (20), 20);

        // Faders 9 and 21 lie just outside the sweep and show that it does not spill over; 11 and
        // 15 were only passed on the way and show that none is skipped.
        for (int h : { 9, 10, 11, 15, 20, 21 })
        {
            const bool set = shift ? h == 10 : (h >= 10 && h <= 20);
            EXPECT_EQ (panel.getFader (h).getValue() > 0.5, set) << "shift " << shift << " fader " << h;
        }
        EXPECT_NEAR (panel.getFader (10).getValue(), 0.75, 0.02);
    }
}

//==============================================================================
TEST_F (WavetablePageTest, StampsWriteOneCellOfTheKey)
{
    build();
    show();
    page->setFramePosition (0);
    auto* key = table->getWaveKey (0);
    ASSERT_NE (page->getShownEditor(), nullptr);
    tvxtest::gui::Mouse mouse;

    struct Case { int shape, gridX, gridY, column, row; };
    for (auto c : { Case { WaveshapePalette::square, 32, 4, 3, 0 }, Case { WaveshapePalette::triangle, 32, 2, 31, 1 },
                    Case { WaveshapePalette::rampUp, 4, 8, 1, 5 }, Case { WaveshapePalette::sine, 1, 1, 0, 0 },
                    Case { WaveshapePalette::flat, 8, 4, 2, 0 }, Case { WaveshapePalette::flat, 8, 4, 6, 3 } })
    {
        // A level of 0.3 everywhere makes any sample written outside the chosen cell visible in
        // the comparison below.
        for (int i = 0; i < 256; ++i)
            key->getSamples()[i] = 0.3f;
        page->palette.setValue (c.shape, juce::sendNotificationSync);
        page->setDivisions (c.gridX, c.gridY);

        // A cell is 256 / gridX samples wide: on a grid of 32 that is 8, so column 3 covers
        // samples 24 to 31.
        const int n = 256 / c.gridX;
        std::vector<float> expected (256, 0.3f);
        const float* s = page->palette.generate (n);
        // The centre of the row, with row 0 at the top. For row 0 of 4 it is 1 - 1/4 = 0.75; a
        // square scaled by 1/4 then runs from 0.5 to 1, which fills the cell exactly.
        const float offset = 1.0f - (2.0f * (float) c.row + 1.0f) / (float) c.gridY;
        // The flat shape ignores the row and writes 0, as its two cases in rows 0 and 3 show. The
        // others are scaled to the row's height and limited to -1..1.
        for (int k = 0; k < n; ++k)
            expected[(size_t) (c.column * n + k)] = c.shape == WaveshapePalette::flat ? 0.0f : juce::jlimit (-1.0f, 1.0f, s[k] / (float) c.gridY + offset);

        mouse.click (*page, cellCentre (c.column, c.row));
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (key->getSamples()[i], expected[(size_t) i], 1.0e-5f) << "shape " << c.shape << " grid " << c.gridX << " sample " << i;
    }
}

TEST_F (WavetablePageTest, AStampSoundsAtOnceAndTheFadersFollowIt)
{
    build();
    show();
    page->setFramePosition (0);
    // A single cell covers the entire key, so one click replaces it with a full cycle of the
    // square.
    page->setDivisions (1, 1);
    page->palette.setValue (WaveshapePalette::square, juce::sendNotificationSync);
    tvxtest::gui::Mouse mouse;
    mouse.click (*page, cellCentre (0, 0));

    // What the voice engine plays of frame 0.
    float rendered[512] {};
    ASSERT_TRUE (table->renderFrame (110.0f, 0, rendered));
    const double fundamental = harmonicDb (rendered, 1);
    // A square's odd harmonics fall as 1 / h: a third is -9.5 dB and a fifth is -14 dB. Its even
    // harmonics are absent, hence the -60 dB limit below.
    EXPECT_NEAR (harmonicDb (rendered, 3) - fundamental, -9.5, 0.3);
    EXPECT_NEAR (harmonicDb (rendered, 5) - fundamental, -14.0, 0.3);
    for (int h : { 2, 4, 6, 10 })
        EXPECT_LT (harmonicDb (rendered, h) - fundamental, -60.0) << h;

    // The faders show the square: 4 / pi x 128 at the fundamental, a third at 3,
    // nothing at the even harmonics.
    EXPECT_NEAR (page->harmonics.getFader (1).getValue(), (20.0 * std::log10 (4.0 / juce::MathConstants<double>::pi * 0.5) + 100.0) / 100.0, 0.005);
    // One unit of fader travel is 100 dB, so a third of the fundamental, -9.54 dB, sits 0.0954
    // lower.
    EXPECT_NEAR (page->harmonics.getFader (3).getValue() - page->harmonics.getFader (1).getValue(), -0.0954, 0.005);
    EXPECT_EQ (page->harmonics.getFader (2).getValue(), 0.0);
}

TEST_F (WavetablePageTest, NoStampPastTheGridOrInTheThreeDView)
{
    build();
    show();
    page->setFramePosition (0);
    page->setDivisions (8, 8);
    page->palette.setValue (WaveshapePalette::square, juce::sendNotificationSync);
    auto* key = table->getWaveKey (0);
    const std::vector<float> before (key->getSamples(), key->getSamples() + 512);
    const auto unchanged = [&] { return std::equal (before.begin(), before.end(), key->getSamples()); };
    tvxtest::gui::Mouse mouse;

    // A drag from the key's left edge out past the grid writes the first cell only.
    const auto area = page->getDrawingArea();
    mouse.down (*page, cellCentre (0, 0));
    // Taken while the button is still down: the press has already stamped the cell, and the moves
    // that follow must add nothing to it.
    const std::vector<float> firstCell (key->getSamples(), key->getSamples() + 256);
    mouse.drag (*page, { area.getX() - 40.0f, area.getY() + 10.0f });
    mouse.drag (*page, { area.getX() - 80.0f, area.getY() - 30.0f });
    mouse.up (*page, { area.getX() - 80.0f, area.getY() - 30.0f });
    EXPECT_TRUE (std::equal (firstCell.begin(), firstCell.end(), key->getSamples()));
    // With 8 columns each cell is 32 samples wide, so sample 40 belongs to the second column,
    // which the drag never entered.
    EXPECT_EQ (key->getSamples()[40], before[40]);

    // Puts the stamped cell back, so unchanged() can judge the click in the 3D view on its own.
    for (int i = 0; i < 512; ++i)
        key->getSamples()[i] = before[(size_t) i];
    page->viewSwitch.setValue (1, juce::sendNotificationSync);
    EXPECT_EQ (page->getShownEditor(), nullptr);
    EXPECT_TRUE (page->getOutline().isEmpty());
    mouse.click (*page, cellCentre (3, 3));
    EXPECT_TRUE (unchanged());
}

TEST (WaveSourceEditorView, DrawingRescalesOnlyWhatItDraws)
{
    struct Case { float lo, hi; float firstLevel, lastLevel; };
    // A key within -1..1 draws as it is; one beyond it is squeezed into the area;
    // a constant one beyond it draws at the edge.
    for (auto c : { Case { -0.5f, 0.5f, 0.75f, 0.25f }, Case { -1.5f, 1.5f, 1.0f, 0.0f }, Case { 1.5f, 1.5f, 0.0f, 0.0f } })
    {
        // A straight line from lo to hi, so the first and last levels show how the two extremes
        // are mapped.
        std::array<float, 256> samples;
        for (int i = 0; i < 256; ++i)
            samples[(size_t) i] = c.lo + (c.hi - c.lo) * (float) i / 255.0f;
        const auto copy = samples;
        const auto levels = WaveSourceEditor::levels (samples.data());
        // Levels run downwards, from 0 at the top for +1 to 1 at the bottom for -1, so -0.5
        // becomes 0.75. A key from -1.5 to 1.5 is squeezed to fill 1 to 0.
        EXPECT_NEAR (levels.front(), c.firstLevel, 1.0e-5f) << c.lo;
        EXPECT_NEAR (levels.back(), c.lastLevel, 1.0e-5f) << c.hi;
        // The rescaling is for drawing only; the key's own samples have to stay as they were.
        EXPECT_EQ (samples, copy);
    }
}

//==============================================================================
TEST_F (WavetablePageTest, PlusMinusAndTheEndKeys)
{
    build();
    show();
    goTo (100);
    // Copied before the key is added, because adding it rebuilds the frames this would point into.
    std::vector<float> built (table->getFrame (100).getSamples(), table->getFrame (100).getSamples() + 256);
    // triggerClick() only posts the click, so nothing happens until messages are pumped.
    page->timeline.plusButton.triggerClick();
    pumpMessagesFor (30);
    EXPECT_EQ (keyPositions(), (std::vector<int> { 0, 100, 255 }));
    // The new key takes over the frame that was computed at 100, so adding a key does not alter
    // the sound at that point.
    for (int i : { 0, 64, 200 })
        EXPECT_NEAR (table->getWaveKey (1)->getSamples()[i], built[(size_t) i], 1.0e-4f);
    ASSERT_NE (page->getShownEditor(), nullptr);
    // Compared by address: the editor has to work on the table's own key, not on one that merely
    // looks the same.
    EXPECT_EQ (&page->getShownEditor()->getSource(), table->getWaveKey (1));
    EXPECT_FALSE (page->harmonics.isGreyed());

    // Only the inner markers remove their key.
    const auto& markers = page->timeline.getMarkers();
    ASSERT_EQ (markers.size(), 3);
    // The outer markers have no handler at all, so the keys at 0 and 255 cannot be removed by a
    // double-click.
    EXPECT_FALSE ((bool) markers[0]->onDoubleClick);
    EXPECT_TRUE ((bool) markers[1]->onDoubleClick);
    EXPECT_FALSE ((bool) markers[2]->onDoubleClick);

    // The page is still at frame 100, so minus removes the key just added. The frame is then
    // computed again and has no editor.
    page->timeline.minusButton.triggerClick();
    pumpMessagesFor (30);
    EXPECT_EQ (keyPositions(), (std::vector<int> { 0, 255 }));
    EXPECT_EQ (page->getShownEditor(), nullptr);
    EXPECT_EQ (page->getFrameEditors().size(), 2);
}

TEST_F (WavetablePageTest, AddFrameDoubleClickAddsAtTheHoveredFrameAndMovesThere)
{
    build();
    show();
    // Calls the handler directly with a known frame, which leaves out the conversion from mouse
    // position to frame that is tried further down.
    page->timeline.addFrameSlider.onAdd (60);
    EXPECT_EQ (keyPositions(), (std::vector<int> { 0, 60, 255 }));
    EXPECT_EQ (page->getCurrentFrame(), 60);
    ASSERT_NE (page->getShownEditor(), nullptr);
    EXPECT_EQ (page->getShownEditor()->getSource().getPosition(), 60);

    // A taken frame gets no second key: the page only moves there.
    page->setFramePosition (200);
    page->timeline.addFrameSlider.onAdd (60);
    EXPECT_EQ (keyPositions(), (std::vector<int> { 0, 60, 255 }));
    EXPECT_EQ (page->getCurrentFrame(), 60);
    EXPECT_EQ (page->getFrameEditors().size(), 3);

    // Through the mouse: hover over the timeline, double-click.
    auto& t = page->timeline;
    auto& add = t.addFrameSlider;
    // In the timeline's coordinates, 70 % of the way along the slider. That lies between the keys
    // at 60 and 255, so the new key becomes number 2 in the list.
    const juce::Point<float> at (add.getX() + add.getWidth() * 0.7f, (float) add.getY() + 40.0f);
    tvxtest::gui::Mouse mouse;
    mouse.move (t, at);
    mouse.move (t, at + juce::Point<float> (1.0f, 0.0f));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return add.isHovering(); }));
    // Read before the double-click, since this is the frame the key is expected to get.
    const int hovered = (int) add.getValue();
    mouse.doubleClick (t, at + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return table->getNumKeySources() == 4; }));
    EXPECT_EQ (keyPositions()[2], hovered);
    EXPECT_EQ (page->getCurrentFrame(), hovered);
}

TEST_F (WavetablePageTest, TheMorphSwitchSetsTheInterpolationAndRebuilds)
{
    build();
    show();
    EXPECT_EQ (inEditor (page->morphSwitch), juce::Rectangle<int> (1815, 168, 124, 85));
    tvxtest::gui::Mouse mouse;
    const int initial = table->getInterpolationType();
    // Each mode differs from the one before it, so every click is a real change and must publish
    // the table again.
    for (int mode : { 1 - initial, initial, 1 - initial })
    {
        const auto published = table->getPublicationCount();
        // The switch is 85 high: y 20 is in the upper half and picks mode 0, y 65 is in the lower
        // half and picks mode 1.
        mouse.click (page->morphSwitch, { 60.0f, mode == 0 ? 20.0f : 65.0f });
        EXPECT_EQ (table->getInterpolationType(), mode);
        EXPECT_GT (table->getPublicationCount(), published);
    }
    // Halfway between a sine and a ramp, a crossfade of samples and a spectral
    // morph are different cycles.
    page->morphSwitch.setValue (0, juce::sendNotificationSync);
    // Copied, because switching to mode 1 rebuilds frame 128.
    const std::vector<float> crossfade (table->getFrame (128).getSamples(), table->getFrame (128).getSamples() + 256);
    page->morphSwitch.setValue (1, juce::sendNotificationSync);
    // Two samples are added up, so the modes may happen to agree at one of them without failing
    // the test.
    EXPECT_GT (std::abs (crossfade[64] - table->getFrame (128).getSamples()[64]) + std::abs (crossfade[200] - table->getFrame (128).getSamples()[200]), 0.01f);

    // A table restored with the other mode shows it.
    auto state = TableState::getState (*table);
    // The switch stands at 1 here, so it reads 0 afterwards only if it follows the restored table.
    state.setProperty ("interpolation-type", 0, nullptr);
    ASSERT_TRUE (TableState::setState (*table, state));
    EXPECT_EQ ((int) page->morphSwitch.getValue(), 0);
}

//==============================================================================
TEST_F (WavetablePageTest, ControlsBindTheirOscillatorsParameters)
{
    for (int osc : { 0, 1 })
    {
        build (osc);
        const juce::String n (osc + 1);
        struct Control { int index; juce::String id; juce::Rectangle<int> bounds; };
        for (const auto& c : { Control { 0, "Osc" + n + "WavetablePosition", { 42, 281, 165, 258 } },
                               Control { 1, "LFOToTable" + n + "Position", { 42, 537, 165, 258 } },
                               Control { 2, "LFOToTable" + n + "Source", { 40, 710, 175, 43 } },
                               Control { 3, "OscMix", { 42, 804, 165, 258 } } })
        {
            auto* control = page->getControl (c.index);
            ASSERT_NE (control, nullptr);
            EXPECT_EQ (page->getControlParameterId (c.index), c.id);
            if (auto* knob = dynamic_cast<Tvx_Knob*> (control))
                EXPECT_EQ (knob->getParameter(), params.tree.getParameter (c.id)) << c.id;
            else
                EXPECT_TRUE (dynamic_cast<Tvx_Switch&> (*control).isBound()) << c.id;
            EXPECT_EQ (inEditor (*control), c.bounds) << c.id;
        }

        // The controls follow their parameters and write them.
        params.set (("LFOToTable" + n + "Position").toRawUTF8(), 0.25f);
        // The parameter starts at 0.5, so a control that ignored the change could not pass by
        // chance.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (page->getControl (1)->getValue() - 0.25) < 1.0e-4; }));
        show();
        tvxtest::gui::Mouse mouse;
        // A click on the switch's right half picks its second position (LFO 2).
        mouse.click (*page->getControl (2), { page->getControl (2)->getWidth() * 0.75f, page->getControl (2)->getHeight() * 0.5f });
        EXPECT_EQ (params.tree.getRawParameterValue ("LFOToTable" + n + "Source")->load(), 1.0f);
        // The other oscillator's source has to stay at its first choice, which shows that the page
        // writes only its own parameter.
        EXPECT_EQ (params.tree.getRawParameterValue (osc == 0 ? "LFOToTable2Source" : "LFOToTable1Source")->load(), 0.0f);
        // The parameters are a plain member of the fixture and are not remade by TearDown() and
        // SetUp(), so the first pass would otherwise leak into the second.
        params.set ("LFOToTable1Source", 0.0f);
        params.set ("LFOToTable2Source", 0.0f);
        TearDown();
        // Gives the next pass a fresh environment. After the last pass it pairs with the
        // TearDown() that the test framework itself calls.
        SetUp();
    }
}

//==============================================================================
TEST_F (WavetablePageTest, ADropImportsTheFirstFileAndARefusedOneChangesNothing)
{
    build();
    page->setFramePosition (0);
    // 2304 samples are nine cycles of 256. The factor is 2 pi / 256, so the first cycle is one
    // sine that peaks at 0.5 on sample 64; the other eight are a constant 0.2.
    const auto first = writeWav (root.getChildFile ("first.wav"), 2304, [] (int i) { return i < 256 ? 0.5f * std::sin ((float) i * 0.0245437f) : 0.2f; });
    const auto second = writeWav (root.getChildFile ("second.wav"), 2304, [] (int) { return -0.4f; });

    page->filesDropped ({ first.getFullPathName(), second.getFullPathName() }, 10, 10);
    // Nine cycles become nine keys 32 frames apart. The last would land on 256, past the end, and
    // sits at 255.
    EXPECT_EQ (keyPositions(), (std::vector<int> { 0, 32, 64, 96, 128, 160, 192, 224, 255 }));
    EXPECT_NEAR (table->getWaveKey (0)->getSamples()[64], 0.5f, 1.0e-3f);
    EXPECT_NEAR (table->getWaveKey (1)->getSamples()[10], 0.2f, 1.0e-3f);
    EXPECT_EQ (page->getFrameEditors().size(), 9);
    EXPECT_EQ (page->timeline.getMarkers().size(), 9);
    EXPECT_TRUE (page->getDropMessage().isEmpty());
    ASSERT_NE (page->getShownEditor(), nullptr);
    EXPECT_EQ (&page->getShownEditor()->getSource(), table->getWaveKey (0));

    const auto state = TableState::getState (*table);
    const auto shortFile = writeWav (root.getChildFile ("short.wav"), 1000, [] (int) { return 0.1f; });
    const auto text = root.getChildFile ("notes.wav");
    text.replaceWithText ("not a wave file");
    for (const auto& refused : { shortFile, text })
    {
        std::array<float, WavImport::samplesNeeded> unused;
        // The importer is asked directly for its reason, so the page is held to that exact text
        // without repeating it here. The array only receives samples and is not read.
        const auto expected = WavImport::readCycles (refused, unused).error;
        // A valid file comes second, which shows that the page does not fall back to it when the
        // first is refused.
        page->filesDropped ({ refused.getFullPathName(), first.getFullPathName() }, 10, 10);
        EXPECT_TRUE (TableState::getState (*table).isEquivalentTo (state)) << refused.getFileName();
        EXPECT_FALSE (expected.isEmpty());
        EXPECT_EQ (page->getDropMessage(), expected);
        EXPECT_EQ (page->getFrameEditors().size(), 9);
        ASSERT_NE (page->getShownEditor(), nullptr);
        EXPECT_EQ (&page->getShownEditor()->getSource(), table->getWaveKey (0));
    }
}

// A host restores a state on its own thread; the page rebuilds on the message thread.
TEST_F (WavetablePageTest, ATableReplacedOnAnotherThreadRebuildsThePageOnTheMessageThread)
{
    build();
    Wavetable other;
    other.addKeySource (50);
    other.addKeySource (120);
    // A new table already has its end keys, so the two added ones make four: 0, 50, 120 and 255.
    const auto state = TableState::getState (other);

    std::thread host ([&] { EXPECT_TRUE (TableState::setState (*table, state)); });
    // join() blocks the message thread, so restoring a state must not wait for that thread or the
    // test would hang here. The page can catch up only in the pumping below.
    host.join();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return page->getFrameEditors().size() == 4; }));
    EXPECT_EQ (page->timeline.getMarkers().size(), 4);
    // The restore replaced the keys, so the page's editors have to refer to the table's present
    // ones.
    EXPECT_EQ (&page->getFrameEditors()[2]->getSource(), table->getWaveKey (2));
}

//==============================================================================
TEST_F (WavetablePageTest, Snapshots)
{
    if (! hasDataArchive())
        GTEST_SKIP() << "no data archive built";

    build();
    show();
    page->setFramePosition (0);
    page->setDivisions (8, 4);
    page->palette.setValue (WaveshapePalette::triangle, juce::sendNotificationSync);
    tvxtest::gui::Mouse mouse;
    mouse.click (*page, cellCentre (2, 1));
    page->palette.setValue (WaveshapePalette::square, juce::sendNotificationSync);
    mouse.click (*page, cellCentre (5, 2));
    // Leaves the pointer over an unstamped cell, so the first picture contains the lit brush.
    mouse.move (*page, cellCentre (6, 0));
    pumpMessagesFor (50);
    const auto stamped = tvxtest::gui::saveSnapshot (*editor, "wavetable-page-stamped");
    // The brush cell is lit while the pointer is over it.
    const auto brush = cellCentre (6, 0).translated (30.0f, 120.0f - 40.0f).toInt(); // the page sits at y 120
    // Moves the pointer to another cell, so the second picture shows the same pixel without the
    // brush. Its brightness has to drop by more than 0.05.
    mouse.move (*page, cellCentre (0, 3));
    pumpMessagesFor (50);
    const auto unlit = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_GT (stamped.getPixelAt (brush.x, brush.y).getBrightness(), unlit.getPixelAt (brush.x, brush.y).getBrightness() + 0.05f);

    // Frame 100 lies between the keys at 0 and 255, which is what greys the faders in the next
    // picture.
    goTo (100);
    const auto greyed = tvxtest::gui::saveSnapshot (*editor, "wavetable-page-greyed-faders");
    EXPECT_TRUE (page->harmonics.isGreyed());

    page->viewSwitch.setValue (1, juce::sendNotificationSync);
    pumpMessagesFor (50);
    tvxtest::gui::saveSnapshot (*editor, "wavetable-page-3d");
    EXPECT_TRUE (page->visualiser.isVisible());
}
