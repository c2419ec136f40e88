/*
 * Drives a table page, its marker timeline and the 3D view with mouse events and
 * position-parameter changes, then checks geometry, state and pixels. The page tests share a
 * fixture: build() binds a fresh page to one table of a new table set, and show() puts its window
 * on the desktop where a test needs real mouse input. A position set on the message thread is
 * expected to act at once. Changes made on another thread, or announced by a marker, are awaited
 * by pumping messages. Tests that loop over cases run TearDown() and SetUp() themselves between
 * builds.
 */
#include "GuiTestSupport.h"
#include "TableEditorStandIn.h"
#include "StandInProcessor.h"

#include "Editor/TableEditor/TableComponentBase.h"
#include "Editor/TableEditor/WavetablePanel_LF.h"
#include "Engine/Tables/TableSet.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // The array index doubles as the table index: build (2) goes with setPosition (2, ...).
    // Entries 0 and 1 therefore have to stay the wavetables and 2 and 3 the LFO tables.
    const char* const positionIds[] = { "Osc1WavetablePosition", "Osc2WavetablePosition", "LFO1TablePosition", "LFO2TablePosition" };

    // The four table-position parameters on a parameter tree with an undo manager.
    struct PositionParameters : tvxtest::StandInProcessor
    {
        // Static because it runs while the tree member is still being initialised, so it must not
        // depend on other members.
        static juce::AudioProcessorValueTreeState::ParameterLayout layout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout l;
            // The range 0 to 255 gives one integer step per table frame, and each position starts
            // at frame 0.
            for (auto* id : positionIds)
                l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, id, 0, 255, 0));
            return l;
        }

        PositionParameters() : tree (*this, &undo, "TableTest", layout()) {}

        // The lookup result is dereferenced unchecked, so table has to be 0 to 3 and its ID has to
        // be in layout().
        juce::RangedAudioParameter& position (int table) { return *tree.getParameter (positionIds[table]); }
        // Parameters take normalised values, so the frame is converted first: frame 77 of 0 to 255
        // is sent as about 0.302. The call notifies listeners on the calling thread, which the
        // thread tests rely on.
        void setPosition (int table, int frame) { position (table).setValueNotifyingHost (position (table).convertTo0to1 ((float) frame)); }
        int getPosition (int table) { return (int) position (table).convertFrom0to1 (position (table).getValue()); }
        // The value the tree holds, which it takes from the parameter on its own timer.
        int storedPosition (int table)
        {
            // The default of -1 lies outside 0 to 255, so an entry not found in the tree can't be
            // mistaken for a stored frame.
            return (int) tree.state.getChildWithProperty ("id", positionIds[table]).getProperty ("value", -1);
        }

        // Declared before the tree, which holds its address: it is constructed first and destroyed
        // last.
        juce::UndoManager undo;
        juce::AudioProcessorValueTreeState tree;
    };

    using EditorStandIn = tvxtest::gui::TableEditorStandIn;

    struct Window : juce::Component
    {
        // The editor keeps its design coordinates and is shrunk by a transform; only the window
        // takes the scaled size. At 0.5 the window is 970 x 555.
        explicit Window (float scale)
        {
            addAndMakeVisible (editor);
            editor.setTransform (juce::AffineTransform::scale (scale));
            setSize (juce::roundToInt (1940 * scale), juce::roundToInt (1110 * scale));
        }

        EditorStandIn editor;
    };

    // A table page inside the stand-in editor, bound to one of a table set's tables.
    struct TablePageTest : tvxtest::gui::DataRootTest
    {
        // Table indices 0 and 1 get the wavetable background, the others the LFO one. The page is
        // placed in the editor before it is given its table, and each call starts with a new,
        // unedited table set.
        void build (int tableIndex, float scale = 1.0f)
        {
            window = std::make_unique<Window> (scale);
            window->editor.background = TableEditorLayout::getImage (
                tableIndex < 2 ? "Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg"
                               : "Wavetable-3D/backgrounds/waveform-editor-background-lfo-cropped.jpg");
            page = std::make_unique<TableViewPage> (&params.tree);
            window->editor.addAndMakeVisible (*page);
            // The page starts 120 pixels down and fills the rest of the 1110 design height, so
            // editor y equals page y plus 120.
            page->setBounds (0, 120, 1940, 990);
            tables = std::make_unique<TableSet>();
            table = tables->getTable (tableIndex);
            index = tableIndex;
            page->setTable (table);
        }

        // build() has to come first, as the window is dereferenced here.
        void show() { ASSERT_TRUE (tvxtest::gui::showOnDesktop (*window, { 0, 0 })); }

        // Also called by tests between cases, so it has to cope with a fixture that was set up but
        // not built, hence the null check. The page goes first, because it is bound to a table and
        // sits in the window, and the table set goes last.
        void TearDown() override
        {
            if (window != nullptr && window->isOnDesktop())
                window->removeFromDesktop();
            page.reset();
            window.reset();
            tables.reset();
            DataRootTest::TearDown();
        }

        // A rectangle of a page's descendant in the editor's design coordinates.
        juce::Rectangle<int> inEditor (juce::Component& c) const
        {
            // The scale transform sits on the editor itself, above these coordinates, so the same
            // rectangle is expected at scale 1 and at 0.5.
            return window->editor.getLocalArea (&c, c.getLocalBounds());
        }

        // Frames in the order the table lists its keys. The tests compare against ascending lists,
        // so this checks the sorting as well.
        std::vector<int> keyPositions() const
        {
            std::vector<int> v;
            for (auto* k : table->getKeySources())
                v.push_back (k->getPosition());
            return v;
        }

        // Read from the markers' own values rather than from their keys, so a marker that has
        // fallen out of step with the table shows up when compared with keyPositions().
        std::vector<int> markerPositions() const
        {
            std::vector<int> v;
            for (auto* m : page->timeline.getMarkers())
                v.push_back ((int) m->getValue());
            return v;
        }

        // The centre of a marker's window, in the marker's coordinates.
        static juce::Point<float> markerCentre (FramePositionSlider& m)
        {
            // The x comes from the slider's own value mapping; 30 pixels below the top is inside
            // the 70 pixel high hit area, so a press here grabs the marker.
            return { (float) m.getPositionOfValue (m.getValue()), (float) m.getHitArea().getY() + 30.0f };
        }

        // The first member, and so destroyed last: the page keeps using this parameter tree until
        // it is gone.
        PositionParameters params;
        std::unique_ptr<TableSet> tables;
        // Borrowed from the table set, not owned. It is valid only between build() and TearDown().
        TableBase* table = nullptr;
        int index = 0;
        std::unique_ptr<Window> window;
        std::unique_ptr<TableViewPage> page;
    };

    // Writes f (i) into the 256 samples of a wave key. The table's frames aren't rebuilt here, so
    // callers run rebuild() afterwards. A key that isn't a WaveSource fails the test and is left
    // untouched.
    void fillWaveKey (SourceBase* key, float (*f) (int))
    {
        auto* wave = dynamic_cast<WaveSource*> (key);
        ASSERT_NE (wave, nullptr);
        for (int i = 0; i < 256; ++i)
            wave->getSamples()[i] = f (i);
        // The spectrum is derived from the samples, so this has to follow the loop.
        wave->updateSpectrumFromSamples();
    }

    // State of a wavetable whose two default keys hold the same constant. Interpolating sample by
    // sample between equal keys gives that constant in the frames between too, so each frame is a
    // flat line.
    juce::ValueTree constantWavetable (float value)
    {
        Wavetable t;
        for (int k = 0; k < 2; ++k)
        {
            auto* key = t.getWaveKey (k);
            std::fill (key->getSamples(), key->getSamples() + 256, value);
            key->updateSpectrumFromSamples();
        }
        // Set before rebuild(), which computes the frames in between.
        t.setInterpolationType (TableBase::sampleWise);
        t.rebuild();
        return TableState::getState (t);
    }
}

//==============================================================================
// The 3D view: 86 frames drawn once into the cached image, the first faint, the
// last nearly opaque; a white highlight on the frame group of the position.
TEST (VisualiserView, EightySixFramesDrawnOnceFromFaintToOpaque)
{
    Visualiser v;
    // A fully transparent background means that any pixel with alpha above zero was put there by a
    // frame line.
    v.setBackgroundColour (juce::Colour (0x00ffffff));
    v.setSize (600, 451);
    v.showTable (false, constantWavetable (0.0f));
    // Taken after the table is shown, so the comparison below counts only renders caused by
    // painting.
    const int renders = v.getRenderCount();

    // Painting copies the image: no frame is drawn again.
    for (int i = 0; i < 3; ++i)
        v.createComponentSnapshot (v.getLocalBounds());
    EXPECT_EQ (v.getRenderCount(), renders);

    // Flat frames 3 pixels apart: one run of lit rows per drawn frame in a column
    // that every frame crosses, bottom (frame 0) to top (frame 255).
    juce::Image image (juce::Image::ARGB, 600, 451, true);
    {
        juce::Graphics g (image);
        v.paintEntireComponent (g, false);
    }
    // Holds the highest alpha of each run of lit rows, scanned from the bottom up. Row alphas 0,
    // 10, 25, 0, 30 would give { 25, 30 }. Lines that touched would merge into one run and lower
    // the count.
    std::vector<int> runPeaks;
    bool inRun = false;
    for (int y = 450; y >= 0; --y)
    {
        const int a = image.getPixelAt (300, y).getAlpha();
        if (a > 0 && ! inRun)
            runPeaks.push_back (a);
        else if (a > 0)
            runPeaks.back() = juce::jmax (runPeaks.back(), a);
        // Remembers whether this row was lit; an empty row ends the run, so the next lit row opens
        // a new one.
        inRun = a > 0;
    }
    // Every third frame from 0 to 255 is drawn: 255 / 3 + 1 = 86.
    ASSERT_EQ (runPeaks.size(), 86u);

    // Opacity 0.1 + 0.010195312 per drawn frame from the first; the key frames 0
    // and 255 (the ends) are redrawn in white over the stack.
    const auto opacity = [] (int drawn) { return 0.1 + drawn * 0.010195312; };
    // Runs 0 and 85 are the white highlights, so the nearest plain frames, 1 and 84, stand in for
    // the ends of the ramp.
    const double second = runPeaks[1], middle = runPeaks[43], lastButOne = runPeaks[84];
    // Comparing ratios cancels the line coverage the frames have in common. The expected values
    // are about 0.956 / 0.110 = 8.68 here and 0.538 / 0.110 = 4.89 for the middle frame.
    EXPECT_NEAR (lastButOne / second, opacity (84) / opacity (1), 1.0);
    EXPECT_NEAR (middle / second, opacity (43) / opacity (1), 0.6);
    // Compares colour only, within 20 per channel, because blending and edge smoothing shift the
    // values slightly. Alpha is left out, as it differs from frame to frame.
    const auto near = [&] (int y, juce::Colour c)
    {
        const auto p = image.getPixelAt (300, y);
        return std::abs (p.getRed() - c.getRed()) < 20 && std::abs (p.getGreen() - c.getGreen()) < 20
            && std::abs (p.getBlue() - c.getBlue()) < 20;
    };
    EXPECT_TRUE (near (377, juce::Colour (0xff83babe))); // frame 3 in the line colour
    EXPECT_TRUE (near (380, juce::Colours::white));      // frame 0 highlighted
}

TEST (VisualiserView, HighlightFollowsThePositionParameterFromAnyThread)
{
    // Declared before the view so that the parameter outlives the view attached to it.
    PositionParameters params;
    Visualiser v;
    v.setSize (600, 451);
    v.showTable (false, constantWavetable (0.5f));
    auto& p = params.position (0);

    // Without a position parameter (the browser's preview) the keys are highlighted.
    EXPECT_EQ (v.getHighlightedFrames(), (std::vector<int> { 0, 255 }));

    // Set before attaching, so the view can only learn of 77 by reading the parameter when it is
    // attached, not from a change message.
    params.setPosition (0, 77);
    v.attachTablePositionParameter (&p);
    EXPECT_EQ (v.getCurrentPosition(), 77); // taken at once
    // Only every third frame is drawn, so a position highlights the drawn frame at or below it: 77
    // - 77 % 3 = 75.
    EXPECT_EQ (v.getHighlightedFrames(), (std::vector<int> { 75 }));

    // Both sides of a group border (2 and 3) and of the last one: 254 belongs to 252, while 255 is
    // a drawn frame of its own.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 2, 0 }, { 3, 3 }, { 4, 3 }, { 254, 252 }, { 255, 255 } };
    for (auto [position, drawn] : cases)
    {
        params.setPosition (0, position);
        EXPECT_EQ (v.getHighlightedFrames(), (std::vector<int> { drawn })) << position;
    }

    std::thread other ([&] { params.setPosition (0, 130); });
    // The parameter has changed by the time join() returns, so what the pumping waits for is the
    // view's update on the message thread.
    other.join();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return v.getCurrentPosition() == 130; }));
    EXPECT_EQ (v.getHighlightedFrames(), (std::vector<int> { 129 }));
}

TEST (VisualiserView, FilesLoadByExtensionAndUnusableFilesClearThePreview)
{
    const auto folder = tvxtest::makeScratchFolder ("visualiser-files");

    Wavetable wave;
    // Together with the default keys at the ends this gives keys at 0, 32 and 255.
    wave.addKeySource (32);
    ASSERT_TRUE (varnek::saveGzippedValueTree (TableState::getState (wave), folder.getChildFile ("keys.vkwv")));

    // An LFO shape at the top of its square everywhere: value 1.
    LFOTable lfo;
    // Both keys get the same flat line, so the frames between them are flat as well.
    for (int k = 0; k < 2; ++k)
    {
        auto tree = TableState::getKeyState (*lfo.getLineKey (k));
        // The default points are removed through the key's state tree first; otherwise the two new
        // points would join the old shape instead of replacing it.
        tree.removeAllChildren (nullptr);
        lfo.getLineKey (k)->addPoint (0.0f, 0.0f, 0.0f);
        lfo.getLineKey (k)->addPoint (1.0f, 0.0f, 0.0f);
    }
    ASSERT_TRUE (varnek::saveGzippedValueTree (TableState::getState (lfo), folder.getChildFile ("top.shape")));

    // A wavetable with one key, which no table takes.
    auto refused = TableState::getState (wave);
    // Removed from the back: taking out child 1 first would shift child 2 down to index 1, and the
    // second call would miss it.
    refused.removeChild (2, nullptr);
    refused.removeChild (1, nullptr);
    ASSERT_TRUE (varnek::saveGzippedValueTree (refused, folder.getChildFile ("one-key.vkwv")));
    // The extension is a valid one, so this file can only be rejected because of its content.
    ASSERT_TRUE (folder.getChildFile ("garbage.vkwv").replaceWithText ("not a table"));

    Visualiser v;
    v.setBackgroundColour (juce::Colour (0x00ffffff));
    v.setSize (600, 451);

    v.showFile (folder.getChildFile ("keys.vkwv").getFullPathName());
    EXPECT_FALSE (v.isLfoMode());
    // Key 32 is highlighted on the drawn frame at or below it, 30.
    EXPECT_EQ (v.getHighlightedFrames(), (std::vector<int> { 0, 30, 255 }));

    v.showFile (folder.getChildFile ("top.shape").getFullPathName());
    EXPECT_TRUE (v.isLfoMode());
    EXPECT_FLOAT_EQ (v.getFrame (100)[17], 1.0f);
    {
        // Value 1 lies on the bottom edge of its frame's rectangle.
        juce::Image image (juce::Image::ARGB, 600, 451, true);
        juce::Graphics g (image);
        v.paintEntireComponent (g, false);
        // The topmost frame's line is its rectangle's bottom edge; nothing above.
        const auto area = v.getFrameArea (255);
        const int x = (int) area.getCentreX();
        EXPECT_GT (image.getPixelAt (x, (int) area.getBottom()).getAlpha(), 0);
        // Stops two pixels short of the edge to leave room for the thickness and smoothing of the
        // line.
        for (int y = 0; y < (int) area.getBottom() - 2; ++y)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << y;
    }

    for (auto* name : { "one-key.vkwv", "garbage.vkwv", "missing.vkwv", "" })
    {
        // A good file is shown first each time, so empty results have to come from clearing and
        // not from a view that never held anything.
        v.showFile (folder.getChildFile ("keys.vkwv").getFullPathName());
        v.showFile (juce::String (name).isEmpty() ? juce::String() : folder.getChildFile (name).getFullPathName());
        EXPECT_TRUE (v.getKeyPositions().empty()) << name;
        EXPECT_TRUE (v.getHighlightedFrames().empty()) << name;
        bool allZero = true;
        for (int f = 0; f < 256; ++f)
            for (auto s : v.getFrame (f))
                allZero = allZero && s == 0.0f;
        EXPECT_TRUE (allZero) << name;
    }
    folder.deleteRecursively();
}

TEST (VisualiserView, BelowFortyPixelsFramesHaveNoSize)
{
    // 39 is the largest size below the limit. Pairing it with 200 shows that width and height are
    // judged separately.
    for (auto size : { juce::Point<int> (30, 30), juce::Point<int> (39, 200), juce::Point<int> (200, 39), juce::Point<int> (0, 0) })
    {
        Visualiser v;
        v.setSize (size.x, size.y);
        v.showTable (true, TableState::getState (LFOTable()));
        // Painting at these sizes has to work too. A component of zero size has no area to take a
        // snapshot of, so that case is left out.
        if (size.x > 0)
            v.createComponentSnapshot (v.getLocalBounds());
        const auto area = v.getFrameArea (255);
        // For 39 x 200 the frame has no width but does have a height; for 200 x 39 it is the other
        // way round.
        EXPECT_TRUE (size.x >= 40 ? area.getWidth() > 0 : area.getWidth() == 0.0f) << size.toString();
        EXPECT_TRUE (size.y >= 40 ? area.getHeight() > 0 : area.getHeight() == 0.0f) << size.toString();
    }
}

//==============================================================================
TEST_F (TablePageTest, LayoutInTheEditorsDesignCoordinatesAtBothScales)
{
    // One set of numbers serves both scales, because the rectangles are measured below the scaling
    // transform.
    for (float scale : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (scale);
        build (0, scale);
        // The key is added directly on the table; updateFrameEditors() then brings the markers in
        // line with it, and 128 is expected among them below.
        table->addKeySource (128);
        page->updateFrameEditors();
        auto& t = page->timeline;

        EXPECT_EQ (inEditor (t), juce::Rectangle<int> (327, 193, 1388, 165));
        EXPECT_EQ (window->editor.getLocalArea (page.get(), page->getDrawingArea()), juce::Rectangle<float> (327, 378, 1375, 451));
        EXPECT_EQ (inEditor (page->visualiser), juce::Rectangle<int> (327, 378, 1375, 451));
        EXPECT_EQ (inEditor (page->xDivisionSlider), juce::Rectangle<int> (416, 848, 251, 34));
        EXPECT_EQ (inEditor (page->yDivisionSlider), juce::Rectangle<int> (267, 551, 43, 195));
        EXPECT_EQ (inEditor (page->viewSwitch).getRight(), 1702);
        EXPECT_EQ (inEditor (page->viewSwitch).getY(), 848);
        EXPECT_EQ (window->editor.getLocalArea (page.get(), page->getKnobBounds ({ 124, 341 })), juce::Rectangle<int> (42, 281, 165, 258));
        EXPECT_EQ (inEditor (t.positionSlider), juce::Rectangle<int> (358, 301, 1330, 65));
        EXPECT_EQ (inEditor (t.addFrameSlider), juce::Rectangle<int> (328, 197, 1389, 104));

        // Each marker takes the mouse over 116 x 70 around its window, which the
        // window strip draws centred at 58 + (1389 - 116) x frame / 255.
        ASSERT_EQ (markerPositions(), (std::vector<int> { 0, 128, 255 }));
        for (auto* m : t.getMarkers())
        {
            EXPECT_EQ (inEditor (*m), juce::Rectangle<int> (328, 197, 1389, 104));
            // The cast drops the fraction. For frame 128, 1273 x 128 / 255 is 638.996, so the
            // centre is 58 + 638 = 696; for frame 255 it is 58 + 1273 = 1331.
            const int centre = 58 + (int) (1273.0 * m->getValue() / 255.0);
            EXPECT_EQ (m->getHitArea().getX(), centre - 58) << m->getValue();
            EXPECT_EQ (m->getHitArea().getWidth(), 116);
            EXPECT_EQ (m->getHitArea().getHeight(), 70);
        }
        // Gives the next scale a fresh fixture. The SetUp() after the last pass balances the
        // TearDown() that the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F (TablePageTest, DivisionSlidersChooseTheCellsAndTheBrushIsTheCellUnderTheMouse)
{
    build (0);

    // Slider value v stands for 2 to the power v cells across the 1375 pixel wide drawing area: 3
    // gives 8 cells of 171.875 pixels, 5 gives 32 of 42.96875.
    struct Case { int value, cells; float width; };
    for (auto c : { Case { 0, 1, 1375.0f }, Case { 1, 2, 687.5f }, Case { 3, 8, 171.875f }, Case { 5, 32, 42.96875f } })
    {
        page->xDivisionSlider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (page->getGridX(), c.cells);
        EXPECT_FLOAT_EQ (page->getCellWidth(), c.width);
        EXPECT_FLOAT_EQ (page->getSnapToleranceX(), 0.35f * c.width);
        EXPECT_EQ ((int) page->getCells().size(), c.cells * page->getGridY());
    }
    page->xDivisionSlider.setValue (3, juce::sendNotificationSync);
    // 0.35 x 171.875 pixels.
    EXPECT_FLOAT_EQ (page->getSnapToleranceX(), 60.15625f);
    // One row only, so a cell's index in getCells() is simply its column, which the brush cases
    // below rely on.
    page->yDivisionSlider.setValue (0, juce::sendNotificationSync);
    EXPECT_EQ (page->getCells().size(), 8u);
    EXPECT_EQ (page->getCells().front(), page->getDrawingArea().withWidth (171.875f));

    show();
    tvxtest::gui::Mouse mouse;
    const auto area = page->getDrawingArea();
    struct Brush { float x; int cell; };
    // A cell holds its left edge, not its right one.
    for (auto b : { Brush { area.getX(), 0 }, Brush { area.getX() + 171.875f, 1 }, Brush { area.getX() + 171.8f, 0 },
                    Brush { area.getRight() - 0.5f, 7 }, Brush { area.getX() - 1.0f, -1 } })
    {
        mouse.move (*page, { b.x, area.getCentreY() });
        if (b.cell < 0)
            EXPECT_TRUE (page->getBrushCell().isEmpty()) << b.x;
        else
            EXPECT_EQ (page->getBrushCell(), page->getCells()[(size_t) b.cell]) << b.x;
    }
    mouse.move (*page, { area.getCentreX(), area.getCentreY() });
    EXPECT_FALSE (page->getBrushCell().isEmpty());
    // Still on the page but 3 pixels below the drawing area, so the highlight has to go without
    // the mouse leaving the page.
    mouse.move (*page, { area.getCentreX(), area.getBottom() + 3.0f });
    EXPECT_TRUE (page->getBrushCell().isEmpty());

    // Leaving the page straight from a cell (at a grid of 1 x 1 the cell is the
    // whole area) takes the highlight with it.
    page->xDivisionSlider.setValue (0, juce::sendNotificationSync);
    mouse.move (*page, { area.getCentreX(), area.getCentreY() });
    ASSERT_FALSE (page->getBrushCell().isEmpty());
    // The page's origin is (0, 120) in the editor, so this point is (-5, 115), beyond both its
    // left and its top edge.
    const auto outside = window->editor.getLocalPoint (page.get(), juce::Point<int> (0, 0)) - juce::Point<int> (5, 5);
    ASSERT_FALSE (page->getBounds().contains (outside));
    mouse.move (window->editor, outside.toFloat());
    EXPECT_TRUE (page->getBrushCell().isEmpty());
}

TEST_F (TablePageTest, TheGridShowsOnlyWhereAKeyFrameEditorWouldShow)
{
    build (0);
    // Value 1 makes two columns, so a single vertical line runs through the middle of the area,
    // where the pixel is read.
    page->xDivisionSlider.setValue (1, juce::sendNotificationSync);

    // The middle vertical grid line, near the top of the drawing area.
    const auto area = page->getDrawingArea();
    const juce::Point<int> onLine ((int) area.getCentreX(), (int) area.getY() + 12);
    // Paints the whole page anew on each call, so the colour reflects the position and view set
    // just before.
    const auto pixel = [&] { return page->createComponentSnapshot (page->getLocalBounds()).getPixelAt (onLine.x, onLine.y); };

    struct Case { int frame, view; bool shown; };
    juce::Colour withGrid, withoutGrid;
    // With the default keys at 0 and 255 only, frame 100 has no key and its editor stays hidden
    // even in the 2D view. Frame 0 in view 1 shows that a key frame alone isn't enough either.
    for (auto c : { Case { 0, 0, true }, Case { 100, 0, false }, Case { 0, 1, false }, Case { 255, 0, true } })
    {
        params.setPosition (0, c.frame);
        page->viewSwitch.setValue (c.view, juce::sendNotificationSync);
        EXPECT_EQ (page->isEditorShown(), c.shown) << c.frame << " " << c.view;
        // The pixel is compared in the 2D view only, since in view 1 the 3D image would change it
        // regardless of the grid.
        if (c.view == 0)
            (c.shown ? withGrid : withoutGrid) = pixel();
    }
    EXPECT_NE (withGrid, withoutGrid);
}

TEST_F (TablePageTest, TheFrameBufferHoldsAllSamplesOfTheCurrentFrame)
{
    // One wavetable and one LFO table.
    for (int t : { 0, 2 })
    {
        build (t);
        for (int frame : { 0, 77, 254, 255 })
        {
            params.setPosition (t, frame);
            EXPECT_EQ (page->getCurrentFrame(), frame);
            // Compared byte for byte: the page has to hold an exact copy of the table's frame, on
            // key frames (0 and 255) as well as on interpolated ones.
            EXPECT_EQ (std::memcmp (page->getFrameBuffer().data(), table->getFrame (frame).getSamples(), 256 * sizeof (float)), 0)
                << t << " " << frame;
        }
        TearDown();
        SetUp();
    }
}

TEST_F (TablePageTest, APositionDragIsOneUndoStepAndOtherThreadsMoveEverything)
{
    build (0);
    show();
    params.setPosition (0, 40);
    // The tree takes the value over on a timer. Clearing the history before that would let the
    // late write of 40 in as an extra undo step.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return params.storedPosition (0) == 40; }));
    params.undo.clearUndoHistory();
    juce::ValueTree marker ("Marker");
    params.undo.beginNewTransaction();
    // An unrelated change opens the history. A drag that failed to start its own transaction would
    // be merged into this one and leave one step in total instead of two.
    marker.setProperty ("m", 1, &params.undo);

    auto& slider = page->timeline.positionSlider;
    const float y = (float) slider.getHeight() * 0.5f;
    // The slider maps 0 to 255 onto 1270 pixels after a 30 pixel margin, so frame 40 sits at about
    // x = 229.
    const float from = 30.0f + 1270.0f * 40.0f / 255.0f;
    tvxtest::gui::Mouse().dragFromTo (slider, { from, y }, { from + 400.0f, y });
    const int reached = params.getPosition (0);
    // 400 pixels are about 80 frames (400 x 255 / 1270), so the drag ends near 120.
    EXPECT_NEAR (reached, 40 + 400 * 255 / 1270, 2);
    EXPECT_EQ (page->getCurrentFrame(), reached);

    // The drag can be undone only once the tree has stored its value, so wait for that before
    // counting.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return params.storedPosition (0) == reached; }));
    int steps = 0;
    while (params.undo.undo())
        ++steps;
    // One step is the marker property set before the drag, which leaves exactly one for the drag
    // itself.
    EXPECT_EQ (steps - 1, 1);
    pumpMessagesFor (50);
    EXPECT_EQ (params.getPosition (0), 40);

    // From another thread: slider, highlight and frame follow on the message thread.
    page->viewSwitch.setValue (1, juce::sendNotificationSync);
    // The position changes off the message thread, so the slider and the page are polled while
    // messages are pumped instead of being read at once.
    std::thread other ([&] { params.setPosition (0, 200); });
    other.join();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return page->getCurrentFrame() == 200; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return (int) slider.getValue() == 200; }));
    // 200 - 200 % 3 = 198, the drawn frame at or below the position.
    EXPECT_EQ (page->visualiser.getHighlightedFrames(), (std::vector<int> { 198 }));
    EXPECT_EQ (std::memcmp (page->getFrameBuffer().data(), table->getFrame (200).getSamples(), 256 * sizeof (float)), 0);
}

TEST_F (TablePageTest, LfoPagesHaveNoAddFrameTools)
{
    build (2);
    table->addKeySource (64);
    page->updateFrameEditors();
    auto& t = page->timeline;
    EXPECT_FALSE (t.areAddFrameToolsShown());
    // 64 carries a key and 100 doesn't: on a wavetable the first would bring up the minus button
    // and the second the plus button.
    for (int frame : { 64, 100 })
    {
        params.setPosition (2, frame);
        EXPECT_FALSE (t.plusButton.isShowing() || t.minusButton.isShowing()) << frame;
    }
    EXPECT_EQ (markerPositions(), (std::vector<int> { 0, 64, 255 }));

    // Bound to a wavetable again, the tools are back under the markers.
    page->setTable (tables->getTable (0));
    EXPECT_TRUE (t.areAddFrameToolsShown());
    // Later children are drawn in front and get the mouse first, so the add slider has to have a
    // lower index than the markers or it would cover them.
    EXPECT_LT (t.getIndexOfChildComponent (&t.addFrameSlider), t.getIndexOfChildComponent (t.getMarkers().getFirst()));
    // The page now shows table 0, so it is parameter 0 that has to bring up the button, not
    // parameter 2 used above.
    params.setPosition (0, 100);
    EXPECT_TRUE (t.plusButton.isVisible());
}

TEST_F (TablePageTest, PlusBesideThePointerOnEmptyFramesMinusOnKeyFramesNeitherAtTheEnds)
{
    build (0);
    table->addKeySource (64);
    page->updateFrameEditors();
    auto& t = page->timeline;
    const auto& s = t.positionSlider;

    struct Case { int frame; int button; }; // 0 none, 1 plus, -1 minus
    // The end keys can be neither removed nor added again, so 0 and 255 show no button, while
    // their neighbours 1 and 254 are empty and show plus.
    for (auto c : { Case { 0, 0 }, Case { 255, 0 }, Case { 64, -1 }, Case { 100, 1 }, Case { 1, 1 }, Case { 254, 1 } })
    {
        params.setPosition (0, c.frame);
        // The pointer's centre is 30 pixels of margin plus the frame's share of 1270: frame 100
        // gives 30 + 498 = 528 from the slider's left edge.
        const int pointerX = s.getX() + 30 + (int) (c.frame / 255.0 * 1270.0);
        const int centreY = s.getY() + 65 - 32 + 16 - 8;
        EXPECT_EQ (t.plusButton.isVisible(), c.button == 1) << c.frame;
        EXPECT_EQ (t.minusButton.isVisible(), c.button == -1) << c.frame;
        if (c.button == 1)
        {
            EXPECT_EQ (t.plusButton.getBounds().getCentre(), juce::Point<int> (pointerX + 15 + 30, centreY)) << c.frame;
        }
        if (c.button == -1)
        {
            EXPECT_EQ (t.minusButton.getBounds().getCentre(), juce::Point<int> (pointerX - 15 - 30, centreY)) << c.frame;
        }
        EXPECT_EQ (t.plusButton.getWidth(), 29);
        EXPECT_EQ (t.plusButton.getHeight(), 27);
    }
}

//==============================================================================
TEST (FrameMarkers, ACollisionMovesUpThenDownNeverOntoATakenFrame)
{
    // The frame asked for, the frames already taken and the frame expected. The search goes up
    // first and turns down only when nothing above is free: from 253 with 252 to 255 taken, 254
    // and 255 fail, then 252, and 251 is the answer.
    struct Case { int onto; std::vector<int> taken; int lands; };
    const Case cases[] = {
        { 100, { 0, 100, 255 }, 101 },
        { 100, { 0, 100, 101, 255 }, 102 },
        { 255, { 0, 255 }, 254 },
        { 0, { 0, 255 }, 1 },
        { 254, { 0, 254, 255 }, 253 },           // the nearest free frame below
        { 253, { 0, 252, 253, 254, 255 }, 251 },
        { 70, { 0, 255 }, 70 },                  // a free frame is kept
    };
    for (const auto& c : cases)
        EXPECT_EQ (FramePositionSlider::resolveCollision (c.onto, c.taken), c.lands) << c.onto;
}

TEST (FrameMarkers, ThumbnailsScaleOnlyWhatTheyDrawAndNeverWriteTheKey)
{
    struct Case { const char* name; float (*sample) (int); float first, middle; };
    // Levels run from 0 for sample value 1 to 1 for value -1. The ramp exceeds that range and is
    // scaled for the thumbnail, so -3 lands on 1 and its middle, close to zero, on about 0.5. A
    // constant ends up on the centre line.
    const Case cases[] = {
        { "in range", [] (int i) { return i < 128 ? 1.0f : -1.0f; }, 0.0f, 1.0f },
        { "ramp -3..3", [] (int i) { return -3.0f + 6.0f * (float) i / 255.0f; }, 1.0f, 0.5f },
        { "constant 5", [] (int) { return 5.0f; }, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        WaveSource key;
        for (int i = 0; i < 256; ++i)
            key.getSamples()[i] = c.sample (i);
        // If this sample counted towards the scaling, 40 would squash the first case and its level
        // for value 1 would no longer be 0.
        key.getSamples()[300] = 40.0f; // beyond the cycle: neither scaled nor read
        // Copies 512 samples, past the 256 of the cycle, so that a write to the stray sample at
        // 300 would be noticed too.
        std::array<float, 512> before;
        std::copy_n (key.getSamples(), 512, before.begin());

        const auto levels = FramePositionSlider::thumbnailLevels (key);
        EXPECT_FLOAT_EQ (levels[0], c.first) << c.name;
        EXPECT_NEAR (levels[128], c.middle, 0.01f) << c.name;
        for (auto l : levels)
            EXPECT_TRUE (l >= 0.0f && l <= 1.0f) << c.name;
        EXPECT_EQ (std::memcmp (before.data(), key.getSamples(), sizeof (before)), 0) << c.name;
    }

    // Line keys: value 1 at the top, as rendered.
    LineSource line (10);
    const auto levels = FramePositionSlider::thumbnailLevels (line);
    // Steps of 15 hit both ends, 0 and 255, and 16 samples in between.
    for (int i = 0; i < 256; i += 15)
        EXPECT_FLOAT_EQ (levels[(size_t) i], 1.0f - line.getSamples()[i]) << i;
}

TEST_F (TablePageTest, DraggedMarkersBumpOffTakenFramesAndTheEndsStay)
{
    for (int t : { 0, 2 })
    {
        SCOPED_TRACE (t);
        build (t);
        table->addKeySource (64);
        table->addKeySource (100);
        page->updateFrameEditors();
        show();
        auto& markers = page->timeline.getMarkers();
        ASSERT_EQ (markerPositions(), (std::vector<int> { 0, 64, 100, 255 }));
        EXPECT_FALSE (markers[0]->isDraggable());
        EXPECT_TRUE (markers[1]->isDraggable());
        EXPECT_FALSE (markers[3]->isDraggable());

        // The first key stays where it is however far it is dragged.
        tvxtest::gui::Mouse mouse;
        // End keys are fixed, so the drag of 300 pixels below is expected to change nothing.
        auto* first = markers[0];
        mouse.dragFromTo (*first, markerCentre (*first), markerCentre (*first) + juce::Point<float> (300.0f, 0.0f));
        // Gives a move announced by message the chance to arrive; checking at once could miss it.
        pumpMessagesFor (30);
        EXPECT_EQ (keyPositions()[0], 0);

        // 64 dragged onto 100 lands on 101; the release moves the key, the table
        // re-sorts, and the position parameter goes there.
        auto* dragged = page->timeline.getMarkers()[1];
        const auto start = markerCentre (*dragged);
        // The mouse travel for one frame while dragging a marker, about 5.2 pixels.
        const float pixelsPerFrame = 1330.0f / 255.0f;
        // 36.2 frames from 64 is 100.2, which aims at frame 100 with a little margin against
        // rounding. That frame is taken, so the key goes to 101.
        mouse.dragFromTo (*dragged, start, start + juce::Point<float> (36.2f * pixelsPerFrame, 0.0f));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return params.getPosition (t) == 101; }));
        // The moved key has passed the one at 100 and is now the third in the list.
        EXPECT_EQ (keyPositions(), (std::vector<int> { 0, 100, 101, 255 }));
        EXPECT_EQ (page->getCurrentFrame(), 101);
        EXPECT_EQ (markerPositions(), (std::vector<int> { 0, 100, 101, 255 }));
        EXPECT_EQ (std::memcmp (page->getFrameBuffer().data(), table->getFrame (101).getSamples(), 256 * sizeof (float)), 0);

        // Onto the last key: one frame short of it.
        auto* again = page->timeline.findMarker (101);
        ASSERT_NE (again, nullptr);
        // 101 + 200 goes past the end and stops at 255. The last key is there and nothing is free
        // above, so the search goes down to 254.
        mouse.dragFromTo (*again, markerCentre (*again), markerCentre (*again) + juce::Point<float> (200.0f * pixelsPerFrame, 0.0f));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return params.getPosition (t) == 254; }));
        EXPECT_EQ (keyPositions(), (std::vector<int> { 0, 100, 254, 255 }));
        TearDown();
        SetUp();
    }
}

TEST_F (TablePageTest, HoverShowsTheAddWindowAndADoubleClickAsksForThatFrame)
{
    build (0);
    show();
    std::vector<int> added;
    // Records the requested frames instead of adding keys, so the table stays the same for the
    // rest of the test.
    page->timeline.addFrameSlider.onAdd = [&] (int frame) { added.push_back (frame); };

    auto& t = page->timeline;
    auto& add = t.addFrameSlider;
    // Over the timeline, away from every marker.
    const juce::Point<float> at (add.getX() + add.getWidth() * 0.4f, (float) add.getY() + 40.0f);
    tvxtest::gui::Mouse mouse;
    mouse.move (t, at);
    mouse.move (t, at + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (add.isHovering());
    // The same mapping from x to value as the slider's own, cut to a whole frame. The extra 1 is
    // the second mouse move.
    const int expected = (int) add.proportionOfLengthToValue ((at.x + 1.0f - (float) add.getX()) / (float) add.getWidth());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return (int) add.getValue() == expected; }));
    // The window strip is decoded on a worker thread and drawn once it has arrived.
    ASSERT_TRUE (pumpMessagesUntil ([] { return DataArchive::getShared().getPendingCount() == 0; }));
    tvxtest::gui::saveSnapshot (*window, "table-page-add-hover");

    // The window strip's frame for the hovered frame, at 0.4 of its opacity.
    const auto strip = TableEditorLayout::getImage ("Wavetable-3D/screen/position-window-fluid-blue.png");
    // The strip stacks 256 equally high pictures, one per frame.
    const int frameHeight = strip.getHeight() / 256;
    // Sums the alpha over a rectangle. The sum scales with opacity, so the same picture drawn at
    // 0.4 gives 0.4 times the strip's own sum, wherever it is placed.
    const auto coverage = [] (const juce::Image& image, juce::Rectangle<int> r)
    {
        double sum = 0.0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                sum += image.getPixelAt (x, y).getFloatAlpha();
        return sum;
    };
    const int shown = (int) (255.0 * add.valueToProportionOfLength (add.getValue()));
    const double stripCoverage = coverage (strip, { 0, shown * frameHeight, strip.getWidth(), frameHeight });
    // The sum is the divisor below, and an empty picture would make the ratio meaningless.
    ASSERT_GT (stripCoverage, 0.0);
    const auto hovering = add.createComponentSnapshot (add.getLocalBounds());
    EXPECT_NEAR (coverage (hovering, hovering.getBounds()) / stripCoverage, 0.4, 0.03);

    mouse.doubleClick (t, at + juce::Point<float> (1.0f, 0.0f));
    EXPECT_EQ (added, (std::vector<int> { expected }));

    // Leaving the timeline hides the window.
    mouse.move (*page, page->getDrawingArea().getCentre());
    EXPECT_FALSE (add.isHovering());
    const auto away = add.createComponentSnapshot (add.getLocalBounds());
    EXPECT_EQ (coverage (away, away.getBounds()), 0.0);
}

TEST_F (TablePageTest, AMarkersLateMessageDoesNothingAndMarkersGoBeforeTheirKeys)
{
    build (0);
    table->addKeySource (90);
    page->updateFrameEditors();
    // Away from 90, so a late message that still moved the position to its marker's frame would be
    // visible.
    params.setPosition (0, 30);

    int moved = 0;
    page->timeline.onKeyMoved = [&] { ++moved; };
    // After the editors are cleared this is only an address to compare; nothing may read through
    // it any more.
    auto* stale = page->timeline.findMarker (90);
    ASSERT_NE (stale, nullptr);
    page->clearFrameEditors();
    EXPECT_TRUE (page->timeline.getMarkers().isEmpty());

    // The message of a marker that is gone, delivered late.
    page->timeline.changeListenerCallback (stale);
    // Lets follow-up messages run before checking that nothing has moved.
    pumpMessagesFor (30);
    EXPECT_EQ (params.getPosition (0), 30);
    EXPECT_EQ (moved, 0);
}

TEST_F (TablePageTest, RevertRestoresTheOwnStateOrLeavesANeverLoadedTableBound)
{
    // A table that was never loaded has no saved state to go back to, so revert() has to keep its
    // edits. A loaded one returns to the state it was loaded with.
    struct Case { const char* name; bool loaded; };
    for (auto c : { Case { "never loaded", false }, Case { "loaded", true } })
    {
        SCOPED_TRACE (c.name);
        build (0);
        if (c.loaded)
        {
            Wavetable source;
            source.addKeySource (40);
            auto state = TableState::getState (source);
            state.setProperty ("name", "Loaded", nullptr);
            ASSERT_TRUE (TableState::setState (*table, state));
            page->updateFrameEditors();
        }
        const auto savedKeys = keyPositions();
        const auto savedFrame = TableState::getState (*table);

        table->addKeySource (180);
        // Picks the key just added. With saved keys { 0, 40, 255 } the list is now { 0, 40, 180,
        // 255 } and index 2 is 180; with { 0, 255 } index 1 is 180.
        fillWaveKey (table->getKeySource ((int) savedKeys.size() - 1), [] (int i) { return i < 20 ? 0.9f : -0.2f; });
        // The frames have to be computed from the edited key before the page and its buffer are
        // refreshed from them.
        table->rebuild();
        page->updateFrameEditors();
        const auto editedKeys = keyPositions();
        params.setPosition (0, 180);
        // A copy, not a reference, because revert() may overwrite the page's buffer.
        const std::array<float, 256> editedFrame = page->getFrameBuffer();

        page->revert();

        if (c.loaded)
        {
            EXPECT_EQ (keyPositions(), savedKeys);
            // Compares the whole state, including the name set above, and not just the key frames.
            EXPECT_TRUE (TableState::getState (*table).isEquivalentTo (savedFrame));
            EXPECT_NE (std::memcmp (page->getFrameBuffer().data(), editedFrame.data(), sizeof (editedFrame)), 0);
        }
        else
        {
            EXPECT_EQ (keyPositions(), editedKeys);
            EXPECT_EQ (std::memcmp (page->getFrameBuffer().data(), editedFrame.data(), sizeof (editedFrame)), 0);
        }

        // The markers are the table's keys, whichever way it went.
        EXPECT_EQ (markerPositions(), keyPositions());
        for (auto* m : page->timeline.getMarkers())
        {
            const auto keys = table->getKeySources();
            // Each marker has to refer to a key the table owns now. One still bound to a key
            // replaced by revert() would point at something that is gone.
            EXPECT_NE (std::find (keys.begin(), keys.end(), &m->getKeySource()), keys.end());
        }
        // The position stays at 180 through the revert, so the buffer has to match whatever the
        // table now has at that frame.
        EXPECT_EQ (std::memcmp (page->getFrameBuffer().data(), table->getFrame (180).getSamples(), 256 * sizeof (float)), 0);
        TearDown();
        SetUp();
    }
}

//==============================================================================
// A page on a live wavetable and a live LFO table, 2D and 3D, at both scales.
TEST_F (TablePageTest, Snapshots)
{
    // The backgrounds and strips come from the data archive, so pictures taken without it would be
    // of no use.
    if (! hasDataArchive())
        GTEST_SKIP() << "no data archive built";

    for (int t : { 0, 2 })
    {
        for (float scale : { 1.0f, 0.5f })
        {
            build (t, scale);
            if (t == 0)
            {
                // A square wave at 0.8 and -0.8 that is easy to recognise in the picture.
                fillWaveKey (table->addKeySource (100), [] (int i) { return i < 128 ? 0.8f : -0.8f; });
                table->rebuild();
            }
            else
            {
                auto* key = dynamic_cast<LineSource*> (table->addKeySource (128));
                ASSERT_NE (key, nullptr);
                // Clears the default points so that the three added below are the whole shape.
                TableState::getKeyState (*key).removeAllChildren (nullptr);
                key->addPoint (0.0f, 1.0f, 0.0f);
                // A y of 0 is the top of the square, so the line rises to the middle and falls
                // again; the third argument is used on this point only.
                key->addPoint (0.5f, 0.0f, 2.0f);
                key->addPoint (1.0f, 1.0f, 0.0f);
                table->rebuild();
            }
            page->xDivisionSlider.setValue (3, juce::sendNotificationSync);
            page->yDivisionSlider.setValue (2, juce::sendNotificationSync);
            page->updateFrameEditors();
            // The position goes onto the key added above, because the 2D editor is shown on key
            // frames only.
            params.setPosition (t, t == 0 ? 100 : 128);
            show();

            const auto name = juce::String ("table-page-") + (t == 0 ? "wave" : "lfo") + (scale < 1.0f ? "-half" : "");
            const auto flat = tvxtest::gui::saveSnapshot (*window, name + "-2d");
            EXPECT_TRUE (page->isEditorShown());
            page->viewSwitch.setValue (1, juce::sendNotificationSync);
            EXPECT_TRUE (page->visualiser.isVisible());
            const auto stack = tvxtest::gui::saveSnapshot (*window, name + "-3d");
            // A default colour is fully transparent, so this only checks that something was
            // painted in the middle of the window.
            EXPECT_NE (flat.getPixelAt (flat.getWidth() / 2, flat.getHeight() / 2), juce::Colour()) << name;
            TearDown();
            SetUp();
        }
    }
}

// The strips are segmented buttons: a click on a segment chooses what it shows.
TEST_F (TablePageTest, ClicksOnTheDivisionSegmentsAndTheViewSwitchChooseWhatTheyShow)
{
    // At half scale the clicks also have to pass correctly through the editor's transform.
    build (0, 0.5f);
    show();
    tvxtest::gui::Mouse mouse;
    for (int k = 0; k < 6; ++k)
    {
        auto& x = page->xDivisionSlider;
        // Aims at the centre of segment k of six: k = 2 is 2.5 / 6 of the width and has to choose
        // 4 columns.
        mouse.click (x, { (float) x.getWidth() * ((float) k + 0.5f) / 6.0f, (float) x.getHeight() * 0.5f });
        EXPECT_EQ (page->getGridX(), 1 << k) << k;
        EXPECT_EQ (x.getFrameIndex(), k);

        // The vertical strip counts from the bottom.
        auto& y = page->yDivisionSlider;
        // Mirrored, since y grows downwards: k = 0 is clicked at about 0.92 of the height and
        // gives one row.
        mouse.click (y, { (float) y.getWidth() * 0.5f, (float) y.getHeight() * (1.0f - ((float) k + 0.5f) / 6.0f) });
        EXPECT_EQ (page->getGridY(), 1 << k) << k;
    }

    auto& view = page->viewSwitch;
    // Two halves: the centre of the right one chooses the 3D view, that of the left one the 2D
    // view.
    mouse.click (view, { (float) view.getWidth() * 0.75f, (float) view.getHeight() * 0.5f });
    EXPECT_EQ (page->getView(), 1);
    EXPECT_TRUE (page->visualiser.isVisible());
    mouse.click (view, { (float) view.getWidth() * 0.25f, (float) view.getHeight() * 0.5f });
    EXPECT_EQ (page->getView(), 0);
    EXPECT_FALSE (page->visualiser.isVisible());
}
