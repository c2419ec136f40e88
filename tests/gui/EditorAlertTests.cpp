#include "GuiTestSupport.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"

#include <gtest/gtest.h>

#include <atomic>

using EditorAlerts = tvxtest::gui::DataRootTest;

// The missing-Init warning arises while the processor starts, before any editor:
// it waits, shows when an editor opens, and later warnings show at once while one
// is open and wait again once it has closed.
TEST_F (EditorAlerts, WaitingWarningsShowInTheEditor)
{
    Tarnovex3AudioProcessor processor; // an empty data root: no Init patch
    auto& patches = processor.getPatchManager();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* ours = dynamic_cast<Tarnovex3AudioProcessorEditor*> (editor.get());
    ASSERT_NE (ours, nullptr);
    auto& alerts = ours->getAlertManager();

    ASSERT_EQ (alerts.getNumAlerts(), 1);
    EXPECT_EQ (alerts.getTopAlert()->getTitle(), "WARNING");
    EXPECT_TRUE (alerts.getTopAlert()->getMessage().startsWith ("Could not find Init patch"));
    EXPECT_EQ (alerts.getTopAlert()->getParentComponent(), editor.get());
    EXPECT_TRUE (patches.takePendingAlert().first.isEmpty()) << "taken by the editor";

    ASSERT_TRUE (patches.showAlert);
    patches.showAlert ("Conversion", "12 patches converted.");
    ASSERT_EQ (alerts.getNumAlerts(), 2);
    EXPECT_EQ (alerts.getTopAlert()->getMessage(), "12 patches converted.");

    // A warning from another thread shows once the message thread gets to it.
    std::thread ([&] { patches.showAlert ("Conversion", "From a worker."); }).join();
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 3; }));

    auto* ok = dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert())->getButton (0);
    EXPECT_EQ (ok->getName(), "OK");
    ok->triggerClick();
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 2; }));

    editor.reset();
    EXPECT_FALSE (patches.showAlert) << "with the editor gone, warnings wait again";
}

// A job left running by a closed editor may still be writing into the processor's
// patch manager: the processor waits for it before it goes.
TEST_F (EditorAlerts, TheProcessorWaitsForJobsItsClosedEditorLeftRunning)
{
    std::atomic<bool> running { false }, endedNormally { false };
    {
        Tarnovex3AudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& alerts = dynamic_cast<Tarnovex3AudioProcessorEditor&> (*editor).getAlertManager();
        alerts.showAlertWithThread ("Refreshing the library", [&] (varnek::gui::AlertThreadJob* job)
                                    {
                                        running = true;
                                        while (! job->shouldExit())
                                            job->wait (2);
                                        juce::Thread::sleep (100); // the last file
                                        endedNormally = true;
                                    },
                                    nullptr);
        ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return running.load(); }));
        editor.reset();
        EXPECT_FALSE (endedNormally.load());
    }
    EXPECT_TRUE (endedNormally.load());
    EXPECT_EQ (varnek::gui::AlertThreadJob::getNumAbandonedJobs(), 0);
}
