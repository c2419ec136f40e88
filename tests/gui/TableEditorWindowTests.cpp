#include "GuiTestSupport.h"

#include "Editor/Panels/Tvx_Synth_Panels.h"
#include "Editor/TableEditor/TableEditorWindow.h"
#include "Editor/Tvx_GUI.h"
#include "PluginProcessor.h"
#include "TableStorage/TableState.h"

#include "TableStorage/TableFiles.h"

#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <thread>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // The instrument area on the desktop, with the processor behind it: the table
    // editor's window opens inside it as the edit buttons open it.
    class TableEditorWindowTest : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            openGui();
        }

        void TearDown() override
        {
            gui.reset();
            processor.reset();
            DataRootTest::TearDown();
        }

        void openGui()
        {
            gui = std::make_unique<Tvx_GUI> (*processor, processor->getTreeState());
            gui->setBounds (0, 0, Tvx_GUI::designWidth, Tvx_GUI::designHeight);
            ASSERT_TRUE (showOnDesktop (*gui, { 0, 0 }));
        }

        TableEditorWindow* window() const { return dynamic_cast<TableEditorWindow*> (gui->getTableEditorWindow()); }

        TableEditorWindow& open (int page)
        {
            gui->openTableEditor (page);
            EXPECT_NE (window(), nullptr);
            return *window();
        }

        // Closes through the cross, as the user does (a button click of its own when
        // the cross lies outside the instrument area), and waits until it is gone.
        void closeByItsCross()
        {
            juce::Component::SafePointer<juce::Component> w (window());
            auto& cross = window()->closeButton;
            if (gui->getLocalBounds().contains (gui->getLocalPoint (&cross, cross.getLocalBounds().getCentre())))
            {
                mouse.click (cross);
                EXPECT_EQ (gui->getTableEditorWindow(), nullptr) << "out of the instrument area at once";
            }
            else
            {
                cross.triggerClick();
                EXPECT_TRUE (pumpMessagesUntil ([&] { return gui->getTableEditorWindow() == nullptr; }));
            }
            EXPECT_TRUE (pumpMessagesUntil ([&] { return w == nullptr; })) << "deleted on a later message";
        }

        void setParameter (const char* id, float value)
        {
            auto* p = processor->getTreeState().getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        Tvx_Wave_Edit_Button* editButton (const juce::String& waveformId)
        {
            Tvx_Wave_Edit_Button* found = nullptr;
            forEachChildOfType<Tvx_Wave_Edit_Button> (gui.get(), [&] (Tvx_Wave_Edit_Button* b)
            {
                if (b->getName() == waveformId + "Edit")
                    found = b;
            });
            return found;
        }

        juce::ValueTree& settings() { return *processor->getUserSettings(); }

        Mouse mouse;
        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_GUI> gui;
    };

    // A table state of `keys` sine-like keys named `name` (wavetable) or line keys (LFO).
    juce::ValueTree makeTableState (TableBase& like, const juce::String& name, std::initializer_list<int> keys, int interpolation)
    {
        auto state = TableState::getState (like);
        state.removeAllChildren (nullptr);
        state.setProperty ("name", name, nullptr);
        state.setProperty ("interpolation-type", interpolation, nullptr);
        const auto model = TableState::getState (like).getChild (0);
        for (int position : keys)
        {
            auto key = model.createCopy();
            key.setProperty ("position", position, nullptr);
            state.appendChild (key, nullptr);
        }
        return state;
    }
}

// The first opening takes 75 % of the background, centred, and stores it; a stored
// size is used as stored; sizes that are not positive count as never stored.
TEST_F (TableEditorWindowTest, OpensAtItsStoredSizeOrThreeQuartersOfTheBackgroundCentred)
{
    struct Case { int storedW, storedH; bool useDefault; const char* what; };
    const Case cases[] = {
        { -1, -1, true, "fresh settings" },
        { 1000, 577, false, "a stored size" },
        { 300, 2000, false, "stored outside the limits: applied as stored" },
        { 0, 577, true, "zero counts as absent" },
        { 1000, -5, true, "a negative height counts as absent" },
    };

    for (const auto& c : cases)
    {
        settings().setProperty ("tableEditorWidth", c.storedW, nullptr);
        settings().setProperty ("tableEditorHeight", c.storedH, nullptr);

        auto& w = open (0);
        const int expectedW = c.useDefault ? (int) (0.75 * w.getDesignWidth()) : c.storedW;
        const int expectedH = c.useDefault ? (int) (0.75 * w.getDesignHeight()) : c.storedH;
        EXPECT_EQ (w.getWidth(), expectedW) << c.what;
        EXPECT_EQ (w.getHeight(), expectedH) << c.what;
        EXPECT_EQ ((int) settings()["tableEditorWidth"], expectedW) << c.what;
        EXPECT_EQ ((int) settings()["tableEditorHeight"], expectedH) << c.what;
        EXPECT_EQ (w.getBounds().getCentre(), gui->getLocalBounds().getCentre()) << c.what;
        EXPECT_EQ (w.getParentComponent(), gui.get());
        EXPECT_TRUE (w.isAlwaysOnTop());
        closeByItsCross();
    }
}

// Without its background (no data archive) the window keeps the usual design size,
// opens at three quarters of it with the editor scaled, not collapsed, and fills
// plainly; its controls still scale with it.
TEST_F (TableEditorWindowTest, WithoutItsBackgroundTheUsualDesignSizeAndAPlainFill)
{
    gui.reset();
    ASSERT_TRUE (varnek::getDataArchiveFile().deleteFile());
    DataArchive::reopenShared();
    openGui();

    auto& w = open (0);
    EXPECT_FALSE (w.background.isValid());
    EXPECT_EQ (w.getDesignWidth(), 1960);
    EXPECT_EQ (w.getDesignHeight(), 1130);
    EXPECT_EQ (w.getWidth(), 1470);
    EXPECT_EQ (w.getHeight(), 847);
    EXPECT_EQ (w.getBounds().getCentre(), gui->getLocalBounds().getCentre());
    EXPECT_NEAR (w.editor.getTransform().mat00, 0.75f, 1.0e-6f);
    EXPECT_FALSE (w.getLocalArea (&w.editor, w.editor.saveButton.getBounds()).isEmpty()) << "the editor's controls keep a size";

    const auto image = saveSnapshot (w, "table-editor-without-background");
    for (auto p : { juce::Point<int> (4, 423), juce::Point<int> (735, 4), juce::Point<int> (1465, 600) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (TableEditorWindow::windowColour)) << p.toString();

    w.setSize (980, 565);
    EXPECT_EQ (w.resizeCorner.getWidth(), 20);
    EXPECT_EQ (w.closeButton.getWidth(), 19);
    closeByItsCross();
}

// The cross, the drag strip and the resize corner scale with the window, and the
// editor inside is scaled by the window's width over the design width.
TEST_F (TableEditorWindowTest, ItsControlsScaleWithTheWindow)
{
    auto& w = open (0);
    struct Case { float scale; int corner, close; };
    for (const auto& c : { Case { 1.0f, 40, 38 }, Case { 0.5f, 20, 19 }, Case { 0.75f, 30, 28 } })
    {
        w.setSize ((int) (w.getDesignWidth() * c.scale), (int) (w.getDesignHeight() * c.scale));
        EXPECT_EQ (w.resizeCorner.getWidth(), c.corner) << c.scale;
        EXPECT_EQ (w.resizeCorner.getHeight(), c.corner) << c.scale;
        EXPECT_EQ (w.closeButton.getWidth(), c.close) << c.scale;
        EXPECT_EQ (w.closeButton.getHeight(), c.close) << c.scale;
        EXPECT_EQ (w.resizeCorner.getBounds().getBottomRight(),
                   w.getLocalArea (&w.editor, w.editor.getLocalBounds()).getBottomRight()) << c.scale;
        EXPECT_EQ (w.dragStrip.getX(), w.closeButton.getRight()) << c.scale;
        EXPECT_NEAR (w.editor.getTransform().mat00, (float) w.getWidth() / (float) w.getDesignWidth(), 1.0e-6f);
    }
}

// Corner resizing keeps the background's aspect, stays between 20 % of the background
// and 97 % of the instrument area, and never leaves it; the strip moves the window
// only inside it.
TEST_F (TableEditorWindowTest, ResizingAndMovingStayInsideTheInstrumentArea)
{
    auto& w = open (0);
    const double aspect = (double) w.getDesignWidth() / (double) w.getDesignHeight();

    auto dragCorner = [&] (juce::Point<float> by)
    {
        const auto start = w.resizeCorner.getLocalBounds().toFloat().getCentre();
        mouse.dragFromTo (w.resizeCorner, start, start + by);
    };

    dragCorner ({ 3000.0f, 3000.0f });
    EXPECT_LE (w.getWidth(), (int) (0.97 * Tvx_GUI::designWidth));
    EXPECT_LE (w.getHeight(), (int) (0.97 * Tvx_GUI::designHeight));
    EXPECT_TRUE (gui->getLocalBounds().contains (w.getBounds())) << w.getBounds().toString();
    EXPECT_NEAR ((double) w.getWidth() / w.getHeight(), aspect, 0.01);

    dragCorner ({ -3000.0f, -3000.0f });
    EXPECT_GE (w.getWidth(), (int) (0.2 * w.getDesignWidth()));
    EXPECT_GE (w.getHeight(), (int) (0.2 * w.getDesignHeight()));
    EXPECT_NEAR ((double) w.getWidth() / w.getHeight(), aspect, 0.01);

    const auto start = w.dragStrip.getLocalBounds().toFloat().getCentre();
    mouse.dragFromTo (w.dragStrip, start, start + juce::Point<float> (-4000.0f, -4000.0f));
    EXPECT_EQ (w.getPosition(), juce::Point<int> (0, 0));
    mouse.dragFromTo (w.dragStrip, w.dragStrip.getLocalBounds().toFloat().getCentre(), { 5000.0f, 5000.0f });
    EXPECT_EQ (w.getBottom(), Tvx_GUI::designHeight);
    EXPECT_EQ (w.getRight(), Tvx_GUI::designWidth);

    // The shadow follows the window behind it.
    ASSERT_NE (w.shadow, nullptr);
    EXPECT_EQ (w.shadow->getParentComponent(), gui.get());
    EXPECT_EQ (w.shadow->getBounds().getCentre(), w.getBounds().getCentre());
    EXPECT_LT (gui->getIndexOfChildComponent (w.shadow.get()), gui->getIndexOfChildComponent (&w));
}

// Each waveform display's edit button opens its page, live only at the user table;
// an open window is brought forward and switched, never duplicated.
TEST_F (TableEditorWindowTest, EditButtonsOpenTheirPageAndReuseAnOpenWindow)
{
    struct Case { const char* id; int page; };
    const Case cases[] = { { "Osc2Waveform", 1 }, { "Osc1Waveform", 0 }, { "LFO2Waveform", 3 }, { "LFO1Waveform", 2 } };

    for (const auto& c : cases)
    {
        auto* parameter = processor->getTreeState().getParameter (c.id);
        setParameter (c.id, parameter->getNormalisableRange().end);
    }

    TableEditorWindow* first = nullptr;
    for (const auto& c : cases)
    {
        auto* button = editButton (c.id);
        ASSERT_NE (button, nullptr) << c.id;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! button->isInactive(); })) << c.id;
        mouse.click (*button, { 5.0f, 5.0f });
        ASSERT_NE (window(), nullptr) << c.id;
        if (first == nullptr)
            first = window();
        EXPECT_EQ (window(), first) << c.id << ": the open window is switched, not rebuilt";
        EXPECT_EQ (window()->editor.getCurrentPageIndex(), c.page) << c.id;
        for (int i = 0; i < TableEditor::numPages; ++i)
            EXPECT_EQ (window()->editor.pageButtons[(size_t) i]->getToggleState(), i == c.page) << c.id << " button " << i;
    }

    // Off the user table the button opens nothing.
    closeByItsCross();
    setParameter ("Osc1Waveform", 0.0f);
    auto* button = editButton ("Osc1Waveform");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return button->isInactive(); }));
    mouse.click (*button, { 5.0f, 5.0f });
    EXPECT_EQ (window(), nullptr);
}

// Grid divisions come back when the window reopens, not after the plug-in editor
// closed; the window's size stays in the user settings.
TEST_F (TableEditorWindowTest, GridsReturnOnReopeningButNotAfterTheEditorClosed)
{
    const std::pair<int, int> grids[] = { { 8, 4 }, { 1, 1 }, { 32, 16 }, { 4, 32 } };
    {
        auto& w = open (0);
        for (int i = 0; i < TableEditor::numPages; ++i)
            w.editor.getPage (i)->setDivisions (grids[i].first, grids[i].second);
        w.setSize (1200, (int) (1200.0 * w.getDesignHeight() / w.getDesignWidth()));
        closeByItsCross();
    }
    {
        auto& w = open (2);
        for (int i = 0; i < TableEditor::numPages; ++i)
        {
            EXPECT_EQ (w.editor.getPage (i)->getGridX(), grids[i].first) << i;
            EXPECT_EQ (w.editor.getPage (i)->getGridY(), grids[i].second) << i;
            EXPECT_EQ (w.editor.getPage (i)->xDivisionSlider.getValue(), GridComponent::divisionToIndex (grids[i].first)) << i;
        }
        EXPECT_EQ (w.getWidth(), 1200);
    }

    gui.reset();
    openGui();
    auto& w = open (0);
    EXPECT_EQ (w.getWidth(), 1200) << "the size persists";
    for (int i = 0; i < TableEditor::numPages; ++i)
        EXPECT_EQ (w.editor.getPage (i)->getGridX(), 2) << "grids are forgotten with the editor, page " << i;
}

// The header's controls in the editor's design coordinates.
TEST_F (TableEditorWindowTest, TheHeaderSitsAtItsDesignPlaces)
{
    auto& e = open (0).editor;
    const int w = e.getWidth(), h = e.getHeight();

    struct Case { juce::Component* c; juce::Rectangle<int> bounds; const char* what; };
    const Case cases[] = {
        { e.pageButtons[0].get(), { 238, 65, 168, 66 }, "Table0" },
        { e.pageButtons[1].get(), { 395, 65, 168, 66 }, "Table1" },
        { e.pageButtons[2].get(), { 554, 65, 168, 66 }, "Table2" },
        { e.pageButtons[3].get(), { 713, 65, 168, 66 }, "Table3" },
        { &e.revertButton, { 1411, 64, 137, 69 }, "revert" },
        { &e.getButton, { 1575, 64, 166, 69 }, "get" },
        { &e.saveButton, { 1326, 63, 66, 66 }, "save" },
        { &e.nameLabel, { 909, 60, 391, 67 }, "name" },
        { &e.browserToggle, { 904, 65, 391, 67 }, "browser toggle" },
        { &e.browser, { 300, 200, w - 600, h - 400 }, "browser" },
        { &e.saveForm, { 300, 200, w - 600, h - 400 }, "save form" },
        { &e.overlay, { 0, 0, w, h }, "overlay" },
        { &e.osc1Page, { 0, 120, w, h - 120 }, "page 0" },
        { &e.lfo2Page, { 0, 120, w, h - 120 }, "page 3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.c->getBounds(), c.bounds) << c.what;

    for (int i = 0; i < TableEditor::numPages; ++i)
        EXPECT_EQ (e.pageButtons[(size_t) i]->getName(), "Table" + juce::String (i));
    EXPECT_EQ (e.getName(), "TableEditor");
    EXPECT_FLOAT_EQ (e.nameLabel.getFont().getHeight(), 40.0f);
    EXPECT_FLOAT_EQ (e.overlay.alpha, 0.7f);
}

// Page buttons switch pages (the shown page's button changes nothing); the browser
// and the save form are never open together; the overlay blocks the pages but not
// the page buttons, and a page switch with the browser open switches its list.
TEST_F (TableEditorWindowTest, PanelsAreExclusiveAndTheOverlayBlocksOnlyThePages)
{
    auto& e = open (0).editor;

    mouse.click (*e.pageButtons[0]);
    EXPECT_TRUE (e.pageButtons[0]->getToggleState()) << "the shown page's button stays on";
    EXPECT_TRUE (e.osc1Page.isVisible());

    mouse.click (e.browserToggle);
    EXPECT_TRUE (e.isBrowserOpen());
    EXPECT_TRUE (e.overlay.isVisible());
    EXPECT_FALSE (e.browser.isShowingLfoList());

    // A click on the page area lands on the overlay; page buttons stay usable.
    const juce::Point<int> pagePoint (150, 600);
    EXPECT_EQ (e.getComponentAt (pagePoint), &e.overlay);
    EXPECT_EQ (e.getComponentAt (e.revertButton.getBounds().getCentre()), &e.overlay);
    mouse.click (*e.pageButtons[2]);
    EXPECT_EQ (e.getCurrentPageIndex(), 2);
    EXPECT_TRUE (e.browser.isShowingLfoList()) << "the browser lists the new page's kind";
    EXPECT_TRUE (e.isBrowserOpen());

    mouse.click (e.saveButton);
    EXPECT_TRUE (e.isSaveFormOpen());
    EXPECT_FALSE (e.isBrowserOpen()) << "opening the form closes the browser";
    EXPECT_FALSE (e.browserToggle.getToggleState());
    EXPECT_TRUE (e.overlay.isVisible());

    mouse.click (e.browserToggle);
    EXPECT_TRUE (e.isBrowserOpen());
    EXPECT_FALSE (e.isSaveFormOpen()) << "and the reverse";
    EXPECT_FALSE (e.saveButton.getToggleState());

    // "Close" in the browser and "Cancel" in the form close their panel.
    mouse.click (e.browser.closeButton);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! e.isBrowserOpen(); }));
    EXPECT_FALSE (e.overlay.isVisible());
    mouse.click (e.saveButton);
    ASSERT_TRUE (e.isSaveFormOpen());
    mouse.click (e.saveForm.cancelButton);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! e.isSaveFormOpen(); }));
    EXPECT_FALSE (e.saveButton.getToggleState());
    EXPECT_FALSE (e.overlay.isVisible());
    EXPECT_EQ (e.getComponentAt (pagePoint) == &e.overlay, false);
}

// "Get" copies the partner's keys, interpolation type and name; the partner stays as
// it was. Revert restores what was last loaded or saved; a table whose own state was
// never set keeps its keys and its page's editors.
TEST_F (TableEditorWindowTest, GetCopiesThePartnerAndRevertRestoresTheLastLoadedState)
{
    auto& e = open (0).editor;
    auto& tables = processor->getSynth().getEngineVoice().getTables();

    // LFO tables have no interpolation choice of their own.
    struct Case { int page, partner; bool interpolates; };
    for (const auto& c : { Case { 0, 1, true }, Case { 3, 2, false } })
    {
        auto& target = *tables.getTable (c.page);
        auto& partner = *tables.getTable (c.partner);
        ASSERT_TRUE (TableState::setState (partner, makeTableState (partner, "Partner", { 0, 60, 255 }, TableBase::sampleWise)));
        const auto partnerBefore = TableState::getState (partner);

        e.clickPageButton (c.page);
        mouse.click (e.getButton);
        EXPECT_EQ (target.getNumKeySources(), 3) << c.page;
        if (c.interpolates)
        {
            EXPECT_EQ (target.getInterpolationType(), TableBase::sampleWise) << c.page;
        }
        EXPECT_EQ (TableFiles::getTableName (target), "Partner") << c.page;
        EXPECT_EQ (e.getShownName(), "Partner") << c.page;
        EXPECT_TRUE (TableState::getState (partner).isEquivalentTo (partnerBefore)) << c.page;

        // Revert after an edit goes back to the copy.
        target.addKeySource (120);
        target.setInterpolationType (TableBase::spectral);
        mouse.click (e.revertButton);
        EXPECT_EQ (target.getNumKeySources(), 3) << c.page;
        if (c.interpolates)
        {
            EXPECT_EQ (target.getInterpolationType(), TableBase::sampleWise) << c.page;
        }
    }

    // A table that never had a state of its own: revert leaves it and its editors.
    auto& osc1 = *tables.getTable (0);
    e.clickPageButton (0);
    TableState::setOwnState (osc1, juce::ValueTree());
    const auto keysBefore = TableState::getState (osc1);
    const int editorsBefore = e.osc1Page.getFrameEditors().size();
    mouse.click (e.revertButton);
    EXPECT_TRUE (TableState::getState (osc1).isEquivalentTo (keysBefore));
    EXPECT_EQ (e.osc1Page.getFrameEditors().size(), editorsBefore);
    EXPECT_GE (osc1.getNumKeySources(), 2);
}

// Looking changes nothing: the editor opened on its pages, resized and closed leaves
// the four tables exactly as they were, shapes with points on the ends (vertical
// jumps at x 0 and 1) and values between pixels included.
TEST_F (TableEditorWindowTest, OpeningAndClosingLeavesEveryTableAsItWas)
{
    auto& tables = processor->getSynth().getEngineVoice().getTables();

    // Three keys whose inner points sit on both ends, at levels a plot's pixels do not hold.
    const auto shapeWithEnds = [] (TableBase& like)
    {
        auto state = TableState::getState (like);
        state.removeAllChildren (nullptr);
        state.setProperty ("name", "Ends", nullptr);
        const float points[][3] = { { 0.0f, 0.25f, 0.0f }, { 0.0f, 0.75f, 0.0f }, { 0.25f, 0.25f, 2.0f }, { 0.5f, 0.75f, 0.0f },
                                    { 0.75f, 0.25f, -3.0f }, { 1.0f, 0.75f, 0.0f }, { 1.0f, 0.25f, 0.0f } };
        for (int position : { 0, 128, 255 })
        {
            juce::ValueTree key ("LineSource");
            key.setProperty ("position", position, nullptr);
            for (const auto& p : points)
                key.appendChild (juce::ValueTree ("Point", { { "x", p[0] }, { "y", p[1] }, { "power", p[2] } }), nullptr);
            state.appendChild (key, nullptr);
        }
        return state;
    };

    for (const bool ends : { false, true })
    {
        const juce::String what = ends ? "points on the ends" : "the default (Init) tables";
        if (ends)
            for (int lfo : { 2, 3 })
                ASSERT_TRUE (TableState::setState (*tables.getTable (lfo), shapeWithEnds (*tables.getTable (lfo)))) << lfo;

        std::array<juce::String, TableEditor::numPages> before;
        for (int i = 0; i < TableEditor::numPages; ++i)
            before[(size_t) i] = TableState::getState (*tables.getTable (i)).toXmlString();

        auto& w = open (2);
        for (int page : { 3, 0, 1, 2 })
        {
            w.editor.clickPageButton (page);
            w.editor.getPage (page)->setFramePosition (255.0f);
        }
        for (int width : { 1000, 1437, 1200 })
            w.setSize (width, (int) (width * w.getDesignHeight() / w.getDesignWidth()));
        closeByItsCross();

        for (int i = 0; i < TableEditor::numPages; ++i)
            EXPECT_EQ (TableState::getState (*tables.getTable (i)).toXmlString(), before[(size_t) i]) << what << ", table " << i;
    }
}

// A patch load (the host restoring a state) replaces the tables while the editor is
// open: every page shows the new tables and the name follows.
TEST_F (TableEditorWindowTest, APatchLoadRebuildsThePagesAndTheName)
{
    auto& tables = processor->getSynth().getEngineVoice().getTables();
    ASSERT_TRUE (TableState::setState (*tables.getTable (0), makeTableState (*tables.getTable (0), "In The Patch", { 0, 30, 90, 255 }, 1)));
    ASSERT_TRUE (TableState::setState (*tables.getTable (2), makeTableState (*tables.getTable (2), "Lfo In The Patch", { 0, 128, 255 }, 0)));
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    ASSERT_TRUE (TableState::setState (*tables.getTable (0), makeTableState (*tables.getTable (0), "Before", { 0, 255 }, 1)));
    ASSERT_TRUE (TableState::setState (*tables.getTable (2), makeTableState (*tables.getTable (2), "Lfo Before", { 0, 255 }, 0)));

    auto& e = open (2).editor;
    EXPECT_EQ (e.getShownName(), "Lfo Before");
    EXPECT_EQ (e.lfo1Page.getLineEditors().size(), 2);

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.getShownName() == "Lfo In The Patch"; })) << e.getShownName();
    EXPECT_EQ (e.lfo1Page.getLineEditors().size(), 3);
    EXPECT_EQ (e.osc1Page.getFrameEditors().size(), 4);
    for (auto* editor : e.lfo1Page.getLineEditors())
        EXPECT_EQ (TableState::getKeyState (*editor->getSource()).getParent(), juce::ValueTree()) << "bound to the table's own keys";
}

// A host may restore a state on a thread of its own: the tables change before the
// editor hears of the load. No view may reach a replaced key meanwhile, and once the
// load is announced every page shows the new tables.
TEST_F (TableEditorWindowTest, AStateRestoredOnAHostThreadLeavesNoViewOnAFreedKey)
{
    auto& tables = processor->getSynth().getEngineVoice().getTables();
    ASSERT_TRUE (TableState::setState (*tables.getTable (2), makeTableState (*tables.getTable (2), "Restored", { 0, 64, 128, 255 }, 0)));
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    ASSERT_TRUE (TableState::setState (*tables.getTable (2), makeTableState (*tables.getTable (2), "Shown", { 0, 255 }, 0)));

    auto& e = open (2).editor;
    ASSERT_EQ (e.lfo1Page.getLineEditors().size(), 2);

    for (int round = 0; round < 3; ++round)
    {
        std::atomic<bool> done { false };
        std::thread host ([&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); done = true; });
        // The message thread keeps drawing and editing what it shows while the host works.
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            if (auto* shown = e.lfo1Page.getShownEditor())
                shown->bendSegment (0, { 5.0f, 5.0f + (float) round });
            e.lfo1Page.createComponentSnapshot (e.lfo1Page.getLocalBounds());
            return done.load();
        }));
        host.join();
        // Once the load is announced the views hold the table's own keys.
        auto& lfo = tables.getLfoTable (0);
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            const auto& editors = e.lfo1Page.getLineEditors();
            bool same = editors.size() == lfo.getNumKeySources();
            for (int i = 0; same && i < editors.size(); ++i)
                same = editors[i]->getSource() == lfo.getLineKey (i);
            return same;
        })) << round;
        EXPECT_EQ (e.lfo1Page.getLineEditors().size(), 4) << round;
        EXPECT_EQ (e.getShownName(), "Restored") << round;
    }
}

// The same on an oscillator page: until the page rebuilds, its key views and its
// timeline's markers still hold the keys they showed, never memory the restore freed
// (or reused for the new keys).
TEST_F (TableEditorWindowTest, AStateRestoredOnAHostThreadKeepsTheWavetableViewsKeys)
{
    auto& tables = processor->getSynth().getEngineVoice().getTables();
    auto& osc1 = tables.getWavetable (0);
    const auto model = TableState::getState (Wavetable());
    // Sine keys shown, ramp keys restored: a view on a freed key reads the other shape.
    auto keysOf = [&] (int modelKey, const juce::String& name, std::initializer_list<int> positions)
    {
        auto state = TableState::getState (osc1).createCopy();
        state.removeAllChildren (nullptr);
        state.setProperty ("name", name, nullptr);
        for (int position : positions)
        {
            auto key = model.getChild (modelKey).createCopy();
            key.setProperty ("position", position, nullptr);
            state.appendChild (key, nullptr);
        }
        return state;
    };
    ASSERT_TRUE (TableState::setState (osc1, keysOf (1, "Restored", { 0, 64, 128, 255 })));
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    ASSERT_TRUE (TableState::setState (osc1, keysOf (0, "Shown", { 0, 255 })));

    auto& page = open (0).editor.osc1Page;
    ASSERT_EQ (page.getFrameEditors().size(), 2);
    struct Seen { int position; std::vector<float> samples; };
    auto seen = [&]
    {
        std::vector<Seen> out;
        for (auto* e : page.getFrameEditors())
            out.push_back ({ e->getSource().getPosition(), { e->getSource().getSamples(), e->getSource().getSamples() + 256 } });
        for (auto* m : page.timeline.getMarkers())
            out.push_back ({ m->getKeySource().getPosition(), {} });
        return out;
    };
    const auto before = seen();

    // The restore runs to its end before the message thread hears of it.
    std::thread host ([&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); });
    host.join();
    ASSERT_EQ (osc1.getNumKeySources(), 4);
    const auto during = seen();
    ASSERT_EQ (during.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (during[i].position, before[i].position) << i;
        EXPECT_EQ (during[i].samples, before[i].samples) << i;
    }
    page.createComponentSnapshot (page.getLocalBounds());

    EXPECT_TRUE (pumpMessagesUntil ([&] { return page.getFrameEditors().size() == 4; }));
    for (int i = 0; i < page.getFrameEditors().size(); ++i)
        EXPECT_EQ (&page.getFrameEditors()[i]->getSource(), osc1.getWaveKey (i)) << "the table's own keys once rebuilt";
}

// The save form at 1000 x 500 and its colours; a "/" typed in the name stays in the
// box but not in the stored name.
TEST_F (TableEditorWindowTest, TheSaveFormLaysOutAndCleansTheName)
{
    TableSaveMenu form;
    form.setSize (1000, 500);

    struct Case { juce::Component* c; juce::Rectangle<int> bounds; const char* what; };
    const Case cases[] = {
        { &form.nameTitle, { 7, 7, 986, 65 }, "name title" },
        { &form.nameBox, { 7, 72, 986, 123 }, "name box" },
        { &form.notesTitle, { 7, 195, 986, 65 }, "notes title" },
        { &form.notesBox, { 7, 260, 986, 158 }, "notes box" },
        { &form.saveButton, { 856, 437, 138, 51 }, "Save" },
        { &form.cancelButton, { 6, 437, 138, 51 }, "Cancel" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.c->getBounds(), c.bounds) << c.what;

    const auto image = saveSnapshot (form, "table-save-form");
    EXPECT_EQ (image.getPixelAt (3, 300), juce::Colour (TableSaveMenu::formColour)) << "the form's margin";
    EXPECT_EQ (image.getPixelAt (500, 470), juce::Colour (TableSaveMenu::stripColour));
    EXPECT_EQ (image.getPixelAt (500, 425), juce::Colour (TableSaveMenu::lineColour));

    form.nameBox.setText ("a/b", true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return form.getTypedName() == "ab"; })) << form.getTypedName();
    EXPECT_EQ (form.nameBox.getText(), "a/b");
    form.nameBox.setText (juce::String::repeatedString ("x", 40), true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return form.getTypedName().length() == 30; })) << form.getTypedName();
}

// Saving writes the table with the typed name into the user folder, lists it, makes
// it the revert point and closes the form; loading it back applies it once; files
// that are missing, folders or not tables change nothing; "Init" resets and closes
// the browser.
TEST_F (TableEditorWindowTest, SaveLoadAndInitGoThroughTheUserFolder)
{
    auto& e = open (0).editor;
    auto& table = *processor->getSynth().getEngineVoice().getTables().getTable (0);
    ASSERT_TRUE (TableState::setState (table, makeTableState (table, "Drawn", { 0, 100, 255 }, 1)));
    e.clickPageButton (1);
    e.clickPageButton (0);

    mouse.click (e.saveButton);
    e.saveForm.nameBox.setText ("Square Test", true);
    e.saveForm.notesBox.setText ("Odd harmonics.", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.saveForm.getTypedName() == "Square Test" && e.saveForm.getTypedNotes().isNotEmpty(); }));
    const auto file = TableFiles::proposeFile ("Square Test", 0, TableFiles::getSaveFolder());
    EXPECT_EQ (file.getFileName(), "Square Test.vkwv");
    e.saveTableTo (table, file, e.saveForm.getTypedName(), e.saveForm.getTypedNotes());

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (e.isSaveFormOpen());
    EXPECT_EQ (e.getShownName(), "Square Test");
    EXPECT_EQ (TableFiles::proposeFile ("Square Test", 0, TableFiles::getSaveFolder()).getFileName(), "Square Test (2).vkwv");

    // Revert after an edit returns to the saved table.
    table.addKeySource (200);
    mouse.click (e.revertButton);
    EXPECT_EQ (table.getNumKeySources(), 3);

    // Init, then the saved file from the browser.
    mouse.click (e.browserToggle);
    ASSERT_TRUE (e.isBrowserOpen());
    mouse.click (e.browser.initButton);
    EXPECT_EQ (e.getShownName(), "Init");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! e.isBrowserOpen(); }));
    const auto init = TableState::getState (table);

    for (const auto& bad : { root.getChildFile ("missing.vkwv"), root, juce::File() })
    {
        e.loadTableFile (bad);
        EXPECT_TRUE (TableState::getState (table).isEquivalentTo (init)) << bad.getFullPathName();
        EXPECT_EQ (e.getShownName(), "Init");
    }
    const auto garbage = root.getChildFile ("garbage.vkwv");
    garbage.replaceWithText ("not a table");
    e.loadTableFile (garbage);
    EXPECT_TRUE (TableState::getState (table).isEquivalentTo (init));

    e.loadTableFile (file);
    EXPECT_EQ (e.getShownName(), "Square Test");
    EXPECT_EQ (table.getNumKeySources(), 3);
    table.addKeySource (50);
    e.loadTableFile (file);
    EXPECT_EQ (table.getNumKeySources(), 4) << "the same file again keeps the edits";

    mouse.click (e.browserToggle);
    bool listed = false;
    for (int i = 0; i < e.browser.getCurrentList().getModel().getNumRows(); ++i)
        listed = listed || e.browser.getCurrentList().getModel().getRowName (i) == "Square Test";
    EXPECT_TRUE (listed);
}

// The window shows at once: its largest bitmaps (the position strips, the knob, the
// grids and the faders, well over 100 MB decoded) are decoded on worker threads and
// drawn when they arrive. Then it looks exactly as a window that found them at hand.
TEST_F (TableEditorWindowTest, ShowsBeforeItsLargestBitmapsAreDecodedAndThenLooksTheSame)
{
    if (! hasDataArchive())
        GTEST_SKIP() << "no data archive in this build";

    juce::ImageCache::releaseUnusedImages(); // what earlier tests' windows used
    auto& first = open (0);
    EXPECT_TRUE (first.isShowing());
    EXPECT_GT (DataArchive::getShared().getPendingCount(), 0) << "the window waited for its bitmaps";
    ASSERT_TRUE (pumpMessagesUntil ([] { return DataArchive::getShared().getPendingCount() == 0; }));
    const auto late = first.createComponentSnapshot (first.getLocalBounds());
    closeByItsCross();

    auto& again = open (0);
    EXPECT_EQ (DataArchive::getShared().getPendingCount(), 0) << "still held: nothing to wait for";
    const auto atHand = again.createComponentSnapshot (again.getLocalBounds());
    writePng (late, "table-editor-bitmaps-late");
    ASSERT_EQ (late.getBounds(), atHand.getBounds());
    const juce::Image::BitmapData a (late, juce::Image::BitmapData::readOnly), b (atHand, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < late.getHeight(); ++y)
        for (int x = 0; x < late.getWidth(); ++x)
            differing += a.getPixelColour (x, y) != b.getPixelColour (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// The pages, the browser and the save form as the user sees them.
TEST_F (TableEditorWindowTest, Snapshots)
{
    auto& w = open (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return DataArchive::getShared().getPendingCount() == 0; }));
    w.setSize (w.getDesignWidth() / 2, w.getDesignHeight() / 2);
    w.setTopLeftPosition (20, 20);
    const char* names[] = { "table-editor-osc1", "table-editor-osc2", "table-editor-lfo1", "table-editor-lfo2" };
    for (int page = 0; page < TableEditor::numPages; ++page)
    {
        w.editor.clickPageButton (page);
        saveSnapshot (w, names[page]);
    }
    w.editor.clickPageButton (0);
    w.editor.setBrowserOpen (true);
    saveSnapshot (w, "table-editor-browser");
    w.editor.setSaveFormOpen (true);
    saveSnapshot (w, "table-editor-save-form");
    writePng (gui->createComponentSnapshot (gui->getLocalBounds()).rescaled (1300, 600), "table-editor-in-instrument");
}

namespace
{
    // The level of harmonic h of a note at f0, in dB, over a Hann window.
    double harmonicLevelDb (const std::vector<float>& x, double f0, int h, double rate)
    {
        std::complex<double> sum;
        const double w = juce::MathConstants<double>::twoPi * f0 * h / rate;
        const size_t n = x.size();
        for (size_t i = 0; i < n; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (n - 1));
            sum += (double) x[i] * hann * std::polar (1.0, -w * (double) i);
        }
        return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
    }

    // The FileChooser's own dialogue (no desktop helper here), accepted with Return.
    bool acceptFileDialogue()
    {
        juce::FileChooserDialogBox* box = nullptr;
        const bool shown = pumpMessagesUntil ([&]
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* b = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
                    if (b->isShowing() && b->getPeer() != nullptr)
                        box = b;
            return box != nullptr;
        });
        if (! shown)
            return false;
        // Return in the file name box, which holds the proposed name.
        juce::TextEditor* nameBox = nullptr;
        forEachChildOfType<juce::TextEditor> (box, [&] (juce::TextEditor* t) { if (t->getText().endsWith (".vkwv")) nameBox = t; });
        if (nameBox == nullptr)
            return false;
        saveDesktopSnapshots ("table-save-dialogue");
        nameBox->grabKeyboardFocus();
        return nameBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }
}

// The road of a drawn table: a square stamped on frame 0 of oscillator 1 is heard at
// once, saved as a user table, and after "Init" loaded back from the browser it
// sounds as the stamp did, sample for sample.
TEST_F (TableEditorWindowTest, AStampedSquareIsHeardSavedAndLoadedBack)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, note = 45;
    const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);

    auto range = [&] (const char* id) { return processor->getTreeState().getParameter (id)->getNormalisableRange(); };
    setParameter ("FilterType", 0.0f);
    setParameter ("FilterFreq", range ("FilterFreq").end);
    setParameter ("FilterQ", range ("FilterQ").start);
    setParameter ("Osc1Waveform", range ("Osc1Waveform").end);
    setParameter ("Osc1WavetablePosition", 0.0f);
    setParameter ("OscMix", 0.0f);
    setParameter ("NoiseMix", 0.0f);
    setParameter ("AmpAttack", range ("AmpAttack").start);
    setParameter ("AmpSustain", range ("AmpSustain").end);
    for (const char* id : { "ChorusState", "DelayState", "ReverbState" })
        setParameter (id, 0.0f);

    // A fresh start for every note, so two renders of one table compare sample for sample.
    auto render = [&]
    {
        processor->setPlayConfigDetails (0, 2, rate, block);
        processor->prepareToPlay (rate, block);
        std::vector<float> out;
        for (int done = 0; done < 24 * block; done += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            processor->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        processor->releaseResources();
        for (float s : out)
            EXPECT_TRUE (std::isfinite (s));
        return std::vector<float> (out.end() - 8192, out.end());
    };
    auto relative = [&] (const std::vector<float>& x, int h) { return harmonicLevelDb (x, f0, h, rate) - harmonicLevelDb (x, f0, 1, rate); };

    // The initial tables as an installation has them.
    for (int type : { 0, 1 })
    {
        TableFiles::getInitFile (type).getParentDirectory().createDirectory();
        ASSERT_TRUE (varnek::saveGzippedValueTree (TableFiles::createInitTableState (type), TableFiles::getInitFile (type)));
    }

    auto* button = editButton ("Osc1Waveform");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! button->isInactive(); }));
    mouse.click (*button, { 5.0f, 5.0f });
    ASSERT_NE (window(), nullptr);
    auto& e = window()->editor;
    auto& page = e.osc1Page;

    page.setDivisions (1, 1);
    page.palette.setValue (WaveshapePalette::square, juce::sendNotificationSync);
    mouse.click (page, page.getDrawingArea().getCentre());
    const auto stamped = render();
    EXPECT_NEAR (relative (stamped, 3), -9.5, 1.0);
    EXPECT_NEAR (relative (stamped, 5), -14.0, 1.0);

    // Saved through the dialogue with the typed name.
    mouse.click (e.saveButton);
    e.saveForm.nameBox.setText ("Square Test", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.saveForm.getTypedName() == "Square Test"; }));
    mouse.click (e.saveForm.saveButton);
    ASSERT_TRUE (acceptFileDialogue());
    const auto file = TableFiles::getSaveFolder().getChildFile ("Square Test.vkwv");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return file.existsAsFile() && ! e.isSaveFormOpen(); })) << file.getFullPathName();

    // "Init" brings the sine back.
    mouse.click (e.browserToggle);
    mouse.click (e.browser.initButton);
    const auto init = render();
    EXPECT_LT (relative (init, 3), -40.0);

    // Loaded from the browser, it sounds as the stamp did.
    mouse.click (e.browserToggle);
    auto& list = e.browser.getCurrentList();
    int row = -1;
    for (int i = 0; i < list.getModel().getNumRows(); ++i)
        if (list.getModel().getRowName (i) == "Square Test" && ! list.getModel().isCategoryRow (i))
            row = i;
    ASSERT_GE (row, 0);
    e.browser.viewport.setViewPosition (0, row * TablePresetListView::rowHeight);
    mouse.click (list, { 40.0f, (float) (row * TablePresetListView::rowHeight + TablePresetListView::rowHeight / 2) });
    EXPECT_EQ (e.getShownName(), "Square Test");
    const auto loaded = render();
    EXPECT_EQ (loaded, stamped);
}
