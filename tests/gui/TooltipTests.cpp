#include "AllocationCounter.h"
#include "GuiTestSupport.h"
#include "MessagePump.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/GUI/Tooltips.h"
#include "VK_Shared_Lib/Library/PatchManager.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;
using varnek::gui::TooltipHandler;

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // A knob with a value tip right of it, optionally bound to its parameter.
    struct TipKnob : juce::Slider, varnek::gui::TooltipClient
    {
        TipKnob (juce::RangedAudioParameter& p, bool bound)
        {
            component = this;
            parameter = &p;
            setName (p.paramID);
            setSliderStyle (juce::Slider::RotaryVerticalDrag);
            setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            if (bound)
                attachment = std::make_unique<juce::SliderParameterAttachment> (p, *this);
        }

        juce::Point<int> getTipPosition() override { return { getWidth() + 6, getHeight() / 2 - 20 }; }
        juce::String getTipText() override
        {
            return fixedText.isNotEmpty() ? fixedText
                                           : juce::String (parameter->convertFrom0to1 (parameter->getValue()), 1) + " " + parameter->getLabel();
        }

        void setValueFromText (const juce::String& text) override
        {
            typed.add (text);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (text.getFloatValue()));
        }

        std::unique_ptr<juce::SliderParameterAttachment> attachment;
        juce::StringArray typed;
        juce::String fixedText;
    };

    // A parameter that a lock button can hold, as the product's parameters are.
    struct LockableFloat : juce::AudioParameterFloat, varnek::ProcessorParameterBase
    {
        LockableFloat() : juce::AudioParameterFloat (juce::ParameterID { "Pan", 1 }, "Pan", 0.0f, 1.0f, 0.5f) {}

        float getValue() const override { return normalised.load(); }
        void setValue (float newValue) override
        {
            if (! isLocked())
                normalised.store (newValue);
        }

        std::atomic<float> normalised { 0.5f };
    };

    // A panel of the editor's height with three knobs, the last one at the right edge,
    // a fourth parameter that no knob shows and a lockable one with a knob of its own.
    struct TipPanel : juce::Component
    {
        TipPanel()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { "Cutoff", 1 }, "Cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.3f), 1000.0f,
                juce::AudioParameterFloatAttributes().withLabel ("Hz")));
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { "Decay", 1 }, "Decay", juce::NormalisableRange<float> (0.0f, 10.0f), 1.0f,
                juce::AudioParameterFloatAttributes().withLabel ("s")));
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { "Level", 1 }, "Level", juce::NormalisableRange<float> (0.0f, 100.0f), 50.0f,
                juce::AudioParameterFloatAttributes().withLabel ("%")));
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Unshown", 1 }, "Unshown", 0.0f, 1.0f, 0.5f));
            layout.add (std::make_unique<LockableFloat>());
            state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, "STATE", std::move (layout));

            setSize (2600, 1313);
            add ("Cutoff", { 300, 400, 120, 120 });
            add ("Decay", { 700, 400, 120, 120 });
            add ("Level", { 2470, 400, 120, 120 });
            add ("Pan", { 1100, 400, 120, 120 });

            handler = std::make_unique<TooltipHandler> (this, state.get());
            handler->registerAllClients (*this);
        }

        ~TipPanel() override
        {
            handler.reset();
            knobs.clear();
        }

        TipKnob& add (const juce::String& id, juce::Rectangle<int> bounds)
        {
            auto& k = *knobs.emplace_back (std::make_unique<TipKnob> (*state->getParameter (id), true));
            k.setBounds (bounds);
            addAndMakeVisible (k);
            return k;
        }

        juce::RangedAudioParameter& parameter (const char* id) { return *state->getParameter (id); }
        TipKnob& knob (int i) { return *knobs[(size_t) i]; }
        TooltipHandler::Tip& tip() { return handler->getTip(); }
        bool tipShows() { return tip().isVisible(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }

        tvxtest::StandInProcessor processor;
        std::unique_ptr<juce::AudioProcessorValueTreeState> state;
        std::vector<std::unique_ptr<TipKnob>> knobs;
        std::unique_ptr<TooltipHandler> handler;
    };

    struct TipTest : ::testing::Test
    {
        void SetUp() override { ASSERT_TRUE (showOnDesktop (panel)); }
        void TearDown() override
        {
            panel.removeFromDesktop();
            pumpMessagesFor (20);
        }

        // Waits, pumping, until the tip's visibility is `shown`; the time it took.
        double waitForTip (bool shown, int timeoutMs = 4000)
        {
            const double start = nowMs();
            EXPECT_TRUE (pumpMessagesUntil ([&] { return panel.tipShows() == shown; }, timeoutMs)) << "tip shown " << shown;
            return nowMs() - start;
        }

        TipPanel panel;
        Mouse mouse;
    };

    TEST_F (TipTest, PressShowsTheTipAtOnceAndReleaseHidesItAfterTheDelay)
    {
        EXPECT_EQ (panel.handler->hideDelayMs, 2000);
        auto& knob = panel.knob (0);
        mouse.down (knob, { 60.0f, 60.0f });
        EXPECT_TRUE (panel.tipShows());
        EXPECT_EQ (panel.handler->getCurrentClient(), &knob);
        EXPECT_EQ (panel.tip().label.getText(), knob.getTipText());
        EXPECT_EQ (panel.tip().getPosition(), panel.getLocalPoint (&knob, knob.getTipPosition()));

        // The tip follows the value while the knob is dragged.
        mouse.drag (knob, { 60.0f, 20.0f });
        EXPECT_EQ (panel.tip().label.getText(), knob.getTipText());

        // Stamped before the release and watched until it goes, so a slow message
        // loop can only make the tip seem to stay longer, never shorter.
        const double released = nowMs();
        mouse.up (knob, { 60.0f, 20.0f });
        waitForTip (false);
        EXPECT_GE (nowMs() - released, 2000.0 - timerEarlyMs) << "still up until about 2000 ms after the release";
        EXPECT_LE (nowMs() - released, 2000.0 + loadSlackMs);
    }

    TEST_F (TipTest, WheelShowsTheTipWithinAQueueTickAndHidesAfterSettlingPlusTheDelay)
    {
        panel.handler->hideDelayMs = 400;
        auto& knob = panel.knob (1);

        mouse.wheel (knob, { 60.0f, 60.0f }, 0.1f);
        EXPECT_LE (waitForTip (true), (double) TooltipHandler::queueIntervalMs + 80.0 + loadSlackMs);
        EXPECT_EQ (panel.handler->getCurrentClient(), &knob);

        // Steps keep it up; it goes 200 ms + the delay after the last one shows.
        double lastShown = 0.0;
        for (int i = 0; i < 4; ++i)
        {
            const auto before = panel.tip().label.getText();
            mouse.wheel (knob, { 60.0f, 60.0f }, 0.1f);
            EXPECT_TRUE (pumpMessagesUntil ([&] { return panel.tip().label.getText() != before; }, 4000));
            lastShown = nowMs();
            EXPECT_TRUE (panel.tipShows());
        }
        EXPECT_EQ (panel.tip().label.getText(), knob.getTipText());

        waitForTip (false);
        const double hiddenAfter = nowMs() - lastShown;
        EXPECT_GE (hiddenAfter, 200.0 + 400.0 - 200.0);  // two timers, each may fire a tick early
        EXPECT_LE (hiddenAfter, 200.0 + 400.0 + 250.0 + loadSlackMs);
    }

    // The hide the first change's settling started must not take down the tip a
    // second change showed: that one stays the settling time plus the whole delay.
    TEST_F (TipTest, AChangeAfterTheTipSettledGetsTheWholeDelayAgain)
    {
        panel.handler->hideDelayMs = 400;
        auto& cutoff = panel.parameter ("Cutoff");
        cutoff.setValueNotifyingHost (0.3f);
        waitForTip (true);
        pumpMessagesFor (TooltipHandler::settleMs + 60);   // settled; its hide is due 340 ms later

        cutoff.setValueNotifyingHost (0.4f);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.tipShows() && panel.tip().label.getText() == panel.knob (0).getTipText(); }));
        pumpMessagesFor (TooltipHandler::settleMs + 400 - 100);
        EXPECT_TRUE (panel.tipShows()) << "up for the settling time and the delay after it showed again";
    }

    TEST_F (TipTest, WhileATipShowsForAChangeOtherParametersDoNotMoveIt)
    {
        auto& cutoff = panel.knob (0);
        auto& decay = panel.parameter ("Decay");

        // The second change must come within the first tip's settling time, which a
        // loaded machine's message loop can outlast before the tip is even seen: an
        // attempt that came too late proves nothing and is made again.
        bool checked = false;
        for (int attempt = 0; attempt < 10 && ! checked; ++attempt)
        {
            waitForTip (false);
            const double changed = nowMs();
            panel.parameter ("Cutoff").setValueNotifyingHost (0.25f + 0.05f * (float) attempt);
            waitForTip (true);
            ASSERT_EQ (panel.handler->getCurrentClient(), &cutoff);
            const auto where = panel.tip().getBounds();
            const auto shownText = panel.tip().label.getText();

            // (The settling began after `changed`; its timer may fire a tick early.)
            if (nowMs() - changed > TooltipHandler::settleMs - 60)
                continue;

            decay.setValueNotifyingHost (0.8f - 0.01f * (float) attempt);
            pumpMessagesFor (TooltipHandler::queueIntervalMs + 40);
            EXPECT_EQ (panel.handler->getCurrentClient(), &cutoff);
            EXPECT_EQ (panel.tip().getBounds(), where);
            EXPECT_EQ (panel.tip().label.getText(), shownText);
            checked = true;
        }
        ASSERT_TRUE (checked) << "no attempt changed the second parameter within the settling time";

        // Once it has settled, a change elsewhere takes the tip.
        pumpMessagesFor (TooltipHandler::settleMs + 100);
        decay.setValueNotifyingHost (0.3f);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.handler->getCurrentClient() == &panel.knob (1); }, 4000));
        EXPECT_EQ (panel.tip().label.getText(), panel.knob (1).getTipText());
    }

    TEST_F (TipTest, ALockedParameterShowsNoTipForTheChangeItRefused)
    {
        auto& pan = dynamic_cast<LockableFloat&> (panel.parameter ("Pan"));
        auto& panKnob = panel.knob (3);
        pan.setLocked (true);
        waitForTip (false);

        // The refused change comes first; a change of another parameter queued behind
        // it would find the tip taken if the refused one had shown it.
        pan.setValueNotifyingHost (0.9f);
        panel.parameter ("Cutoff").setValueNotifyingHost (0.3f);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.tipShows(); }));
        EXPECT_EQ (panel.handler->getCurrentClient(), &panel.knob (0));
        EXPECT_FLOAT_EQ (pan.getValue(), 0.5f);

        // Unlocked, the same parameter's changes show its tip again.
        pan.setLocked (false);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! panel.tipShows(); }));
        pumpMessagesFor (TooltipHandler::settleMs + 100);
        pan.setValueNotifyingHost (0.9f);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.tipShows(); }));
        EXPECT_EQ (panel.handler->getCurrentClient(), &panKnob);
    }

    TEST_F (TipTest, SizeFollowsTheParentAndTheTextAndStaysInsideIt)
    {
        struct Case { int parentHeight, tipHeight, fontHeight; };
        const Case cases[] = { { 1313, 52, 26 }, { 500, 30, 15 }, { 760, 30, 15 }, { 800, 32, 16 } };

        auto& knob = panel.knob (0);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.parentHeight);
            panel.setSize (2600, c.parentHeight);
            mouse.click (knob, { 60.0f, 60.0f });
            EXPECT_EQ (panel.tip().getHeight(), c.tipHeight);
            EXPECT_EQ (panel.tip().label.getFont().getHeight(), (float) c.fontHeight);

            const auto& font = panel.tip().label.getFont();
            const auto text = knob.getTipText();
            const int expectedWidth = (int) (juce::jmax (45.0f, std::ceil (font.getStringWidthFloat (text))) * 1.2f);
            EXPECT_EQ (panel.tip().getWidth(), expectedWidth) << text;
        }

        // A short text still gets the narrowest tip.
        panel.setSize (2600, 500);
        auto& edge = panel.knob (2);
        edge.fixedText = "7";
        mouse.click (edge, { 60.0f, 60.0f });
        ASSERT_LE (panel.tip().label.getFont().getStringWidthFloat (edge.getTipText()), 45.0f);
        EXPECT_EQ (panel.tip().getWidth(), 54);

        // The knob at the right edge has its tip moved in, not cut off.
        const auto asked = panel.getLocalPoint (&edge, edge.getTipPosition());
        EXPECT_GT (asked.x + panel.tip().getWidth(), panel.getWidth());
        EXPECT_EQ (panel.tip().getRight(), panel.getWidth());
        EXPECT_EQ (panel.tip().getY(), asked.y);
    }

    TEST_F (TipTest, AClickElsewhereHidesTheTipAndAClickOnItEditsIt)
    {
        auto& knob = panel.knob (0);
        mouse.click (knob, { 60.0f, 60.0f });
        ASSERT_TRUE (panel.tipShows());

        // A single click opens the editor; the tip stays while it is open.
        mouse.click (panel.tip().label);
        EXPECT_TRUE (panel.tip().label.isBeingEdited());
        EXPECT_TRUE (panel.tipShows());
        panel.tip().label.hideEditor (true);

        mouse.click (panel, { 1200.0f, 1000.0f });
        EXPECT_FALSE (panel.tipShows());
    }

    // Automation keeps moving the parameter while the user types a value into its
    // tip: the editor and the typed text stay until Return, which sets the value.
    TEST_F (TipTest, ChangesArrivingWhileAValueIsTypedLeaveTheEditorOpen)
    {
        auto& knob = panel.knob (0);
        auto& cutoff = panel.parameter ("Cutoff");
        mouse.click (knob, { 60.0f, 60.0f });
        ASSERT_TRUE (panel.tipShows());

        auto& label = panel.tip().label;
        mouse.click (label);
        ASSERT_TRUE (label.isBeingEdited());
        label.getCurrentTextEditor()->setText ("440", false);

        for (const float value : { 0.2f, 0.4f, 0.6f })
        {
            cutoff.setValueNotifyingHost (value);
            pumpMessagesFor (TooltipHandler::queueIntervalMs + 40);
            ASSERT_TRUE (label.isBeingEdited()) << value;
            EXPECT_EQ (label.getCurrentTextEditor()->getText(), "440") << value;
        }

        label.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! label.isBeingEdited(); }));
        EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 440.0f, 0.5f);
        EXPECT_EQ (label.getText(), knob.getTipText());
    }

    TEST_F (TipTest, TypedValuesReachTheControlAtTheirOwnMagnitudeOrNotAtAll)
    {
        struct Case { const char* typed; const char* passed; float cutoff; };
        const Case cases[] = {
            { "440 Hz", "440", 440.0f },
            { "2.5 kHz", "2500", 2500.0f },
            { "1e3", "1000", 1000.0f },
            { "kHz", nullptr, 1000.0f },
            { "1.2.3", nullptr, 1000.0f },
            { "3 s", nullptr, 1000.0f },
        };

        auto& knob = panel.knob (0);
        auto& cutoff = panel.parameter ("Cutoff");
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.typed);
            cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (1000.0f));
            knob.typed.clear();
            mouse.click (knob, { 60.0f, 60.0f });

            auto& label = panel.tip().label;
            label.showEditor();
            ASSERT_NE (label.getCurrentTextEditor(), nullptr);
            label.getCurrentTextEditor()->setText (c.typed, false);
            label.hideEditor (false);

            if (c.passed != nullptr)
                EXPECT_EQ (knob.typed, juce::StringArray (c.passed));
            else
                EXPECT_TRUE (knob.typed.isEmpty());

            EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), c.cutoff, c.cutoff * 1.0e-4f);
            EXPECT_TRUE (panel.tipShows());
            if (c.passed != nullptr)
            {
                EXPECT_EQ (label.getText(), knob.getTipText()) << "the tip shows the value the knob now has";
                continue;
            }

            // A refused text says why, naming the unit the control takes, whole.
            EXPECT_NE (label.getText(), knob.getTipText());
            EXPECT_TRUE (label.getText().contains ("Hz")) << label.getText();
            EXPECT_GE ((float) panel.tip().getWidth(), label.getFont().getStringWidthFloat (label.getText())) << label.getText();
        }
    }

    // A tip opens where it covers no neighbouring control when the panel has such a
    // place: a switch where the knob asks for its tip pushes the tip elsewhere.
    TEST_F (TipTest, ATipKeepsClearOfNeighbouringControls)
    {
        auto& knob = panel.knob (1);
        const auto asked = panel.getLocalPoint (&knob, knob.getTipPosition());
        juce::ToggleButton envSwitch ("ENV 1/2");
        envSwitch.setBounds (asked.x - 10, asked.y - 10, 90, 70);
        panel.addAndMakeVisible (envSwitch);

        mouse.click (knob, { 60.0f, 60.0f });
        ASSERT_TRUE (panel.tipShows());
        EXPECT_FALSE (panel.tip().getBounds().intersects (envSwitch.getBounds())) << panel.tip().getBounds().toString();
        EXPECT_TRUE (panel.getLocalBounds().contains (panel.tip().getBounds()));

        // With nothing in the way the knob's own place holds.
        envSwitch.setVisible (false);
        mouse.click (panel, { 1200.0f, 1000.0f });
        mouse.click (knob, { 60.0f, 60.0f });
        EXPECT_EQ (panel.tip().getPosition(), asked);
        panel.removeChildComponent (&envSwitch);
    }

    TEST_F (TipTest, ADeletedClientLeavesTheTipAndTheQueue)
    {
        auto extra = std::make_unique<TipKnob> (panel.parameter ("Unshown"), true);
        extra->setBounds (1200, 400, 120, 120);
        panel.addAndMakeVisible (*extra);
        panel.handler->registerClient (*extra);

        // Deleted while its tip shows.
        mouse.click (*extra, { 60.0f, 60.0f });
        ASSERT_EQ (panel.handler->getCurrentClient(), extra.get());
        extra.reset();
        EXPECT_EQ (panel.handler->getCurrentClient(), nullptr);
        EXPECT_FALSE (panel.tipShows());

        // Deleted while a change of its parameter waits in the queue; a replacement
        // on the same parameter then gets the next change.
        pumpMessagesFor (TooltipHandler::queueIntervalMs + 20);
        extra = std::make_unique<TipKnob> (panel.parameter ("Unshown"), true);
        extra->setBounds (1200, 400, 120, 120);
        panel.addAndMakeVisible (*extra);
        panel.handler->registerClient (*extra);
        std::thread automation ([&] { panel.parameter ("Unshown").setValueNotifyingHost (0.9f); });
        automation.join();
        extra.reset();
        pumpMessagesFor (TooltipHandler::queueIntervalMs * 2);
        EXPECT_FALSE (panel.tipShows());

        TipKnob replacement (panel.parameter ("Unshown"), true);
        replacement.setBounds (1200, 400, 120, 120);
        panel.addAndMakeVisible (replacement);
        panel.handler->registerClient (replacement);
        panel.parameter ("Unshown").setValueNotifyingHost (0.1f);
        waitForTip (true, 500);
        EXPECT_EQ (panel.handler->getCurrentClient(), &replacement);
        panel.removeChildComponent (&replacement);
    }

    TEST_F (TipTest, AutomationOnAnotherThreadAllocatesNothing)
    {
        // Clients without attachments: the framework's own slider binding is not ours.
        TipKnob a (panel.parameter ("Unshown"), false);
        a.setBounds (1200, 400, 120, 120);
        panel.addAndMakeVisible (a);
        panel.handler->registerClient (a);

        std::size_t allocations = 1;
        std::thread audio ([&]
        {
            AllocationCounter counter;
            for (int i = 0; i < 20000; ++i)
                panel.parameter ("Unshown").setValueNotifyingHost ((float) (i % 100) / 100.0f);
            allocations = counter.count();
        });
        audio.join();
        EXPECT_EQ (allocations, 0u);

        // More changes than the queue holds were dropped, not kept: one drain shows it.
        waitForTip (true, 500);
        EXPECT_EQ (panel.handler->getCurrentClient(), &a);
        panel.removeChildComponent (&a);
    }

    // A patch manager of the panel's parameters, on a data root of its own.
    struct TipPatchTest : DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            ASSERT_TRUE (showOnDesktop (panel));
            manager = std::make_unique<varnek::lyx::PatchManager> (*panel.state, root.getChildFile ("user.xml"));
            manager->addListener (panel.handler.get());
        }

        void TearDown() override
        {
            manager->removeListener (panel.handler.get());
            manager.reset();
            panel.removeFromDesktop();
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        TipPanel panel;
        std::unique_ptr<varnek::lyx::PatchManager> manager;
    };

    TEST_F (TipPatchTest, APatchLoadShowsNoTip)
    {
        juce::ValueTree patch ("patch");
        juce::ValueTree data ("parameter_data");
        data.appendChild (juce::ValueTree ("PARAM", { { "id", "Cutoff" }, { "value", 5000.0 } }), nullptr);
        data.appendChild (juce::ValueTree ("PARAM", { { "id", "Decay" }, { "value", 7.0 } }), nullptr);
        patch.appendChild (data, nullptr);
        manager->loadPatchTree (patch);

        auto& cutoff = panel.parameter ("Cutoff");
        EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 5000.0f, 1.0f) << "the load moved the knobs";
        EXPECT_FALSE (panel.handler->isPatchLoading());
        pumpMessagesFor (TooltipHandler::queueIntervalMs * 3);
        EXPECT_FALSE (panel.tip().isVisible());

        // After the load, changes show again.
        panel.parameter ("Decay").setValueNotifyingHost (0.2f);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return panel.tip().isVisible(); }));
    }

    TEST_F (TipTest, SnapshotOfAKnobsTipOnTheEditorsHeight)
    {
        juce::LookAndFeel_V4 look;
        panel.setLookAndFeel (&look);
        auto& knob = panel.knob (0);
        mouse.down (knob, { 60.0f, 60.0f });
        mouse.up (knob, { 60.0f, 60.0f });

        const auto image = saveSnapshot (panel, "value-tip");
        const auto tipArea = panel.tip().getBounds();
        EXPECT_EQ (image.getPixelAt (tipArea.getX() + 4, tipArea.getCentreY()),
                   look.findColour (juce::TooltipWindow::backgroundColourId));
        EXPECT_EQ (tipArea.getHeight(), 52);
        panel.setLookAndFeel (nullptr);
    }
}

namespace
{
    // Owners tear down in either order: the panel before its handler, the handler
    // before its clients, a client registered with a second handler.
    TEST (TooltipHandlerLifetime, PartsMayGoInAnyOrder)
    {
        tvxtest::StandInProcessor processor;
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
        juce::AudioProcessorValueTreeState state (processor, nullptr, "STATE", std::move (layout));
        auto& gain = *state.getParameter ("Gain");

        auto parent = std::make_unique<juce::Component>();
        parent->setSize (400, 300);
        auto handler = std::make_unique<TooltipHandler> (parent.get(), &state);
        TipKnob knob (gain, false);
        parent->addAndMakeVisible (knob);
        handler->registerClient (knob);

        // A second handler takes the client over; the first no longer files it.
        juce::Component otherParent;
        otherParent.setSize (400, 300);
        {
            TooltipHandler other (&otherParent, &state);
            other.registerClient (knob);
            gain.setValueNotifyingHost (0.1f);
        }
        gain.setValueNotifyingHost (0.2f);

        parent->removeChildComponent (&knob);
        parent.reset();
        gain.setValueNotifyingHost (0.3f);
        pumpMessagesFor (TooltipHandler::queueIntervalMs + 20);
        handler.reset();
        gain.setValueNotifyingHost (0.4f);
    }
}
