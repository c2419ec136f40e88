#include "GuiTestSupport.h"

#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "Editor/Tvx_PluginGUIContainer.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/GUI/MacroWidgets.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

// The instrument area's joins: a knob placed in it (as a panel places its knobs) gets
// its value tip from the area's tip handler and its macro rings from its own macro
// listeners; the macro handles get the pointing hand.
namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    class EditorJoins : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            editor.reset (dynamic_cast<Tarnovex3AudioProcessorEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
            editor->setSize (2600, 1313);

            // The fresh data root has no Init patch: its warning would cover the area.
            auto& alerts = editor->getAlertManager();
            for (int i = 0; i < 8 && alerts.getNumAlerts() > 0; ++i)
                if (auto* alert = alerts.getAlert (0); alert != nullptr && alert->isVisible())
                    alert->setVisible (false);

            knob = std::make_unique<Tvx_Knob> ("FilterFreq", processor->getTreeState());
            gui().addAndMakeVisible (*knob);
            knob->setBounds (1000, 300, 90, 103);
            gui().connectControls();
        }

        void TearDown() override
        {
            if (editor != nullptr)
                editor->removeFromDesktop();
            knob.reset();
            editor.reset();
            pumpMessagesFor (20);
            processor.reset();
            DataRootTest::TearDown();
        }

        Tvx_GUI& gui() { return editor->getContainer().gui; }
        varnek::gui::TooltipHandler& tips() { return gui().getTipHandler(); }
        bool tipShows() { return tips().getTip().isVisible(); }
        juce::RangedAudioParameter& filterFreq() { return *processor->getTreeState().getParameter ("FilterFreq"); }
        float hertz() { return filterFreq().convertFrom0to1 (filterFreq().getValue()); }

        varnek::MacroProcessorParameter& macro (int number)
        {
            auto* m = dynamic_cast<varnek::MacroProcessorParameter*> (
                processor->getTreeState().getParameter ("macro" + juce::String (number)));
            EXPECT_NE (m, nullptr);
            return *m;
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tarnovex3AudioProcessorEditor> editor;
        std::unique_ptr<Tvx_Knob> knob;
        Mouse mouse;
    };
}

TEST_F (EditorJoins, TheTimeoutSettingGivesTheTipHandlersHideDelay)
{
    auto settings = processor->getUserSettings();
    // A stored value outside the five choices (a damaged settings file) is held to them.
    for (auto [setting, delayMs] : { std::pair { 0, 1000 }, std::pair { 1, 2000 }, std::pair { 4, 5000 },
                                     std::pair { 99, 5000 }, std::pair { 5, 5000 }, std::pair { -3, 1000 } })
    {
        settings->setProperty (varnek::IDs::TimeoutLength, setting, nullptr);
        EXPECT_EQ (tips().hideDelayMs, delayMs) << "TimeoutLength " << setting;
    }
}

TEST_F (EditorJoins, AKnobShowsItsTipOnPressAndHidesItTheDelayAfterTheRelease)
{
    processor->getUserSettings()->setProperty (varnek::IDs::TimeoutLength, 0, nullptr);
    ASSERT_TRUE (showOnDesktop (*editor, { 0, 0 }));
    EXPECT_FALSE (tipShows());

    ASSERT_EQ (editor->getComponentAt (editor->getLocalPoint (knob.get(), juce::Point<int> (45, 40))), knob.get());
    mouse.down (*knob, { 45.0f, 40.0f });
    ASSERT_TRUE (tipShows()) << "at once on the press";
    EXPECT_EQ (tips().getCurrentClient(), knob.get());
    EXPECT_EQ (tips().getTip().label.getText(), knob->getTipText());
    EXPECT_TRUE (knob->getTipText().endsWith (" Hz")) << knob->getTipText();
    // Where the knob asks for it, unless that covers neighbours (the ENV 1/2 switch
    // beside CUTOFF): then where it covers less of them, inside the area.
    const auto tipBounds = tips().getTip().getBounds();
    EXPECT_TRUE (gui().getLocalBounds().contains (tipBounds));
    std::function<int (juce::Component&, juce::Rectangle<int>)> covered = [&] (juce::Component& parent, juce::Rectangle<int> r)
    {
        int area = 0;
        for (auto* c : parent.getChildren())
        {
            if (c == knob.get() || c == &tips().getTip() || ! c->isVisible())
                continue;
            if (dynamic_cast<juce::Slider*> (c) != nullptr || dynamic_cast<juce::Button*> (c) != nullptr)
            {
                const auto overlap = r.getIntersection (gui().getLocalArea (&parent, c->getBounds()));
                area += overlap.getWidth() * overlap.getHeight();
            }
            else
            {
                area += covered (*c, r);
            }
        }
        return area;
    };
    const auto asked = tipBounds.withPosition (gui().getLocalPoint (knob.get(), knob->getTipPosition())).constrainedWithin (gui().getLocalBounds());
    const int coveredAsked = covered (gui(), asked);
    EXPECT_LE (covered (gui(), tipBounds), coveredAsked);
    if (coveredAsked == 0)
        EXPECT_EQ (tipBounds, asked);
    EXPECT_EQ (tips().getTip().getHeight(), 48) << "four hundredths of the 1200-high instrument area";

    const auto snapshot = saveSnapshot (*editor, "editor-2600x1313-tip");
    const auto tipArea = tips().getTip().getBounds().translated (0, 73);
    EXPECT_EQ (snapshot.getPixelAt (tipArea.getCentreX(), tipArea.getY() + 1), juce::Colour (0xff808080))
        << "the tip's outline is drawn over the instrument area";

    // Stamped before the release and watched until it goes, so a slow message loop
    // can only make the tip seem to stay longer, never shorter. (The framework's
    const double released = nowMs();
    mouse.up (*knob, { 45.0f, 40.0f });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! tipShows(); }));
    EXPECT_GE (nowMs() - released, 1000.0 - timerEarlyMs) << "still up until about 1000 ms after the release";
    EXPECT_LE (nowMs() - released, 1500.0 + loadSlackMs) << "gone about 1000 ms after the release";
}

// Typed through the tip as a user does: a click on the tip, the text, Return.
TEST_F (EditorJoins, AValueTypedIntoTheTipSetsTheParameterInItsOwnUnit)
{
    ASSERT_TRUE (showOnDesktop (*editor, { 0, 0 }));

    struct Case
    {
        const char* typed;
        float expectedHz;   // < 0: the value stays as it was
    };
    for (const auto& c : { Case { "440", 440.0f }, Case { "2.5 kHz", 2500.0f }, Case { "1e3", 1000.0f },
                           Case { "800 Hz", 800.0f }, Case { "abc", -1.0f }, Case { "3 ms", -1.0f } })
    {
        const float before = hertz();
        mouse.click (*knob, { 45.0f, 40.0f });
        ASSERT_TRUE (tipShows()) << c.typed;

        auto& label = tips().getTip().label;
        mouse.click (label);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return label.getCurrentTextEditor() != nullptr; })) << c.typed;
        auto* typing = label.getCurrentTextEditor();
        typing->setText (c.typed, false);
        typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessagesFor (30);

        if (c.expectedHz < 0.0f)
            EXPECT_FLOAT_EQ (hertz(), before) << c.typed << " is refused";
        else
            EXPECT_NEAR (hertz(), c.expectedHz, c.expectedHz * 0.01f) << c.typed;

        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (knob->getValue() - (double) hertz()) < hertz() * 0.01; }))
            << c.typed << ": the knob follows";
        // The tip's text follows once its messages have run, later on a busy machine.
        if (c.expectedHz < 0.0f)
            EXPECT_TRUE (pumpMessagesUntil ([&] { return label.getText().contains ("takes numbers in Hz"); }))
                << c.typed << ": the tip says why, not " << label.getText();
        else
            EXPECT_TRUE (pumpMessagesUntil ([&] { return label.getText() == knob->getTipText(); }))
                << c.typed << ": the tip shows the value now set, not " << label.getText();
    }
}

TEST_F (EditorJoins, AMappingAddedInTheTreeRingsTheKnobAtOnceAndItsRemovalClearsIt)
{
    gui().getMacroGUIState().setProperty (varnek::gui::Slider::coronasProperty, 5, nullptr);
    filterFreq().setValueNotifyingHost (0.3f);
    pumpMessagesFor (30);

    auto cyanInRingBand = [this]
    {
        const auto image = knob->createComponentSnapshot (knob->getLocalBounds(), true, 1.0f);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto r = juce::Point<float> (45.0f, 33.0f).getDistanceFrom ({ x + 0.5f, y + 0.5f }); r > 23.0f && r < 26.5f)
                {
                    const auto c = image.getPixelAt (x, y);
                    n += (std::abs (c.getRed() - 0x48) <= 4 && std::abs (c.getGreen() - 0xf0) <= 4
                          && std::abs (c.getBlue() - 0xef) <= 4) ? 1 : 0;
                }
        return n;
    };
    EXPECT_EQ (cyanInRingBand(), 0) << "no mapping, no ring";

    auto& m = macro (2);
    m.addMapping ("FilterFreq");
    m.setMappingAmount ("FilterFreq", 0.4f);
    // No message pumped: the listener reports before the edit returns.
    EXPECT_TRUE (knob->isMacroAssigned (1));
    EXPECT_FLOAT_EQ (knob->getMacroAmount (1), 0.4f);
    EXPECT_FALSE (knob->isMacroAssigned (0));
    EXPECT_GT (cyanInRingBand(), 40) << "the ring shows";

    macro (1).addMapping ("Volume");
    EXPECT_FALSE (knob->isMacroAssigned (0)) << "another parameter's mapping leaves this knob alone";

    m.removeMapping ("FilterFreq");
    EXPECT_FALSE (knob->isMacroAssigned (1));
    EXPECT_FLOAT_EQ (knob->getMacroAmount (1), 0.0f);
    EXPECT_EQ (cyanInRingBand(), 0) << "the ring goes with the mapping";

    // A rebound knob listens for its new parameter.
    m.addMapping ("Volume");
    EXPECT_FALSE (knob->isMacroAssigned (1));
    knob->setParameter ("Volume");
    EXPECT_TRUE (knob->isMacroAssigned (0));
    EXPECT_TRUE (knob->isMacroAssigned (1));
    m.removeMapping ("Volume");
    EXPECT_FALSE (knob->isMacroAssigned (1));
}

TEST_F (EditorJoins, APointingHandOverMacroHandlesOfAnyKind)
{
    // A panel's own handle type: recognised as a macro handle whatever it is called.
    struct PanelHandle : varnek::gui::MacroDraggable {};
    PanelHandle handle;
    varnek::gui::MacroDraggable plainHandle;
    gui().addAndMakeVisible (handle);
    gui().addAndMakeVisible (plainHandle);

    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (handle.getLookAndFeel().getMouseCursorFor (handle), hand);
    EXPECT_EQ (plainHandle.getLookAndFeel().getMouseCursorFor (plainHandle), hand);
    EXPECT_NE (gui().getLookAndFeel().getMouseCursorFor (gui()), hand) << "not over the area itself";

    gui().removeChildComponent (&handle);
    gui().removeChildComponent (&plainHandle);
}

// Every knob of the panels pressed as a musician does: its value tip leaves what the
// panels show around it readable (CUTOFF's tip stays off the ENV 1/2 switch beside
// it). Read from the picture: under the tip, away from its own knob, the panels draw
// (almost) no light ink, no label, tick, dial or switch.
TEST_F (EditorJoins, NoKnobsTipCoversWhatThePanelsShowAroundIt)
{
    knob.reset();
    ASSERT_TRUE (showOnDesktop (*editor, { 0, 0 }));
    const auto panels = gui().createComponentSnapshot (gui().getLocalBounds(), true, 1.0f);

    std::vector<juce::Component*> knobs;
    forEachChildOfType<juce::Component> (&gui(), [&] (juce::Component* c)
    {
        if (c->isShowing() && dynamic_cast<Tvx_Knob*> (c) != nullptr && dynamic_cast<Tvx_Synth_Panel*> (c->getParentComponent()) != nullptr)
            knobs.push_back (c);
    });
    ASSERT_GT (knobs.size(), 40u);

    bool cutoffSeen = false;
    for (auto* k : knobs)
    {
        SCOPED_TRACE (k->getName().toStdString());
        mouse.down (*k, { 45.0f, 40.0f });
        ASSERT_TRUE (tipShows());
        const auto tip = tips().getTip().getBounds();
        EXPECT_TRUE (gui().getLocalBounds().contains (tip));
        const auto own = gui().getLocalArea (k->getParentComponent(), k->getBounds());
        int ink = 0;
        for (int y = tip.getY(); y < tip.getBottom(); ++y)
            for (int x = tip.getX(); x < tip.getRight(); ++x)
                if (! own.contains (x, y) && panels.getPixelAt (x, y).getPerceivedBrightness() > 0.45f)
                    ++ink;
        EXPECT_LT (ink, 10) << "the tip " << tip.toString() << " covers " << ink << " light pixels";
        if (ink >= 10)
            saveSnapshot (gui(), "editor-tip-covers-" + k->getName());

        if (k->getName() == "FilterFreq" || k->getName() == "AuxModAmount" || k->getName() == "AmpDecay")
        {
            cutoffSeen = cutoffSeen || k->getName() == "FilterFreq";
            saveSnapshot (gui(), "editor-tip-" + k->getName());
        }
        mouse.up (*k, { 45.0f, 40.0f });
    }
    EXPECT_TRUE (cutoffSeen);
}

// The hover tips of the bars ("Settings" at the header's right end, "Clock Source" in
// the footer) show whole, outline and all, inside the editor at its smallest, its
// opening and its largest size.
TEST_F (EditorJoins, TheBarsHoverTipsShowWholeAtEverySize)
{
    knob.reset();
    ASSERT_TRUE (showOnDesktop (*editor, { 0, 0 }));
    auto& window = gui().getTooltipWindow();
    auto* look = dynamic_cast<Tvx_TooltipLookAndFeel*> (&window.getLookAndFeel());
    ASSERT_NE (look, nullptr);

    for (const auto size : { juce::Point<int> (520, 262), juce::Point<int> (1560, 787), juce::Point<int> (2600, 1313) })
        for (const juce::String text : { "Settings", "Clock Source" })
        {
            SCOPED_TRACE (text + " at " + size.toString());
            editor->setSize (size.x, size.y);
            pumpMessagesFor (20);

            juce::Component* owner = nullptr;
            forEachChildOfType<juce::Component> (editor.get(), [&] (juce::Component* c)
            {
                if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (c); client != nullptr && c->isShowing()
                                                                                  && client->getTooltip() == text && owner == nullptr)
                    owner = c;
            });
            ASSERT_NE (owner, nullptr);

            window.displayTip (owner->localPointToGlobal (owner->getLocalBounds().getCentre()), text);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return window.isVisible() && ! window.getBounds().isEmpty(); }));

            // Inside the instrument area it belongs to, and so inside the editor.
            EXPECT_TRUE (gui().getLocalBounds().contains (window.getBounds())) << window.getBounds().toString();
            EXPECT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (&gui(), window.getBounds())));
            // The text and the four-pixel outline on both sides.
            ASSERT_TRUE (look->tipFont != nullptr);
            EXPECT_GE ((float) window.getWidth(), look->tipFont().getStringWidthFloat (text) + 8.0f);
            EXPECT_GE ((float) window.getHeight(), look->tipFont().getHeight() + 8.0f);

            if (size.x != 1560)
                saveSnapshot (*editor, "editor-" + juce::String (size.x) + "-tip-" + text.removeCharacters (" "));
            window.hideTip();
        }
}
