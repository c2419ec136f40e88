/*
 * Opens the plug-in header's settings window and checks what it shows, how it closes and how its
 * rows write the user settings. A fixture owns a processor and a header built on its tree state;
 * tests toggle the window through the header or its button and reach the rows through the window's
 * content component. Rows and processor share one settings tree, so a property set on one side is
 * read on the other. Some answers arrive as messages, so tests pump the message loop before
 * reading them.
 */
#include "GuiTestSupport.h"
#include "MessagePump.h"

#include "Editor/Tvx_PluginHeaderComponent.h"
#include "PluginProcessor.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;

namespace
{
    // The header is built on the processor's tree state, so the processor has to exist first and
    // outlive the header.
    struct SettingsFixture : DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            juce::Desktop::getInstance();
            installTolerantXErrorHandler();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            header = std::make_unique<Tvx_PluginHeaderComponent> (processor->getTreeState());
        }

        void TearDown() override
        {
            header.reset();
            processor.reset();
            // Messages still queued by the destroyed objects get 50 ms to be delivered before the
            // base fixture tears down.
            pumpMessagesFor (50);
            DataRootTest::TearDown();
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_PluginHeaderComponent> header;
    };

    TEST_F (SettingsFixture, OpensAFreshNonModalWindowWithTheFiveRowsAtTheirDefaults)
    {
        header->toggleSettingsWindow();
        auto* window = header->getSettingsWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return window->isVisible(); }));
        EXPECT_EQ (window->getName(), "Settings");
        EXPECT_TRUE (window->isUsingNativeTitleBar());
        EXPECT_FALSE (window->isCurrentlyModal());
        EXPECT_TRUE (window->escapeKeyPressed());   // Escape closes: the window hides
        EXPECT_FALSE (window->isVisible());

        // Escape only hid the window, so this toggle shows one again; the pointer is fetched anew,
        // not assumed to be the same window.
        header->toggleSettingsWindow();
        window = header->getSettingsWindow();
        ASSERT_NE (window, nullptr);
        auto* dialogue = dynamic_cast<varnek::gui::PluginSettingsDialogue*> (window->getContentComponent());
        ASSERT_NE (dialogue, nullptr);
        writePng (window->createComponentSnapshot (window->getLocalBounds()), "settings-window");

        // The size the header gives it. (Without a window manager, under Xvfb, the
        // window later hands its content the frame it had assumed, a few pixels more.)
        Tvx_PluginHeaderComponent::sizeSettingsDialogue (*dialogue);
        EXPECT_EQ (dialogue->getWidth(), 600);
        EXPECT_EQ (dialogue->getHeight(), 338);
        // Five rows at a pitch of 36 make 180.
        EXPECT_EQ (dialogue->getSettingsWindow().getRequiredHeight(), 180);
        // Both rectangles end 24 pixels from the right edge of the 600 wide dialogue: 218 + 358 =
        // 576 and 487 + 89 = 576. The button's top, 54, is the title's bottom, 24 + 30.
        EXPECT_EQ (dialogue->getTitleLabel().getBounds(), juce::Rectangle<int> (218, 24, 358, 30));
        EXPECT_EQ (dialogue->getManualButton().getBounds(), juce::Rectangle<int> (487, 54, 89, 28));
        EXPECT_STREQ (varnek::gui::PluginSettingsDialogue::manualAddress, "https://varnek.dev/user-manuals/Tarnovex3");

        struct Row { const char* label; const char* shown; int options; };
        const Row rows[] = {
            { "Allow tail-off on host transport stop:", "On", 2 },
            { "Patch browser font scale:", "100%", 6 },
            { "Tooltip timeout length (seconds):", "2", 5 },
            { "Macro amount adjustment modifier:", "Right-click", 3 },
            { "Stepped VCO2 detune adjustment modifier:", "Ctrl", 3 },
        };
        auto& component = dialogue->getSettingsWindow().getSettingsComponent();
        ASSERT_EQ (component.getNumRows(), 5);
        EXPECT_EQ (component.getWidth(), 552);
        for (int i = 0; i < 5; ++i)
        {
            auto& row = component.getRow (i);
            EXPECT_EQ (row.label.getText(), rows[i].label);
            EXPECT_EQ (row.getText(), rows[i].shown) << rows[i].label;
            EXPECT_EQ (row.getNumItems(), rows[i].options);
            // The control column starts at half the width, 552 / 2 = 276. Row 4, the last, starts
            // at 144 and ends at 168.
            EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (276, 36 * i, 248, 24)) << rows[i].label;
        }

        // The toggle hides the window without deleting it, as the old pointer is still read
        // afterwards.
        header->toggleSettingsWindow();
        EXPECT_FALSE (window->isVisible());
    }

    // The cog opens a window and closes it; the header takes an open window with it.
    TEST_F (SettingsFixture, TheCogTogglesAndTheWindowGoesWithTheHeader)
    {
        header->setSize (2600, 73);
        ASSERT_TRUE (showOnDesktop (*header));
        Mouse().click (header->settingsButton);
        auto* first = header->getSettingsWindow();
        ASSERT_NE (first, nullptr);
        EXPECT_TRUE (first->isVisible());

        Mouse().click (header->settingsButton);
        EXPECT_FALSE (first->isVisible());

        // Changed while the window is hidden, so the next opening has to show it. The property
        // isn't the shown number of seconds: a stored 4 reads "5".
        processor->getUserSettings()->setProperty ("TimeoutLength", 4, nullptr);
        Mouse().click (header->settingsButton);
        auto* second = header->getSettingsWindow();
        ASSERT_NE (second, nullptr);
        EXPECT_TRUE (second->isVisible());
        auto* dialogue = dynamic_cast<varnek::gui::PluginSettingsDialogue*> (second->getContentComponent());
        ASSERT_NE (dialogue, nullptr);
        EXPECT_EQ (dialogue->getSettingsWindow().getSettingsComponent().findRow ("TimeoutLength")->getText(), "5");

        // A SafePointer turns null when its component is deleted, so the window's end can be
        // checked without touching a dangling pointer.
        const juce::Component::SafePointer<juce::Component> window (second);
        header->removeFromDesktop();
        header.reset();
        EXPECT_EQ (window.getComponent(), nullptr);
    }

    TEST_F (SettingsFixture, ModifierRowsSwapAndNeverHoldTheSameModifier)
    {
        // Choosing 0 for the macro clashes with the stepped row's 0, which then takes the macro's
        // old 1. Choosing 2 clashes with nothing, so the stepped row stays at 0.
        struct Case { int choice; int macro; int stepped; };
        // Starting from macro Right-click (1) and stepped Ctrl (0).
        const Case cases[] = { { 0, 0, 1 }, { 2, 2, 0 } };
        for (const auto& c : cases)
        {
            auto settings = processor->getUserSettings();
            // The cases share one settings tree, so both properties are put back before the rows
            // are built from them.
            settings->setProperty ("macroAmountAdjustmentModifier", 1, nullptr);
            settings->setProperty ("steppedVcoTuneModifier", 0, nullptr);
            varnek::gui::PluginSettingsComponent rows (settings, Tvx_PluginHeaderComponent::createPluginSettings());
            rows.findRow ("macroAmountAdjustmentModifier")->setSelectedItemIndex (c.choice, juce::sendNotificationSync);
            // The other row answers a clash with a change of its own, sent as a message.
            tvxtest::pumpMessagesUntil ([&] { return (int) settings->getProperty ("steppedVcoTuneModifier") == c.stepped; }, 2000);
            EXPECT_EQ ((int) settings->getProperty ("macroAmountAdjustmentModifier"), c.macro) << c.choice;
            EXPECT_EQ ((int) settings->getProperty ("steppedVcoTuneModifier"), c.stepped) << c.choice;
        }
    }

    TEST (SettingsDialogueTitle, NamesTheFormat)
    {
        using D = varnek::gui::PluginSettingsDialogue;
        // The key is a plain int so that 42, which names no format, can be tried too: it leaves
        // the brackets empty.
        const std::pair<int, const char*> cases[] = {
            { juce::AudioProcessor::wrapperType_VST, "Tarnovex3 (VST) - v1.0.0" },
            { juce::AudioProcessor::wrapperType_AAX, "Tarnovex3 (AAX) - v1.0.0" },
            { juce::AudioProcessor::wrapperType_LV2, "Tarnovex3 (LV2) - v1.0.0" },
            { juce::AudioProcessor::wrapperType_Standalone, "Tarnovex3 (Standalone) - v1.0.0" },
            { 42, "Tarnovex3 () - v1.0.0" },
        };
        for (auto [type, title] : cases)
            EXPECT_EQ (D::makeTitle (type), title);
    }
}
