/*
 * Drives the on-screen keyboard and the parameter display as an editor and a host would, and
 * checks the note calls, pixels, label texts and timing that result. The keyboard is built on a
 * recording state, so a test can read both which notes were asked for and which are held. The
 * display tests change patches through the processor's patch manager, so a name has to travel from
 * the manager to the label. Timers and repaints run only while the message loop is pumped, which
 * is why waits pump instead of sleeping.
 */
#include "GuiTestSupport.h"
#include "MessagePump.h"

#include "Editor/Tvx_Parameter_Display.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/MidiKeyboardComponent.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // A keyboard state that also records what the keyboard asks of it.
    struct RecordingState : varnek::MidiKeyboardState
    {
        struct Call { bool on; int channel, key; };

        void noteOn (int channel, int key, float velocity) override
        {
            // Records first, then forwards to the base class: without the forward the note would
            // be logged but isNoteOn would stay false.
            calls.push_back ({ true, channel, key });
            MidiKeyboardState::noteOn (channel, key, velocity);
        }

        void noteOff (int channel, int key, float velocity) override
        {
            calls.push_back ({ false, channel, key });
            MidiKeyboardState::noteOff (channel, key, velocity);
        }

        std::vector<Call> calls;
    };

    struct KeyboardTest : DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            auto& archive = DataArchive::getShared();
            keyboard = std::make_unique<varnek::gui::Image_Keyboard> (
                state, juce::KeyboardComponentBase::horizontalKeyboard, archive.getImage ("3D/keys/white_key_up.png"),
                archive.getImage ("3D/keys/white_key_down.png"), archive.getImage ("3D/keys/black_key_up.png"),
                archive.getImage ("3D/keys/black_key_down.png"));
            // A look whose white notes are white: the gaps must stay black anyway.
            keyboard->setColour (varnek::gui::MidiKeyboardComponent::whiteNoteColourId, juce::Colours::white);
        }

        void TearDown() override
        {
            // The keyboard can be null when SetUp failed before building it. The short pump after
            // its destruction delivers messages already queued before the base class tears down.
            if (keyboard != nullptr)
                keyboard->removeFromDesktop();
            keyboard.reset();
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        // Three octaves and a top C at the editor's width: 22 white keys fill it.
        void layOutLikeTheEditor()
        {
            // 48 to 84 holds 3 * 7 + 1 = 22 white keys. 1643 / 22 is 74.7 and key widths are
            // whole, so each key gets 74 pixels, the keys end at 1628 and 15 pixels stay free on
            // the right.
            keyboard->setAvailableRange (48, 84);
            keyboard->setSize (1643, 180);
            keyboard->setLowestVisibleKey (48);
        }

        // White keys are aimed at with 0.85, below the black keys that overlap their upper part; a
        // black key has its own rectangle, in which 0.3 is well inside.
        juce::Point<float> centreOfKey (int note, float heightProportion)
        {
            const auto r = keyboard->getRectangleForKey (note);
            return { r.getCentreX(), r.getY() + r.getHeight() * heightProportion };
        }

        // Declared before the keyboard, which is built on it, so it is also destroyed after it.
        RecordingState state;
        std::unique_ptr<varnek::gui::Image_Keyboard> keyboard;
    };

    TEST_F (KeyboardTest, KeyWidthIsATwentySecondOfTheWidth)
    {
        struct Case { int width; float keyWidth; };
        // The width is divided by 22 and rounded down: 1643 gives 74 and 220 gives 10. 21 would
        // give 0, so the key width of the step before stays, which makes the order of the last two
        // cases matter.
        const Case cases[] = { { 1643, 74.0f }, { 220, 10.0f }, { 21, 10.0f } };   // too narrow: kept

        for (const auto& c : cases)
        {
            keyboard->setSize (c.width, 100);
            EXPECT_EQ (keyboard->getKeyWidth(), c.keyWidth) << c.width;
        }
    }

    TEST_F (KeyboardTest, ClickPlaysOnChannelOneAndReleaseStops)
    {
        layOutLikeTheEditor();
        ASSERT_TRUE (showOnDesktop (*keyboard));
        Mouse mouse;

        struct Case { int note; float height; };
        const Case cases[] = { { 60, 0.85f }, { 61, 0.3f }, { 48, 0.85f }, { 84, 0.85f } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.note);
            state.calls.clear();
            mouse.down (*keyboard, centreOfKey (c.note, c.height));
            ASSERT_EQ (state.calls.size(), 1u);
            EXPECT_TRUE (state.calls[0].on);
            EXPECT_EQ (state.calls[0].channel, 1);
            EXPECT_EQ (state.calls[0].key, c.note);
            EXPECT_TRUE (state.isNoteOn (1, c.note));

            mouse.up (*keyboard, centreOfKey (c.note, c.height));
            ASSERT_EQ (state.calls.size(), 2u);
            EXPECT_FALSE (state.calls[1].on);
            EXPECT_EQ (state.calls[1].key, c.note);
            EXPECT_FALSE (state.isNoteOn (1, c.note));
        }

        // Sliding across keys releases the one left and plays the one reached.
        state.calls.clear();
        mouse.down (*keyboard, centreOfKey (64, 0.85f));
        mouse.drag (*keyboard, centreOfKey (65, 0.85f));
        mouse.up (*keyboard, centreOfKey (65, 0.85f));
        // The four calls are on 64, off 64, on 65, off 65: the old key is let go before the new
        // one sounds.
        ASSERT_EQ (state.calls.size(), 4u);
        EXPECT_EQ (state.calls[1].key, 64);
        EXPECT_FALSE (state.calls[1].on);
        EXPECT_EQ (state.calls[2].key, 65);
        EXPECT_TRUE (state.calls[2].on);
    }

    TEST_F (KeyboardTest, NotesHeldByMidiAreDrawnDownWithinOneTimerPeriodOnBlackAround)
    {
        layOutLikeTheEditor();
        ASSERT_TRUE (showOnDesktop (*keyboard));
        pumpMessagesFor (100);
        const auto atRest = saveSnapshot (*keyboard, "keyboard-at-rest");

        // A chord from the host's MIDI, on the audio thread.
        std::thread audio ([this]
        {
            // Channel 3, although clicks play on channel 1: the keyboard has to draw notes held on
            // other channels too.
            juce::MidiBuffer midi;
            for (int note : { 48, 55, 60, 64, 66 })
                midi.addEvent (juce::MidiMessage::noteOn (3, note, (juce::uint8) 100), 0);
            state.processNextMidiBuffer (midi, 0, 256, false);
        });
        // Once joined, the whole chord is in the state, so the clock below measures only how long
        // the keyboard takes to notice it.
        audio.join();

        const double start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return keyboard->isNoteDrawnDown (66); }));
        EXPECT_LE (juce::Time::getMillisecondCounterHiRes() - start,
                   (double) varnek::gui::MidiKeyboardComponent::refreshIntervalMs + 60.0 + loadSlackMs);
        pumpMessagesFor (30);

        const auto chord = saveSnapshot (*keyboard, "keyboard-chord");

        // The pressed keys changed, the others did not.
        const auto pixelOf = [this] (const juce::Image& image, int note, float height)
        {
            return image.getPixelAt ((int) centreOfKey (note, height).x, (int) centreOfKey (note, height).y);
        };
        // 60 and 66 cover the white and the black key images. 62 is the control: it lies between
        // the held 60 and 64, so a change there would mean their drawing spills over.
        EXPECT_NE (pixelOf (chord, 60, 0.85f), pixelOf (atRest, 60, 0.85f));
        EXPECT_NE (pixelOf (chord, 66, 0.3f), pixelOf (atRest, 66, 0.3f));
        EXPECT_EQ (pixelOf (chord, 62, 0.85f), pixelOf (atRest, 62, 0.85f));

        // Black in the pixel column left of each white key, and in the bar closing the
        // last key; the key image fills the rest.
        const juce::Colour black (0xff000000);
        // Seven white keys lie left of note 60, so at 74 pixels each it starts at x 518: that
        // column must be black, while 521 already shows the key image.
        const auto c4 = keyboard->getRectangleForKey (60);
        EXPECT_EQ (chord.getPixelAt ((int) c4.getX(), (int) c4.getBottom() - 10), black);
        EXPECT_NE (chord.getPixelAt ((int) c4.getX() + 3, (int) c4.getBottom() - 10), black);
        const auto last = keyboard->getRectangleForKey (84);
        // The last key ends at 1628, so columns 1627 and 1628 belong to the closing bar; the
        // checks after it sample the free strip at 1642 and 1632.
        EXPECT_EQ (chord.getPixelAt ((int) last.getRight() - 1, (int) last.getBottom() - 10), black);
        EXPECT_EQ (chord.getPixelAt ((int) last.getRight(), (int) last.getBottom() - 10), black);
        EXPECT_EQ (chord.getPixelAt (keyboard->getWidth() - 1, 5), black) << "right of the keys";
        EXPECT_EQ (chord.getPixelAt ((int) last.getRight() + 4, 90), black) << "right of the keys";

        // Released, they come back up.
        juce::MidiBuffer off;
        for (int note : { 48, 55, 60, 64, 66 })
            off.addEvent (juce::MidiMessage::noteOff (3, note), 0);
        state.processNextMidiBuffer (off, 0, 256, false);
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! keyboard->isNoteDrawnDown (60); }));
    }

    //==============================================================================
    struct DisplayTest : DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            // The display is built on the processor's parameter tree, so the processor comes first
            // here and goes last in TearDown.
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            display = std::make_unique<Tvx_Parameter_Display> (processor->getTreeState());
            display->setSize (650, 44);
        }

        void TearDown() override
        {
            display.reset();
            processor.reset();
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        varnek::lyx::PatchManager& manager() { return processor->getPatchManager(); }

        void makeCurrent (const juce::String& name)
        {
            juce::ValueTree patch ("patch");
            patch.appendChild (juce::ValueTree ("metadata", { { "name", name } }), nullptr);
            manager().setCurrentPatch (patch);
        }

        juce::String shown() { return display->getNameLabel().getText(); }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_Parameter_Display> display;
    };

    TEST_F (DisplayTest, TheNameTakesSeventyPercentOfTheWidth)
    {
        struct Case { int width, nameWidth; };
        // The product is rounded down: 650 gives 455, and 1 gives 0.7 and so 0, leaving the single
        // pixel to the value label. That label takes the rest, so the two widths add up to the
        // total.
        const Case cases[] = { { 100, 70 }, { 650, 455 }, { 1, 0 }, { 0, 0 } };

        for (const auto& c : cases)
        {
            display->setSize (c.width, 40);
            EXPECT_EQ (display->getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, c.nameWidth, 40)) << c.width;
            EXPECT_EQ (display->getValueLabel().getBounds(), juce::Rectangle<int> (c.nameWidth, 0, c.width - c.nameWidth, 40));
            EXPECT_FALSE (display->getValueLabel().isVisible());
            EXPECT_EQ (display->getNameLabel().getFont().getHeight(), 20.0f);
        }
    }

    TEST_F (DisplayTest, QuickSaveMessageGivesWayToTheNameAfterFourSeconds)
    {
        makeCurrent ("Glass Pad");
        EXPECT_EQ (shown(), "Glass Pad");

        display->currentPatchSaved (manager());
        const double saved = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (shown(), "Patch Quick Saved");

        // Watched until it goes, so a slow message loop can only make the notice
        // seem to stay longer.
        EXPECT_EQ (display->getTimerInterval(), 4000);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return shown() != "Patch Quick Saved"; }));
        EXPECT_EQ (shown(), "Glass Pad");
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - saved, 4000.0 - timerEarlyMs);
        EXPECT_LE (juce::Time::getMillisecondCounterHiRes() - saved, 4500.0 + loadSlackMs);
    }

    TEST_F (DisplayTest, APatchChangeDuringTheMessageShowsAtOnceAndStays)
    {
        makeCurrent ("Glass Pad");
        display->currentPatchSaved (manager());
        // 300 ms is far short of the 4000 the notice lasts, so it is still up when the next patch
        // comes.
        pumpMessagesFor (300);

        // Another patch arrives: its "metadata" child is added to the current patch.
        makeCurrent ("Warm Bass");
        EXPECT_EQ (shown(), "Warm Bass");
        EXPECT_FALSE (display->isTimerRunning());

        // A lone metadata change (a rename) shows its name too.
        auto patch = manager().currentPatch;
        // A ValueTree copy refers to the same underlying data, so editing this one edits the
        // manager's current patch. The child is removed and a new one added, so the display has to
        // react to the added child.
        patch.removeChild (patch.getChildWithName ("metadata"), nullptr);
        patch.appendChild (juce::ValueTree ("metadata", { { "name", "Warm Bass 2" } }), nullptr);
        EXPECT_EQ (shown(), "Warm Bass 2");

        pumpMessagesFor (300);
        EXPECT_EQ (shown(), "Warm Bass 2");
    }
}
