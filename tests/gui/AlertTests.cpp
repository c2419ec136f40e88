/*
 * Exercises AlertManager and its alert kinds (buttons, text box, progress bar, background job)
 * with real clicks, timed message pumping and pixel checks. The AlertLayout tests use bare
 * components and check geometry and text wrapping, while the AlertWindowTest fixture puts an
 * editor on the desktop and answers alerts through a simulated mouse. Alerts are owned by the
 * manager and vanish when answered, so the tests watch them through SafePointer and not through
 * raw pointers. Job tests hand data between the job's thread and the message thread, and must pump
 * messages before a result shows.
 */
#include "GuiTestSupport.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace varnek::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // The editor stand-in: a 1560 x 788 parent with a button that must not be
    // reachable while an alert is up.
    struct Editor : public juce::Component
    {
        Editor()
        {
            // The expected bounds in the tests below are worked out from this size, so changing it
            // changes them too.
            setSize (1560, 788);
            addAndMakeVisible (underneath);
            underneath.setBounds (10, 10, 120, 40);
            underneath.onClick = [this] { ++clicksUnderneath; };
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }

        juce::TextButton underneath { "Underneath" };
        // Stays 0 as long as the overlay swallows clicks; the stacking test reads it both with
        // alerts up and after the last is answered.
        int clicksUnderneath = 0;
    };

    // Gives each test a fresh editor on the desktop with a manager attached to it. The editor is
    // declared before the manager, so even without TearDown the manager would be destroyed first.
    class AlertWindowTest : public tvxtest::gui::DataRootTest
    {
    protected:
        void SetUp() override
        {
            // The base class goes first and is torn down last. If the editor cannot be shown, the
            // assertion leaves SetUp with manager still null; googletest then skips the test body
            // but still runs TearDown, where resetting a null pointer does nothing.
            DataRootTest::SetUp();
            ASSERT_TRUE (tvxtest::gui::showOnDesktop (editor));
            manager = std::make_unique<AlertManager>();
            manager->setParent (&editor);
        }

        void TearDown() override
        {
            // The manager goes while its parent still exists, then the editor leaves the desktop,
            // and the short pump lets messages already queued run before the data root is taken
            // down.
            manager.reset();
            editor.removeFromDesktop();
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        // Clicks the button of that text on the top alert.
        void answer (const juce::String& text)
        {
            // Only the top alert is searched, so stacked alerts have to be answered newest first.
            // A failed assertion here ends this helper but not the test that called it.
            auto* alert = dynamic_cast<AlertWithButtons*> (manager->getTopAlert());
            ASSERT_NE (alert, nullptr);
            // Returns straight from the click because the click may delete the alert, after which
            // neither the loop condition nor getButton could be used. With two buttons of the same
            // name the lower index wins.
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getName() == text)
                    return mouse.click (*alert->getButton (i));
            FAIL() << "no button " << text;
        }

        // A higher index is nearer the front, and -1 means the component is not a direct child of
        // the editor.
        int childIndex (const juce::Component* c) const { return editor.getIndexOfChildComponent (c); }

        Editor editor;
        std::unique_ptr<AlertManager> manager;
        tvxtest::gui::Mouse mouse;
    };

    juce::StringArray yesNo() { return { "Yes", "No" }; }
}

TEST (AlertLayout, BoundsOfAlertsAndTheirParts)
{
    juce::Component parent;
    parent.setSize (1560, 788);
    AlertManager manager;
    manager.setParent (&parent);
    // These fit half the parent's width and 0.35 of its height, centred and cut to whole pixels:
    // 1560 / 2 = 780, 788 * 0.35 = 275.8 gives 275, and (788 - 275) / 2 = 256.5 gives 256.
    EXPECT_EQ (manager.getAlertBounds(), juce::Rectangle<int> (390, 256, 780, 275));
    EXPECT_EQ (manager.getNotificationBounds(), juce::Rectangle<int> (1138, 15, 390, 118));

    // The buttons form a centred row. In an alert 600 wide, two buttons of 75 with a gap of 30
    // take 180, so the first starts at (600 - 180) / 2 = 210 and the second at 315; a single one
    // starts at 262.5, cut to 262. An empty list must give no buttons at all.
    struct Case { juce::StringArray texts; std::vector<juce::Rectangle<int>> buttons; };
    const Case cases[] = {
        { { "Yes", "No" }, { { 210, 224, 75, 42 }, { 315, 224, 75, 42 } } },
        { { "OK" }, { { 262, 224, 75, 42 } } },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.texts.joinIntoString (","));
        AlertWithButtons alert ("t", "m", nullptr, c.texts);
        alert.setSize (600, 280);
        // Fatal on purpose: the loop below indexes c.buttons by the alert's own count, which would
        // run past the end if the two differed.
        ASSERT_EQ (alert.getNumButtons(), (int) c.buttons.size());
        for (int i = 0; i < alert.getNumButtons(); ++i)
        {
            EXPECT_EQ (alert.getButton (i)->getBounds(), c.buttons[(size_t) i]);
            EXPECT_EQ (alert.getButton (i)->getName(), c.texts[i]);
            EXPECT_EQ (alert.getButton (i)->getButtonText(), c.texts[i]);
        }
    }

    AlertWithTextbox textbox ("t", "m", nullptr, { "Confirm", "Cancel" });
    textbox.setSize (600, 280);
    // The left edge is 119 and not 120 because the factor is slightly under 0.2: 0.19999999 * 600
    // is just below 120 and is truncated. The font height of 14.7 is 0.35 of the box height of 42.
    EXPECT_EQ (textbox.textEditor.getBounds(), juce::Rectangle<int> (119, 154, 360, 42));
    EXPECT_NEAR (textbox.textEditor.getFont().getHeight(), 14.7f, 1.0e-4f);
    EXPECT_EQ (textbox.textEditor.getFont().getTypefaceName(), "Sintony");
    EXPECT_EQ (textbox.getButton (0)->getBounds(), juce::Rectangle<int> (210, 224, 75, 42));
    textbox.setSize (500, 280); // 0.19999999 of 500 truncates to 99
    EXPECT_EQ (textbox.textEditor.getX(), 99);

    double progress = 0.0;
    AlertWithProgressBar bar ("t", progress);
    bar.setSize (600, 280);
    // Same column and size as the text box but lower: 168 is 0.6 of the height of 280, where the
    // text box starts at 154, which is 0.55 of it.
    EXPECT_EQ (bar.getProgressBar().getBounds(), juce::Rectangle<int> (119, 168, 360, 42));
}

TEST (AlertLayout, AlertsShownBeforeAnyParentWaitForTheFirst)
{
    AlertManager manager;
    manager.showAlertWithButtons ("t", "m", nullptr, { "OK" });
    // The alert already exists and counts as the top one, but has nothing to be shown in. Setting
    // the parent below must attach it, give it its bounds and bring up the overlay in one go.
    EXPECT_FALSE (manager.getTopAlert()->isVisible());

    juce::Component parent;
    parent.setSize (1560, 788);
    manager.setParent (&parent);
    EXPECT_EQ (manager.getTopAlert()->getParentComponent(), &parent);
    EXPECT_TRUE (manager.getTopAlert()->isVisible());
    EXPECT_EQ (manager.getTopAlert()->getBounds(), juce::Rectangle<int> (390, 256, 780, 275));
    EXPECT_TRUE (manager.getOverlay().isVisible());
}

TEST (AlertLayout, RepeatedTextsGiveButtonsOfTheSameName)
{
    // Names come straight from the texts and are not made unique, so code that tells buttons apart
    // by name cannot separate these two.
    AlertWithButtons alert ("t", "m", nullptr, { "Same", "Same" });
    EXPECT_EQ (alert.getButton (0)->getName(), alert.getButton (1)->getName());
}

TEST_F (AlertWindowTest, StackedAlertsKeepTheOverlayBehindTheOldestAndBlockWhatIsUnder)
{
    juce::StringArray answers;
    // Title and name are copied into the list during the callback, since the alert and its buttons
    // are deleted once it has been answered.
    const auto record = [&] (AlertWithButtons* a, juce::TextButton* b) { answers.add (a->getTitle() + ":" + b->getName()); };

    manager->showAlertWithButtons ("First", "Delete it?", record, yesNo());
    manager->showAlertWithButtons ("Second", "Really?", record, yesNo());
    ASSERT_EQ (manager->getNumAlerts(), 2);
    auto* first = manager->getAlert (0);
    auto* second = manager->getAlert (1);

    EXPECT_TRUE (first->isShowing());
    EXPECT_TRUE (second->isShowing());
    // Equal bounds mean the newer alert covers the older one completely, so the order among the
    // editor's children decides which of them gets the click.
    EXPECT_EQ (first->getBounds(), second->getBounds());
    EXPECT_EQ (childIndex (second), childIndex (first) + 1) << "the newest in front";
    EXPECT_EQ (childIndex (&manager->getOverlay()), childIndex (first) - 1) << "the overlay right behind the oldest";
    EXPECT_TRUE (manager->getOverlay().isVisible());
    EXPECT_EQ (manager->getOverlay().getBounds(), editor.getLocalBounds());

    // A click beside the alerts reaches nothing, not even the button it lands on.
    mouse.click (editor, { 50.0f, 30.0f });
    EXPECT_EQ (editor.clicksUnderneath, 0);
    EXPECT_EQ (manager->getNumAlerts(), 2);

    // Taken before the answer: a SafePointer turns null when its component is deleted, while the
    // raw pointer second would dangle.
    const juce::Component::SafePointer<juce::Component> secondAlive (second);
    answer ("No");
    EXPECT_EQ (answers, juce::StringArray ({ "Second:No" }));
    EXPECT_EQ (secondAlive, nullptr) << "answered: deleted at once";
    ASSERT_EQ (manager->getNumAlerts(), 1);
    EXPECT_EQ (manager->getAlert (0), first);
    EXPECT_TRUE (first->isShowing());
    EXPECT_TRUE (manager->getOverlay().isVisible());

    answer ("Yes");
    EXPECT_EQ (answers, juce::StringArray ({ "Second:No", "First:Yes" }));
    EXPECT_EQ (manager->getNumAlerts(), 0);
    EXPECT_FALSE (manager->getOverlay().isVisible());

    // The same point as in the blocked click. It lies inside the button, which spans 10 to 130
    // across and 10 to 50 down, so the count of 1 here proves that the earlier 0 came from the
    // overlay and not from a miss.
    mouse.click (editor, { 50.0f, 30.0f });
    EXPECT_EQ (editor.clicksUnderneath, 1) << "with no alert up the editor works again";
}

TEST_F (AlertWindowTest, ACallbackMayOpenAnotherAlert)
{
    // The new alert opens while the old one is still being answered. What is removed afterwards
    // must be the answered alert, not whichever is on top by then, or the new text box would
    // vanish.
    manager->showAlertWithButtons ("Rename", "Name taken", [this] (AlertWithButtons*, juce::TextButton*)
                                   { manager->showAlertWithTextbox ("Rename", "New name", nullptr, { "Confirm", "Cancel" }); },
                                   { "OK" });
    answer ("OK");
    ASSERT_EQ (manager->getNumAlerts(), 1);
    auto* textbox = dynamic_cast<AlertWithTextbox*> (manager->getTopAlert());
    ASSERT_NE (textbox, nullptr) << "the new alert is up and the answered one gone";
    EXPECT_TRUE (textbox->isShowing());
    EXPECT_TRUE (manager->getOverlay().isVisible());
    EXPECT_EQ (childIndex (&manager->getOverlay()), childIndex (textbox) - 1);
}

TEST_F (AlertWindowTest, TheTextboxCallbackReadsWhatWasTyped)
{
    juce::String typed;
    manager->showAlertWithTextbox ("Rename", "New name", [&] (AlertWithButtons* a, juce::TextButton* b)
                                   {
                                       // The callback runs for either button, so the name decides
                                       // whether the text is taken; after Cancel, typed would stay
                                       // empty. The cast is needed because the callback receives
                                       // the base type, which it has to narrow to reach the
                                       // editor.
                                       if (b->getName() == "Confirm")
                                           typed = dynamic_cast<AlertWithTextbox*> (a)->textEditor.getText();
                                   },
                                   { "Confirm", "Cancel" });
    dynamic_cast<AlertWithTextbox*> (manager->getTopAlert())->textEditor.setText ("Pads 2");
    answer ("Confirm");
    EXPECT_EQ (typed, "Pads 2");
}

TEST_F (AlertWindowTest, AParentResizeMovesOnlyTheOverlay)
{
    manager->showAlertWithButtons ("t", "m", nullptr, yesNo());
    // An open alert keeps the bounds it was given when shown, here 780 wide at x 390, even though
    // the editor shrinks to 1000 by 500. The overlay has to follow, or part of the editor could
    // become clickable.
    const auto before = manager->getTopAlert()->getBounds();
    editor.setSize (1000, 500);
    EXPECT_EQ (manager->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));
    EXPECT_EQ (manager->getTopAlert()->getBounds(), before);
}

TEST_F (AlertWindowTest, ParentChanges)
{
    manager->showAlertWithButtons ("a", "m", nullptr, yesNo());
    manager->showAlertWithTextbox ("b", "m", nullptr, yesNo());
    // Watched through SafePointer because moving to another parent deletes both alerts, and the
    // test must still be able to ask about them.
    const juce::Component::SafePointer<juce::Component> a (manager->getAlert (0)), b (manager->getAlert (1));

    manager->setParent (&editor); // the same parent: nothing changes
    EXPECT_EQ (manager->getNumAlerts(), 2);

    manager->setParent (nullptr); // refused
    EXPECT_EQ (manager->getParent(), &editor);
    EXPECT_EQ (manager->getNumAlerts(), 2);
    EXPECT_TRUE (a->isShowing());

    juce::Component other;
    other.setSize (800, 600);
    manager->setParent (&other);
    // A real change of parent drops the open alerts instead of moving them. Only the overlay moves
    // across, hidden and resized to the new parent.
    EXPECT_EQ (a, nullptr);
    EXPECT_EQ (b, nullptr);
    EXPECT_EQ (manager->getNumAlerts(), 0);
    EXPECT_EQ (editor.getIndexOfChildComponent (&manager->getOverlay()), -1);
    EXPECT_EQ (manager->getOverlay().getParentComponent(), &other);
    EXPECT_FALSE (manager->getOverlay().isVisible());
    EXPECT_EQ (manager->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 800, 600));

    manager->showAlertWithButtons ("c", "m", nullptr, yesNo());
    // Sized from the new parent by the same proportions: 800 / 2 = 400 wide, 600 * 0.35 = 210
    // high, and (600 - 210) / 2 = 195 from the top.
    EXPECT_EQ (manager->getTopAlert()->getBounds(), juce::Rectangle<int> (200, 195, 400, 210));
    manager.reset(); // before the other parent goes
}

TEST_F (AlertWindowTest, ACallbackThatChangesTheParentLeavesNothingTouchingDeletedAlerts)
{
    juce::Component other;
    other.setSize (400, 300);
    int calls = 0;
    // A second alert lies underneath so that the parent change inside the callback deletes both
    // the alert whose click is being handled and one that was never answered.
    manager->showAlertWithButtons ("under", "m", nullptr, yesNo());
    manager->showAlertWithButtons ("top", "m", [&] (AlertWithButtons*, juce::TextButton*)
                                   {
                                       ++calls;
                                       manager->setParent (&other);
                                   },
                                   yesNo());
    answer ("Yes");
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (manager->getNumAlerts(), 0);
    EXPECT_EQ (manager->getParent(), &other);
    // Gives anything still queued for the deleted alerts time to run, so a late access would show
    // up here. The manager is then reset before its parent, the local component other, goes out of
    // scope.
    pumpMessagesFor (50);
    manager.reset();
}

TEST_F (AlertWindowTest, ThePartsOfAnAlertDrawWithTheManagersLook)
{
    manager->showAlertWithTextbox ("t", "m", nullptr, yesNo());
    auto* alert = dynamic_cast<AlertWithTextbox*> (manager->getTopAlert());
    // Compares addresses: the parts must use the manager's own look-and-feel object, not merely
    // one of the same type.
    EXPECT_EQ (&alert->getLookAndFeel(), &manager->getLookAndFeel());
    EXPECT_EQ (&alert->getButton (0)->getLookAndFeel(), &manager->getLookAndFeel());
    EXPECT_EQ (&alert->textEditor.getLookAndFeel(), &manager->getLookAndFeel());
}

//==============================================================================
namespace
{
    // Logs whether the alert was still showing at the moment of the call, which makes the order of
    // notification and removal visible. The log is held by reference and must outlive the
    // listener.
    struct RecordingListener : AlertWithThread::Listener
    {
        RecordingListener (juce::String n, juce::StringArray& l) : name (std::move (n)), log (l) {}
        void alertFinished (AlertWithThread* a) override
        {
            log.add (name + (a->isShowing() ? " (alert up)" : " (alert gone)"));
        }
        juce::String name;
        juce::StringArray& log;
    };
}

TEST_F (AlertWindowTest, AJobRunsOnItsThreadAndFinishesInOrder)
{
    juce::StringArray log;
    juce::String threadName;
    // Set on the message thread and read on the job's thread, hence atomic. threadName is a plain
    // string written by the job, so the test reads it only once the alert has gone.
    std::atomic<bool> release { false };

    manager->showAlertWithThread ("Refreshing the library",
                                  [&] (varnek::gui::AlertThreadJob* job)
                                  {
                                      threadName = juce::Thread::getCurrentThread()->getThreadName();
                                      job->setProgress (0.5);
                                      // Keeps the job alive until the test has seen the half-way
                                      // progress; shouldExit is checked too, so that a request to
                                      // stop also ends the loop.
                                      while (! release && ! job->shouldExit())
                                          job->wait (2);
                                  },
                                  [&] { log.add ("onFinished"); });

    auto* alert = dynamic_cast<AlertWithThread*> (manager->getTopAlert());
    ASSERT_NE (alert, nullptr);
    const juce::Component::SafePointer<juce::Component> alive (alert);
    RecordingListener first ("first", log), second ("second", log);
    alert->addListener (&first);
    alert->addListener (&second);

    // The bar shows the copy a poll takes on the message thread, not the job's value.
    EXPECT_DOUBLE_EQ (alert->getDisplayedProgress(), 0.0);
    // No poll can run before messages are pumped, so the 0.0 above holds even if the job has
    // already set 0.5. Exact comparison works because 0.5 has an exact binary form.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alert->getDisplayedProgress() == 0.5; }));
    EXPECT_TRUE (alert->isShowing());
    EXPECT_TRUE (manager->getOverlay().isVisible());
    tvxtest::gui::saveSnapshot (editor, "alert-job-progress");

    release = true;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alive == nullptr; }));
    EXPECT_EQ (threadName, "VK_AlertWithThread");
    // The finish callback comes first, then the listeners, last added first, as juce::ListenerList
    // walks them. Both still find the alert on screen, so it is deleted only after the last
    // listener returns.
    EXPECT_EQ (log, juce::StringArray ({ "onFinished", "second (alert up)", "first (alert up)" }));
    EXPECT_EQ (manager->getNumAlerts(), 0);
    EXPECT_FALSE (manager->getOverlay().isVisible());
}

TEST_F (AlertWindowTest, AnEmptyJobFinishesOnTheFirstPoll)
{
    bool finished = false;
    // A null job is allowed: the alert still opens, closes through the normal polling and calls
    // its finish callback.
    manager->showAlertWithThread ("t", nullptr, [&] { finished = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getNumAlerts() == 0; }));
    EXPECT_TRUE (finished);
}

// No thread is ever killed: whatever goes while a job runs (its alert, the manager,
// the editor), the job is asked to stop and handed to an owner that joins it; it is
// never reported to anyone who has gone.
TEST_F (AlertWindowTest, GoingAwayDuringAJobStopsItWithoutKillingIt)
{
    enum class Goes { alertManager, newParent, editorOfTheManager };
    for (auto goes : { Goes::alertManager, Goes::newParent, Goes::editorOfTheManager })
    {
        SCOPED_TRACE ((int) goes);
        std::atomic<bool> running { false }, endedNormally { false };
        bool reported = false;

        // Serves two cases: the new parent that the manager moves to, or the manager's own parent
        // that is destroyed under it.
        auto owner = std::make_unique<juce::Component>();
        owner->setSize (600, 400);
        auto local = std::make_unique<AlertManager>();
        local->setParent (goes == Goes::editorOfTheManager ? owner.get() : &editor);

        local->showAlertWithThread ("Importing", [&] (varnek::gui::AlertThreadJob* job)
                                    {
                                        running = true;
                                        // Left alone, 100000 waits of up to 2 ms would take about
                                        // 200 seconds, so an early end shows that the job noticed
                                        // the request to stop.
                                        for (int file = 0; file < 100000 && ! job->shouldExit(); ++file)
                                            job->wait (2);
                                        // Registered after the request to stop has arrived; this
                                        // callback must be dropped just like the finish callback
                                        // given when the alert was shown.
                                        job->whenFinished ([&] { reported = true; });
                                        endedNormally = true;
                                    },
                                    [&] { reported = true; });
        // The job has to be inside its loop before anything is destroyed, otherwise the case would
        // not cover a running job.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return running.load(); }));

        switch (goes)
        {
            case Goes::alertManager:       local.reset(); break;
            case Goes::newParent:          local->setParent (owner.get()); break;
            case Goes::editorOfTheManager: owner.reset(); break;
        }

        ASSERT_TRUE (pumpMessagesUntil ([&] { return endedNormally.load(); }));
        // The job's lambda refers to locals of this loop pass, so the pass may not end until the
        // thread has been joined. The further pump gives a wrongly queued report time to arrive
        // before reported is checked.
        ASSERT_TRUE (pumpMessagesUntil ([] { return AlertThreadJob::getNumAbandonedJobs() == 0; }));
        pumpMessagesFor (150);
        EXPECT_FALSE (reported);
        if (local != nullptr)
        {
            EXPECT_EQ (local->getNumAlerts(), 0);
        }
        local.reset();
    }
}

TEST_F (AlertWindowTest, AbandonedJobsCanBeJoinedByTheirDataOwner)
{
    std::atomic<bool> endedNormally { false };
    {
        AlertManager local;
        local.setParent (&editor);
        local.showAlertWithThread ("t", [&] (varnek::gui::AlertThreadJob* job)
                                   {
                                       while (! job->shouldExit())
                                           job->wait (2);
                                       juce::Thread::sleep (50); // a last file being written
                                       endedNormally = true;
                                   },
                                   nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dynamic_cast<AlertWithThread*> (local.getTopAlert())->getJob().isThreadRunning(); }));
    }
    // Leaving the scope destroyed the manager without waiting for the job. The job's 50 ms sleep
    // after noticing the request keeps it unfinished here, so it still counts as abandoned.
    EXPECT_EQ (AlertThreadJob::getNumAbandonedJobs(), 1);
    // Blocks until the job's thread has ended and needs no message pumping, so the flag can be
    // checked straight afterwards.
    AlertThreadJob::joinAbandonedJobs();
    EXPECT_TRUE (endedNormally.load());
    EXPECT_EQ (AlertThreadJob::getNumAbandonedJobs(), 0);
}

//==============================================================================
// Pictures to look at: an alert with the logo and its orange outline, three alerts
// stacked on the editor, and the progress pill at 50%.
TEST_F (AlertWindowTest, Pictures)
{
    manager->showAlertWithButtons ("Delete collection", "The collection \"Pads\" and its 24 patches will be deleted.",
                                   nullptr, yesNo());
    auto single = tvxtest::gui::saveSnapshot (*manager->getTopAlert(), "alert-with-buttons");
    const auto b = manager->getTopAlert()->getLocalBounds();
    // Sampled half-way down, clear of the corners. The outline covers x = 0 and the second column
    // from the right, while x = 2 already shows the panel.
    EXPECT_EQ (single.getPixelAt (0, b.getHeight() / 2).getARGB(), 0xfffe5000u) << "orange outline";
    EXPECT_EQ (single.getPixelAt (b.getWidth() - 2, b.getHeight() / 2).getARGB(), 0xfffe5000u);
    EXPECT_EQ (single.getPixelAt (2, b.getHeight() / 2).getARGB(), 0xff1f201fu) << "panel inside";

    // The logo is checked only when the data archive is present. Any pixel that differs from the
    // panel colour within the searched area, 55 rows for an alert 275 high, counts as drawn.
    if (hasDataArchive())
    {
        // The logo sits at (15, 15), 0.2 of the alert high.
        bool logoDrawn = false;
        for (int y = 15; y < 15 + b.getHeight() / 5 && ! logoDrawn; ++y)
            for (int x = 15; x < 15 + b.getHeight() / 2; ++x)
                logoDrawn = logoDrawn || single.getPixelAt (x, y).getARGB() != 0xff1f201fu;
        EXPECT_TRUE (logoDrawn);
    }

    manager->showAlertWithTextbox ("Rename patch", "Enter a new name for \"Glass Keys\".", nullptr, { "Confirm", "Cancel" });
    manager->showAlertWithThread ("Converting older patches", [] (varnek::gui::AlertThreadJob* job)
                                  {
                                      job->setProgress (0.5);
                                      while (! job->shouldExit())
                                          job->wait (2);
                                  },
                                  nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dynamic_cast<AlertWithThread*> (manager->getTopAlert())->getDisplayedProgress() == 0.5; }));
    pumpMessagesFor (1000); // the bar glides to a new value over a moment
    tvxtest::gui::saveSnapshot (editor, "alerts-stacked");

    auto pill = tvxtest::gui::saveSnapshot (dynamic_cast<AlertWithProgressBar*> (manager->getTopAlert())->getProgressBar(), "progress-pill-50");
    // At 50% the fill ends in the middle, so a quarter of the way along must be orange and seven
    // eighths along must still show the panel colour.
    EXPECT_EQ (pill.getPixelAt (pill.getWidth() / 4, 6).getARGB(), 0xfffe5000u);
    EXPECT_EQ (pill.getPixelAt (pill.getWidth() * 7 / 8, pill.getHeight() / 2).getARGB(), 0xff1f201fu);

    manager.reset(); // the job is asked to stop and joined later
    // The count of abandoned jobs is shared by all managers, so a job left over here could upset
    // the tests that expect an exact number.
    AlertThreadJob::joinAbandonedJobs();
}

// A 200-character collection name in "collection already exists" stays inside the
// message area, wrapped and whole, over neither the title nor the buttons.
TEST (AlertLayout, ALongNameWrapsInsideTheMessageArea)
{
    // Twenty times ten characters with no space in between, so wrapping at spaces alone could not
    // fit it into the width.
    const auto name = juce::String::repeatedString ("Collection", 20);
    const auto message = "A collection already exists with the name: " + name
                         + "\nTo avoid overwriting patches, please rename or remove the existing collection and try importing again.";
    // Leaves at least 80 pixels of empty image on each side, so text that spills over lands on
    // pixels that are counted.
    const juce::Rectangle<int> area (100, 80, 360, 120);

    for (const float fontHeight : { 16.0f, 24.0f })
    {
        SCOPED_TRACE (fontHeight);
        // Starts fully transparent, so any pixel with alpha above 0 was drawn by the text. The
        // inner scope ends the Graphics object before the pixels are read.
        juce::Image image (juce::Image::ARGB, 560, 300, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            GlobalLookAndFeel::drawTextInside (g, message, juce::Font (fontHeight), area);
        }

        int inside = 0, outside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++(area.contains (x, y) ? inside : outside);
        // Guards the next check: if nothing were drawn, there would be no pixels outside the area
        // either.
        EXPECT_GT (inside, 500);
        EXPECT_EQ (outside, 0);

        // Every character of the name is still there, only broken into lines.
        const auto laidOut = GlobalLookAndFeel::breakLongWords (message, juce::Font (fontHeight), (float) area.getWidth());
        EXPECT_EQ (laidOut.removeCharacters ("\n "), message.removeCharacters ("\n "));
    }
}
