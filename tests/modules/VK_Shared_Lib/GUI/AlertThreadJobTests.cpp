/*
 * Runs a job object through start, progress, cancel and destruction. The test thread pumps the
 * message queue by hand, because polling and the finishing stage need dispatched messages. Job
 * bodies and callbacks capture the test's locals by reference, so those locals are declared before
 * the job and destroyed after it.
 */
#include <gtest/gtest.h>

#include "MessagePump.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"

#include <atomic>

using varnek::gui::AlertThreadJob;

namespace
{
    // Records what the finishing stage does, in order, and on which thread.
    class RecordingJob : public AlertThreadJob
    {
    public:
        using AlertThreadJob::AlertThreadJob;

        // Not owned. It is set after construction, since the constructors are inherited, and
        // before start(); while null, nothing is recorded.
        juce::StringArray* log = nullptr;

    protected:
        void jobFinished() override
        {
            if (log != nullptr)
                log->add (juce::MessageManager::getInstance()->isThisTheMessageThread() ? "jobFinished@message"
                                                                                         : "jobFinished@other");
        }
    };
}

TEST (AlertThreadJob, RunsOnItsOwnThreadAndFinishesOnTheMessageThreadInOrder)
{
    juce::StringArray log;
    // Starts true, so the later check for false passes only if the body really ran and stored its
    // answer.
    std::atomic<bool> jobOnMessageThread { true };
    // A plain string written by the job thread, so it is read only once hasFinished() has returned
    // true.
    juce::String jobThreadName;

    RecordingJob job ([&] (AlertThreadJob* j)
                      {
                          jobThreadName = juce::Thread::getCurrentThread()->getThreadName();
                          jobOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                          j->setProgress (1.0);
                          j->whenFinished ([&] { log.add ("handed-over work"); });
                      },
                      [&] { log.add ("onFinished"); });
    job.log = &log;

    EXPECT_FALSE (job.hasStarted());
    job.start();
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return job.hasFinished(); }));

    EXPECT_EQ (jobThreadName, "VK_AlertWithThread");
    EXPECT_FALSE (jobOnMessageThread.load());
    EXPECT_EQ (log, juce::StringArray ({ "handed-over work", "onFinished", "jobFinished@message" }));
    EXPECT_DOUBLE_EQ (job.getDisplayedProgress(), 1.0);
    EXPECT_FALSE (job.isThreadRunning());
}

TEST (AlertThreadJob, PollShowsProgressWhileTheJobRuns)
{
    // Holds the body at 0.25 until the test has seen that value; the 20000 ms limit lets the body
    // go on if an early failure skips the signal.
    juce::WaitableEvent release;
    AlertThreadJob job ([&] (AlertThreadJob* j)
                        {
                            j->setProgress (0.25);
                            release.wait (20000);
                            j->setProgress (7.0); // out of range: limited
                        },
                        nullptr);
    job.start();

    // Exact comparison works here because 0.25 has an exact binary form.
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return job.getDisplayedProgress() == 0.25; }));
    EXPECT_FALSE (job.hasFinished());

    release.signal();
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return job.hasFinished(); }));
    EXPECT_DOUBLE_EQ (job.getProgress(), 1.0);
}

TEST (AlertThreadJob, CancelStopsTheJobAndKeepsWhatItDid)
{
    std::atomic<int> steps { 0 };
    bool finished = false;

    AlertThreadJob job ([&] (AlertThreadJob* j)
                        {
                            while (! j->shouldExit())
                            {
                                ++steps;
                                j->wait (1);
                            }
                            const int done = steps.load();
                            // done is copied because it is a local of the body, which has returned
                            // by the time this closure runs; steps belongs to the test and can
                            // stay a reference.
                            j->whenFinished ([&steps, done] { steps = done; });
                        },
                        [&] { finished = true; });
    job.start();

    // Cancelling before the first pass could leave steps at 0 and fail the last check.
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return steps.load() > 0; }));
    job.cancel();
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return finished; }));
    EXPECT_GT (steps.load(), 0);
}

TEST (AlertThreadJob, EmptyJobFinishesAndStartTwiceRunsOnce)
{
    int finishedCount = 0;
    AlertThreadJob job (nullptr, [&] { ++finishedCount; });
    job.start();
    job.start();

    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return job.hasFinished(); }));
    // An extra poll after the end must not report again, so the count stays at 1.
    job.poll();
    EXPECT_EQ (finishedCount, 1);
}

TEST (AlertThreadJob, DestroyingARunningJobAsksItToStopAndWaits)
{
    std::atomic<bool> sawExitRequest { false }, running { false };
    bool finished = false;

    {
        AlertThreadJob job ([&] (AlertThreadJob* j)
                            {
                                running = true;
                                while (! j->shouldExit())
                                    j->wait (1);
                                sawExitRequest = true;
                            },
                            [&] { finished = true; });
        job.start();
        // Waits until the body is in its loop, so the closing brace destroys a job that is really
        // running.
        ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return running.load(); }));
    }

    // The flag is set after the loop ends, so finding it true right here shows that the destructor
    // waited for the body.
    EXPECT_TRUE (sawExitRequest.load());
    EXPECT_FALSE (finished); // never reported once its owner has gone
}
