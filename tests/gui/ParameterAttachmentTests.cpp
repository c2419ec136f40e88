/*
 * Drives the slider and button attachments with simulated mouse input, values set by code and
 * values set on another thread, then checks what the host hears, how many undo steps result and
 * where the control ends up. A rig wires one processor, its parameter tree and an undo manager to
 * two controls, and the table test builds a fresh rig for each case. Order matters: recording
 * starts once the rig is built and shown, the case acts, the message loop runs so pending updates
 * land, and undo steps are counted last because counting rolls the history back.
 */
#include "GuiTestSupport.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/GUI/ParameterAttachments.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // A plain float parameter that carries the product's lock flag.
    struct LockableFloat : juce::AudioParameterFloat, varnek::ProcessorParameterBase
    {
        using juce::AudioParameterFloat::AudioParameterFloat;
    };

    // Records what the host hears, in order: gesture begin and end, value changes.
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { add ("change"); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { add ("begin"); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { add ("end"); }

        // Runs of value changes count as one: a drag sends as many as it has steps.
        void add (const std::string& e)
        {
            // Only neighbouring changes merge, so begin, change, change, end is stored as begin,
            // change, end, while a change in a later gesture still gets its own entry.
            if (e == "change" && ! events.empty() && events.back() == "change")
                return;
            events.push_back (e);
        }

        std::vector<std::string> events;
    };

    // Wraps an attachment to note on which thread its virtual setValue runs, then passes the value
    // on, so the behaviour under test stays the same.
    template <typename Base>
    struct ThreadCheckingAttachment : Base
    {
        using Base::Base;
        void setValue (float v) override
        {
            // The flag is sticky: one call off the message thread keeps it true for the rest of
            // the rig's life, whatever later calls do.
            offMessageThread = offMessageThread || ! juce::MessageManager::existsAndIsCurrentThread();
            Base::setValue (v);
        }
        bool offMessageThread = false;
    };

    struct Watcher : juce::Slider::Listener, juce::Button::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        void buttonClicked (juce::Button*) override { ++calls; }
        int calls = 0;
    };

    // Members are declared in dependency order: the processor and undo manager outlive the tree
    // that refers to them, and the controls outlive their attachments.
    struct Rig : juce::Component
    {
        explicit Rig (bool withUndo)
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            // The 0.3 skew gives low values more travel: 1000 normalises to (980 / 19980)^0.3,
            // about 0.405, and 5000 to about 0.659. The zero interval means no snapping.
            auto freqRange = juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.3f);
            auto f = std::make_unique<LockableFloat> (juce::ParameterID { "FilterFreq", 1 }, "Filter Freq", freqRange, 1000.0f);
            // An interval of 1 over 0 to 1 leaves just two values, so this float parameter works
            // as a switch for the button.
            auto a = std::make_unique<LockableFloat> (juce::ParameterID { "ArpOn", 1 }, "Arp On",
                                                      juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f);
            // The raw pointers must be taken before the move below hands ownership to the layout;
            // the parameters then live as long as the processor does.
            freq = f.get();
            arp = a.get();
            layout.add (std::move (f), std::move (a));
            state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, &undo, "STATE", std::move (layout));
            // Starts away from the default of 1000, so a reset to the default shows up as a real
            // change. It also precedes the attachments, which therefore have to pick up 5000
            // themselves.
            freq->setValueNotifyingHost (freq->convertTo0to1 (5000.0f));

            setSize (300, 200);
            slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            slider.setBounds (20, 20, 100, 100);
            button.setClickingTogglesState (true);
            button.setBounds (150, 20, 100, 40);
            addAndMakeVisible (slider);
            addAndMakeVisible (button);

            // Without undo the attachments get a null manager, but the tree above still writes
            // through the rig's own one. Such writes can then join the marker's transaction
            // instead of opening a new step.
            sliderAttachment = std::make_unique<ThreadCheckingAttachment<varnek::gui::SliderAttachment>> (freq, slider, withUndo ? &undo : nullptr);
            buttonAttachment = std::make_unique<ThreadCheckingAttachment<varnek::gui::ButtonAttachment>> (arp, button, withUndo ? &undo : nullptr);
            // The watcher joins after the attachments exist, so the values they set synchronously
            // while being built are not counted.
            slider.addListener (&watcher);
            button.addListener (&watcher);
        }

        ~Rig() override
        {
            // The log is declared after the processor and so dies before it; it has to be
            // unregistered here.
            processor.removeListener (&host);
            sliderAttachment.reset();
            buttonAttachment.reset();
        }

        // Lets the parameter tree write its first values, then starts the undo
        // history with one marker step, so later steps are counted from there.
        void startRecording()
        {
            pumpMessagesFor (300);
            // Clearing first and then opening a transaction gives the marker a step of its own.
            // Changes that open no transaction later are added to that step and do not raise the
            // count.
            undo.clearUndoHistory();
            undo.beginNewTransaction();
            marker.setProperty ("m", 1, &undo);
            processor.addListener (&host);
        }

        // Undoes everything and leaves the marker's own step out of the result. After one drag,
        // undo succeeds twice, for the drag and the marker, and 1 is returned. Parameter values
        // are rolled back on the way, so check them before calling this.
        int undoStepsAfterMarker()
        {
            pumpMessagesFor (700); // the tree writes parameter values on a timer
            int steps = 0;
            while (undo.undo())
                ++steps;
            return steps - 1;
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        tvxtest::StandInProcessor processor;
        juce::UndoManager undo;
        std::unique_ptr<juce::AudioProcessorValueTreeState> state;
        LockableFloat* freq = nullptr;
        LockableFloat* arp = nullptr;
        juce::ValueTree marker { "Marker" };
        juce::Slider slider;
        juce::ToggleButton button { "Arp" };
        std::unique_ptr<ThreadCheckingAttachment<varnek::gui::SliderAttachment>> sliderAttachment;
        std::unique_ptr<ThreadCheckingAttachment<varnek::gui::ButtonAttachment>> buttonAttachment;
        HostLog host;
        Watcher watcher;
    };

    // The join guarantees that the parameter is written on return, but the control may still lag
    // behind until the caller pumps messages.
    void setFromOtherThread (juce::RangedAudioParameter* p, float real)
    {
        std::thread t ([p, real] { p->setValueNotifyingHost (p->convertTo0to1 (real)); });
        t.join();
    }
}

TEST (ParameterAttachments, GesturesUndoStepsAndIncomingValues)
{
    using Events = std::vector<std::string>;
    const auto centre = juce::Point<float> (50.0f, 50.0f);
    // Lies outside the frequency range and is neither 0 nor 1, so it cannot be mistaken for an
    // expected value.
    constexpr float skip = -1.0f;

    struct Case
    {
        const char* what;
        bool withUndo;
        std::function<void (Rig&)> act;
        Events events;
        int undoSteps;
        float sliderValue;     // the slider's real value afterwards, or skip
        float buttonState;     // 1 on, 0 off, or skip
        int watcherCalls;      // value or click notifications of the control, or -1 to skip
    };

    // A transaction in which nothing is written leaves no undo step, which is why the
    // double-click's three gestures count as one. Incoming values expect 0 steps because no
    // transaction is opened for them.
    const Case cases[] = {
        { "double-click resets to the default inside one gesture of its own", true,
          [&] (Rig& r) { tvxtest::gui::Mouse().doubleClick (r.slider, centre); },
          // each press is an empty gesture; the reset follows the second release
          { "begin", "end", "begin", "end", "begin", "change", "end" }, 1, 1000.0f, skip, -1 },
        { "a whole drag is one gesture and one undo step", true,
          [&] (Rig& r) { tvxtest::gui::Mouse().dragFromTo (r.slider, centre, centre - juce::Point<float> (0.0f, 60.0f)); },
          { "begin", "change", "end" }, 1, skip, skip, -1 },
        { "Alt-click does not reset", true,
          [&] (Rig& r) { tvxtest::gui::Mouse (juce::ModifierKeys::altModifier).click (r.slider, centre); },
          { "begin", "end" }, 0, 5000.0f, skip, -1 },
        { "a value set by code with notification is a complete gesture", true,
          [] (Rig& r) { r.slider.setValue (200.0, juce::sendNotificationSync); },
          { "begin", "change", "end" }, 1, 200.0f, skip, -1 },
        { "no undo manager: the gesture is sent, no transaction opened", false,
          [&] (Rig& r) { tvxtest::gui::Mouse().dragFromTo (r.slider, centre, centre - juce::Point<float> (0.0f, 60.0f)); },
          { "begin", "change", "end" }, 0, skip, skip, -1 },
        { "an incoming value moves the slider without notifying it", true,
          [] (Rig& r) { r.freq->setValueNotifyingHost (r.freq->convertTo0to1 (300.0f)); },
          { "change" }, 0, 300.0f, skip, 0 },
        { "a value set on another thread reaches the slider on the message thread", true,
          [] (Rig& r)
          {
              setFromOtherThread (r.freq, 300.0f);
              EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (r.slider.getValue() - 300.0) < 0.5; }));
          },
          { "change" }, 0, 300.0f, skip, 0 },
        { "locked: an incoming value is not shown, updateFromParameter still moves it", true,
          [] (Rig& r)
          {
              // The lock comes before the value, and the pump gives a wrongly sent update time to
              // arrive before the slider is checked. The host still hears the change, since the
              // lock concerns the display.
              r.freq->setLocked (true);
              setFromOtherThread (r.freq, 300.0f);
              pumpMessagesFor (100);
              EXPECT_NEAR (r.slider.getValue(), 5000.0, 0.5);
              r.sliderAttachment->updateFromParameter();
              pumpMessagesFor (50);
          },
          { "change" }, 0, 300.0f, skip, -1 },
        { "a click writes the button's state as one gesture", true,
          [] (Rig& r) { tvxtest::gui::Mouse().click (r.button); },
          { "begin", "change", "end" }, 1, skip, 1.0f, -1 },
        { "a button without undo manager still sends its gesture", false,
          [] (Rig& r) { tvxtest::gui::Mouse().click (r.button); },
          { "begin", "change", "end" }, 0, skip, 1.0f, -1 },
        { "an incoming value sets the button without a click", true,
          [] (Rig& r) { setFromOtherThread (r.arp, 1.0f); pumpMessagesFor (100); },
          { "change" }, 0, skip, 1.0f, 0 },
        { "locked: the button ignores incoming values until updateFromParameter", true,
          [] (Rig& r)
          {
              r.arp->setLocked (true);
              r.arp->setValueNotifyingHost (1.0f);
              pumpMessagesFor (50);
              EXPECT_FALSE (r.button.getToggleState());
              r.buttonAttachment->updateFromParameter();
          },
          { "change" }, 0, skip, 1.0f, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig (c.withUndo);
        ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
        // The rig names neither control after its parameter, and the button starts out as "Arp",
        // so these names must come from the attachments.
        EXPECT_EQ (rig.slider.getName(), "FilterFreq");
        EXPECT_EQ (rig.button.getName(), "ArpOn");
        rig.startRecording();

        c.act (rig);
        // Lets asynchronous updates arrive before the state is compared.
        pumpMessagesFor (50);

        EXPECT_EQ (rig.host.events, c.events);
        if (c.sliderValue != skip)
        {
            EXPECT_NEAR (rig.slider.getValue(), c.sliderValue, 0.5);
        }
        if (c.buttonState != skip)
        {
            EXPECT_EQ (rig.button.getToggleState(), c.buttonState > 0.5f);
        }
        if (c.watcherCalls >= 0)
        {
            EXPECT_EQ (rig.watcher.calls, c.watcherCalls);
        }
        // Both attachments are checked in each case, including the one the case does not touch.
        EXPECT_FALSE (rig.sliderAttachment->offMessageThread);
        EXPECT_FALSE (rig.buttonAttachment->offMessageThread);
        EXPECT_EQ (rig.undoStepsAfterMarker(), c.undoSteps);
    }
}

TEST (ParameterAttachments, SliderConvertsThroughTheParameterRangeAndResetsToItsDefault)
{
    Rig rig (true);
    // The slider's proportion is the parameter's normalised value, skew included.
    for (const float real : { 20.0f, 1000.0f, 5000.0f, 20000.0f })
    {
        SCOPED_TRACE (real);
        // With the skew, 1000 sits at about 0.405 of the travel; a linear slider would put it at
        // about 0.049.
        EXPECT_NEAR (rig.slider.valueToProportionOfLength (real), rig.freq->convertTo0to1 (real), 1.0e-5);
    }
    EXPECT_TRUE (rig.slider.isDoubleClickReturnEnabled());
    EXPECT_NEAR (rig.slider.getDoubleClickReturnValue(), 1000.0, 0.01);
    EXPECT_NEAR (rig.slider.getValue(), 5000.0, 0.5);
}
