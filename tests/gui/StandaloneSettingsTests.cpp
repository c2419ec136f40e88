#include "GuiTestSupport.h"
#include "MessagePump.h"

#include "Editor/Tvx_PluginHeaderComponent.h"
#include "PluginProcessor.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

// The audio and MIDI part of the settings, which only the Standalone shows: the device
// selector in the rows' column, the "Active MIDI channel" setting, the feedback switch
// when a loop is possible, and devices looked for again every second.
namespace
{
    struct AudioMidiFixture : DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            juce::Desktop::getInstance();
            installTolerantXErrorHandler();
        }

        void TearDown() override
        {
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        juce::AudioDeviceManager devices;
    };

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    // Every control of the framework's selector that sits in a column starts where the
    // settings rows start (the channel lists' labels and the narrow buttons aside).
    void expectControlsInTheRowsColumn (varnek::gui::AudioDeviceSelectorComponent& selector)
    {
        const int x = juce::roundToInt (0.5 * selector.getWidth());
        int checked = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                const bool control = dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<juce::ListBox*> (child) != nullptr;
                if (control && child->isVisible())
                {
                    EXPECT_EQ (selector.getLocalArea (&parent, child->getBounds()).getX(), x) << child->getName();
                    ++checked;
                }
                else if (! control && dynamic_cast<juce::Button*> (child) == nullptr && dynamic_cast<juce::Label*> (child) == nullptr)
                {
                    visit (*child);
                }
            }
        };
        visit (selector);
        EXPECT_GE (checked, 2);   // at least the MIDI inputs and the channel selector
    }

    TEST_F (AudioMidiFixture, TheFeedbackSwitchShowsOnlyWhenALoopIsPossible)
    {
        juce::Value mute (false);
        for (const bool loop : { false, true })
        {
            varnek::gui::AudioMidiSettingsWindow part (devices, loop ? &mute : nullptr, 2, 2);
            part.setBounds (0, 0, 552, 50);
            part.setSize (552, part.getRequiredHeight());
            SCOPED_TRACE (loop ? "loop" : "no loop");

            EXPECT_EQ (part.hasFeedbackControls(), loop);
            EXPECT_EQ (part.getMuteButton().getParentComponent() == &part, loop);
            EXPECT_EQ (part.getFeedbackLabel().getParentComponent() == &part, loop);
            EXPECT_TRUE (part.isOpaque());

            auto& selector = part.getSelector();
            expectControlsInTheRowsColumn (selector);
            const auto channel = selector.getMidiChannelSelector();
            ASSERT_NE (channel, nullptr);
            EXPECT_EQ (channel->getBounds(), juce::Rectangle<int> (276, channel->getY(), 248, 24));
            EXPECT_EQ (selector.getMidiChannelLabel().getText(), "Active MIDI channel");
            EXPECT_EQ (selector.getMidiChannelLabel().getBounds().getRight(), 276);

            if (! loop)
            {
                EXPECT_EQ (selector.getY(), 0);
                EXPECT_EQ (part.getHeight(), selector.getHeight());
                continue;
            }
            EXPECT_EQ (part.getMuteButton().getBounds(), juce::Rectangle<int> (193, 12, 331, 24));
            EXPECT_EQ (part.getMuteButton().getButtonText(), "Mute audio input");
            EXPECT_EQ (part.getFeedbackLabel().getText(), "Feedback Loop:");
            EXPECT_EQ (part.getFeedbackLabel().getBounds().getRight(), 193);
            EXPECT_EQ (selector.getY(), 36);
            EXPECT_EQ (part.getHeight(), selector.getHeight() + 36);

            // The switch is the wrapper's mute value.
            ASSERT_TRUE (showOnDesktop (part));
            Mouse().click (part.getMuteButton());
            EXPECT_TRUE ((bool) mute.getValue());
            mute = false;
            EXPECT_FALSE (part.getMuteButton().getToggleState());
            part.removeFromDesktop();
        }
    }

    TEST_F (AudioMidiFixture, TheActiveMidiChannelRowReadsAndWritesTheSetting)
    {
        struct Case { juce::var stored; const char* shown; int chosenId; int written; };
        const Case cases[] = {
            { 0,  "ALL", 6,  5 },    // "5" has id 6
            { 16, "16",  1,  0 },    // "ALL" is channel 0
            { 17, "",    2,  1 },    // out of range: no selection until a choice
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.shown);
            auto settings = std::make_shared<juce::ValueTree> ("user");
            settings->setProperty ("activeMidiChannel", c.stored, nullptr);
            varnek::gui::PluginSettingsWindow window (settings, Tvx_PluginHeaderComponent::createPluginSettings(), nullptr);
            window.setAudioMidiPart (std::make_unique<varnek::gui::AudioMidiSettingsWindow> (devices, nullptr, 0, 2));
            window.setBounds (0, 0, 552, 600);

            auto channel = window.getAudioMidiPart()->getSelector().getMidiChannelSelector();
            ASSERT_NE (channel, nullptr);
            EXPECT_EQ (channel->getText(), c.shown);
            channel->setSelectedId (c.chosenId, juce::sendNotificationSync);
            EXPECT_EQ ((int) settings->getProperty ("activeMidiChannel"), c.written);

            // A change made elsewhere shows, without being written back.
            settings->setProperty ("activeMidiChannel", 3, nullptr);
            EXPECT_EQ (channel->getText(), "3");

            // The rows sit under the device part, which counts in the required height.
            auto& rows = window.getSettingsComponent();
            EXPECT_EQ (rows.getY(), window.getAudioMidiPart()->getBottom() + 24);
            EXPECT_EQ (window.getRequiredHeight(), 180 + window.getAudioMidiPart()->getHeight());
            EXPECT_EQ (rows.getRow (0).getX(), 276);
        }
    }

    TEST_F (AudioMidiFixture, WithoutTheChannelSettingThereIsNoChannelRow)
    {
        auto settings = std::make_shared<juce::ValueTree> ("user");
        varnek::gui::PluginSettingsWindow window (settings, Tvx_PluginHeaderComponent::createPluginSettings(), nullptr);
        window.setAudioMidiPart (std::make_unique<varnek::gui::AudioMidiSettingsWindow> (devices, nullptr, 0, 2));
        window.setBounds (0, 0, 552, 600);

        auto& selector = window.getAudioMidiPart()->getSelector();
        EXPECT_EQ (selector.getMidiChannelSelector(), nullptr);
        for (auto* child : selector.getChildren())
        {
            auto* label = dynamic_cast<juce::Label*> (child);
            EXPECT_TRUE (label == nullptr || label->getText() != "Active MIDI channel");
        }
        EXPECT_FALSE (settings->hasProperty ("activeMidiChannel"));
    }

    // A device that arrives while the window shows is offered within a second; an
    // unchanged machine causes no rebuilding of the lists.
    TEST_F (AudioMidiFixture, NewDevicesAppearWithinASecond)
    {
        varnek::gui::AudioMidiSettingsWindow part (devices, nullptr, 0, 2);
        auto& selector = part.getSelector();
        juce::StringArray machine { "midi: keyboard" };
        selector.listDevices = [&] { return machine; };
        selector.refreshDevices();   // the fixture's machine replaces the real one
        pumpMessagesFor (50);

        ChangeCounter changes;
        devices.addChangeListener (&changes);
        pumpMessagesFor (1100);
        EXPECT_EQ (changes.count, 0);

        machine.add ("midi: pads");
        EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }));
        devices.removeChangeListener (&changes);
    }

    // The real Standalone window: the header's settings find its device manager.
    TEST_F (AudioMidiFixture, TheStandaloneSettingsHoldTheDevicesAndScroll)
    {
        const auto previousType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        {
            juce::StandaloneFilterWindow standalone ("Tarnovex3", juce::Colours::black, nullptr, false);
            standalone.setVisible (true);
            pumpMessagesFor (100);

            auto* processor = dynamic_cast<Tarnovex3AudioProcessor*> (standalone.getAudioProcessor());
            ASSERT_NE (processor, nullptr);
            ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

            Tvx_PluginHeaderComponent header (processor->getTreeState());
            header.toggleSettingsWindow();
            auto* window = header.getSettingsWindow();
            ASSERT_NE (window, nullptr);
            pumpMessagesFor (200);
            auto* dialogue = dynamic_cast<varnek::gui::PluginSettingsDialogue*> (window->getContentComponent());
            ASSERT_NE (dialogue, nullptr);
            EXPECT_EQ (dialogue->getTitleLabel().getText(), "Tarnovex3 (Standalone) - v1.0.0");

            auto& settings = dialogue->getSettingsWindow();
            auto* part = settings.getAudioMidiPart();
            ASSERT_NE (part, nullptr);
            EXPECT_EQ (&part->getSelector().deviceManager, &standalone.getDeviceManager());
            EXPECT_FALSE (part->hasFeedbackControls());   // the synthesiser takes no audio input
            ASSERT_NE (part->getSelector().getMidiChannelSelector(), nullptr);
            EXPECT_EQ (part->getSelector().getMidiChannelSelector()->getText(), "ALL");

            // The dialogue keeps its full height and scrolls the settings. (Without a
            // window manager the window later hands its content a few pixels more.)
            dialogue->setSize (600, 700);
            EXPECT_EQ (dialogue->getViewport().getViewedComponent(), &settings);
            EXPECT_EQ (dialogue->getHeight(), 700);
            EXPECT_EQ (settings.getHeight(), settings.getRequiredHeight() + 12);
            EXPECT_EQ (settings.getSettingsComponent().getNumRows(), 5);
            writePng (window->createComponentSnapshot (window->getLocalBounds()), "settings-window-standalone");
        }
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousType;
    }
}
