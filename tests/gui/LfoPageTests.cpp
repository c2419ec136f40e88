#include "GuiTestSupport.h"
#include "TableEditorStandIn.h"

#include "Editor/TableEditor/LFOTableComponent.h"
#include "Engine/Tables/TableSet.h"
#include "PluginProcessor.h"
#include "TableStorage/TableState.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // An LFO page in the stand-in editor on the desktop, bound to the processor's
    // LFO table of the given index.
    class LfoPage : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            page = std::make_unique<LFOTableComponent> (&processor->getTreeState());
            page->setBounds (0, 120, editor.getWidth(), editor.getHeight() - 120);
            editor.addAndMakeVisible (*page);
            ASSERT_TRUE (showOnDesktop (editor, { 0, 0 }));
        }

        void TearDown() override
        {
            page.reset();
            processor.reset();
            DataRootTest::TearDown();
        }

        LFOTable& bind (int lfo, std::vector<std::array<float, 3>> points = { { 0.0f, 0.5f, 0.0f }, { 0.25f, 1.0f, 0.0f },
                                                                            { 0.75f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.0f } })
        {
            auto& table = processor->getSynth().getEngineVoice().getTables().getLfoTable (lfo);
            juce::ValueTree state ("Table");
            state.setProperty ("name", "Test", nullptr);
            for (int position : { 0, 255 })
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
                state.appendChild (key, nullptr);
            }
            EXPECT_TRUE (TableState::setState (table, state));
            page->setTable (&table);
            page->setFramePosition (0.0f);
            return table;
        }

        LineSourceEditor& shown()
        {
            auto* e = page->getShownEditor();
            EXPECT_NE (e, nullptr);
            return *e;
        }

        juce::ValueTree pointTree (int i) { return TableState::getKeyState (*shown().getSource()).getChild (i); }
        float pointX (int i) { return (float) (double) pointTree (i)["x"]; }
        float pointPower (int i) { return (float) (double) pointTree (i)["power"]; }

        // Where a press takes a handle: its centre, in the editor.
        juce::Point<float> handlePress (int i)
        {
            return shown().getPoints()[(size_t) i]->getBounds().getCentre().toFloat();
        }

        // A point of the plot, in the editor (where the mouse is given).
        static juce::Point<float> inPlot (const LineSourceEditor& e, float x, float y)
        {
            return e.getPlotArea().getPosition().toFloat() + juce::Point<float> (x, y);
        }

        Mouse mouse;
        TableEditorStandIn editor;
        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<LFOTableComponent> page;
    };
}

// The page neither adds nor removes key frames, and its three knobs follow its LFO.
TEST_F (LfoPage, OffersNoKeyToolsAndItsKnobsFollowItsLfo)
{
    struct Case { int lfo; const char* ids[3]; };
    for (const auto& c : { Case { 0, { "LFO1TablePosition", "LFO1Rate", "LFO1Intro" } },
                           Case { 1, { "LFO2TablePosition", "LFO2Rate", "LFO2Intro" } } })
    {
        bind (c.lfo);
        // The knobs show with their strip, decoded on a worker thread.
        ASSERT_TRUE (pumpMessagesUntil ([] { return DataArchive::getShared().getPendingCount() == 0; }));
        EXPECT_FALSE (page->timeline.areAddFrameToolsShown()) << c.lfo;
        EXPECT_EQ (page->timeline.plusButton.getParentComponent(), nullptr);
        EXPECT_EQ (page->timeline.minusButton.getParentComponent(), nullptr);
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_NE (page->getKnob (k), nullptr);
            EXPECT_EQ (page->getKnob (k)->getParameter()->paramID, c.ids[k]) << c.lfo;
            EXPECT_TRUE (page->getKnob (k)->isVisible());
        }
        EXPECT_EQ (page->getLineEditors().size(), 2);
    }
}

// A dragged point stays at least one table frame (width / 256) from each neighbour
// and inside the editor's height.
TEST_F (LfoPage, APointStaysAFrameAwayFromItsNeighbours)
{
    bind (0);
    auto& e = shown();
    const float w = (float) e.getPlotArea().getWidth(), step = 1.0f / 256.0f;

    // side: where the point ends, against its right (+1) or left (-1) limit.
    struct Case { int point; juce::Point<float> to; int side; const char* what; };
    const Case cases[] = {
        { 1, { 5000.0f, 10.0f }, 1, "past the right neighbour" },
        { 1, { -5000.0f, 10.0f }, -1, "past the left end" },
        { 2, { -5000.0f, 10.0f }, -1, "past the left neighbour" },
        { 2, { 5000.0f, 5000.0f }, 1, "past the right end" },
    };
    const float tolerance = 1.5f / w;
    for (const auto& c : cases)
    {
        mouse.dragFromTo (e, handlePress (c.point), inPlot (e, c.to.x, c.to.y));
        const float left = pointX (c.point) - pointX (c.point - 1);
        const float right = pointX (c.point + 1) - pointX (c.point);
        EXPECT_GE (left, step - tolerance) << c.what;
        EXPECT_GE (right, step - tolerance) << c.what;
        EXPECT_NEAR (c.side > 0 ? right : left, step, tolerance) << c.what;
        const float y = (float) (double) pointTree (c.point)["y"];
        EXPECT_TRUE (y >= 0.0f && y <= 1.0f) << c.what << ": " << y;
    }
}

// A drag on a segment bends it by 9 per editor height, the other way on a segment
// that falls, and the power stays within -20 .. 20.
TEST_F (LfoPage, ADragBendsTheSegmentUnderThePress)
{
    bind (0);
    auto& e = shown();
    const float h = (float) e.getPlotArea().getHeight(), w = (float) e.getPlotArea().getWidth();

    struct Case { int segment; float xInSegment; float dy; float expectedPower; const char* what; };
    const Case cases[] = {
        { 0, 0.12f, h * 0.5f, -4.5f, "segment 0 rises in y (falls on screen): down by half the height" },
        { 1, 0.5f, h * 0.5f, 4.5f, "segment 1 falls in y: the sign flips" },
        { 1, 0.5f, -h * 10.0f, -20.0f, "a long drag stops at -20" },
        { 2, 0.9f, -h * 10.0f, 20.0f, "and at 20 the other way" },
    };
    for (const auto& c : cases)
    {
        pointTree (c.segment).setProperty ("power", 0.0, nullptr);
        const auto from = inPlot (e, c.xInSegment * w, h * 0.5f);
        mouse.dragFromTo (e, from, from + juce::Point<float> (0.0f, c.dy), 4);
        EXPECT_NEAR (pointPower (c.segment), c.expectedPower, 0.05f) << c.what;
    }
}

// A double-click adds a point where it lands, in "x" order; on a handle it removes
// that point. The end points have no handle.
TEST_F (LfoPage, DoubleClicksAddAndRemovePoints)
{
    bind (0);
    auto& e = shown();
    const float w = (float) e.getPlotArea().getWidth(), h = (float) e.getPlotArea().getHeight();
    EXPECT_FALSE (e.getPoints().front()->isVisible());
    EXPECT_FALSE (e.getPoints().back()->isVisible());

    mouse.doubleClick (e, inPlot (e, 0.5f * w, 0.3f * h));
    ASSERT_EQ (e.getPoints().size(), 5u);
    const auto tree = TableState::getKeyState (*e.getSource());
    EXPECT_NEAR ((double) tree.getChild (2)["x"], 0.5, 0.01) << "inserted between 0.25 and 0.75";
    EXPECT_NEAR ((double) tree.getChild (2)["y"], 0.3, 0.01);
    EXPECT_EQ ((double) tree.getChild (2)["power"], 1.0);
    for (size_t i = 1; i < e.getPoints().size(); ++i)
        EXPECT_LE (e.getPoints()[i - 1]->getX(), e.getPoints()[i]->getX());

    // The handle of the point at (0.75, 0), far from the clicks above (which would
    // otherwise count with these).
    ASSERT_NEAR (e.getPoints()[3]->getX(), 0.75f, 0.001f);
    mouse.doubleClick (*e.getPoints()[3], { 10.0f, 15.0f });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.getPoints().size() == 4u; }));
    EXPECT_EQ (TableState::getKeyState (*e.getSource()).getNumChildren(), 4);
    for (const auto& point : TableState::getKeyState (*e.getSource()))
        EXPECT_NE ((double) point["x"], 0.75);
}

// Handles of points on the plot's edges show whole: the plot lies over the page's
// drawing area, the editor around it leaves room for half a handle.
TEST_F (LfoPage, HandlesOnThePlotsEdgesShowWhole)
{
    bind (0, { { 0.0f, 0.5f, 0.0f }, { 0.02f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.98f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    auto& e = shown();
    EXPECT_EQ (e.getPlotArea() + e.getPosition(), page->getDrawingArea().toNearestInt());

    const auto snapshot = page->createComponentSnapshot (page->getLocalBounds());
    writePng (snapshot, "lfo-page-edge-handles");
    for (int i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto handle = e.getPoints()[(size_t) i]->getBounds();
        EXPECT_TRUE (e.getLocalBounds().contains (handle)) << handle.toString() << " in " << e.getLocalBounds().toString();
        // The handle's own colour just inside its top and bottom.
        const auto onPage = handle + e.getPosition();
        for (const int y : { onPage.getY() + 1, onPage.getBottom() - 2 })
        {
            const auto pixel = snapshot.getPixelAt (onPage.getCentreX(), y);
            EXPECT_GT (pixel.getGreen(), 150) << "y " << y;
            EXPECT_GT (pixel.getBlue(), 150) << "y " << y;
        }
    }
}

// A shape of fewer than two points has no segment: a drag over it changes nothing.
TEST_F (LfoPage, ADragOverAShapeWithoutSegmentsChangesNothing)
{
    auto shared = std::make_shared<LineSource>();
    auto& source = *shared;
    TableState::getKeyState (source).removeAllChildren (nullptr);
    source.addPoint (0.5f, 0.5f, 2.0f);
    LineSourceEditor e (nullptr);
    e.setBounds (0, 0, 400, 200);
    e.bindSource (shared);
    editor.addAndMakeVisible (e);
    const auto before = TableState::getKeyState (source).createCopy();

    mouse.dragFromTo (e, { 200.0f, 50.0f }, { 200.0f, 190.0f });
    e.bendSegment (0, { 10.0f, 10.0f });
    e.movePoint (0, { 10.0f, 10.0f }, false);
    EXPECT_TRUE (TableState::getKeyState (source).isEquivalentTo (before));
}

// The dot reads the position the engine publishes and sits that far along the
// outline; it shows on the 2D view of a shown page only.
TEST_F (LfoPage, TheDotFollowsThePublishedPlayPosition)
{
    // A flat shape: the outline runs straight across, the dot moves evenly along it.
    bind (0, { { 0.0f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    std::atomic<float> position { 0.0f };
    page->setPositionSource (&position);
    page->setDotShown (true);

    const auto area = page->getDrawingArea();
    for (const float p : { 64.0f, 128.0f, 192.0f })
    {
        position = p;
        page->pollPosition();
        auto snapshot = page->createComponentSnapshot (page->getLocalBounds());
        const auto dot = page->getDotCentre();
        EXPECT_NEAR (dot.x, area.getX() + area.getWidth() * 254.0f / 256.0f * p / 256.0f, area.getWidth() * 0.01f) << p;
        EXPECT_NEAR (dot.y, area.getCentreY(), 2.0f) << p;
        EXPECT_EQ (snapshot.getPixelAt (juce::roundToInt (dot.x), juce::roundToInt (dot.y)), juce::Colours::white) << p;
    }
    writePng (page->createComponentSnapshot (page->getLocalBounds()), "lfo-page-dot");

    page->viewSwitch.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (page->getShownEditor(), nullptr);
    page->viewSwitch.setValue (0.0, juce::sendNotificationSync);
    EXPECT_NE (page->getShownEditor(), nullptr);
}
