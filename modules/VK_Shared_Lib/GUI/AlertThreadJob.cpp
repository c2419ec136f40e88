/*
 * Runs one job on its own thread and finishes it on the message thread. start() launches the
 * thread and the timer, and poll() copies the progress until it sees the thread ended, then makes
 * the callbacks once. The job thread and the message thread share two atomics, the exit signal and
 * the list behind finishLock. A job given to abandon() while its thread runs moves into a
 * singleton that deletes it later.
 */
#include "AlertThreadJob.h"

#include <memory>
#include <vector>

namespace varnek::gui
{
namespace
{
    // Owns the jobs whose owners have gone, for as long as the framework runs, and
    // deletes each once its thread has ended.
    class AbandonedJobs : private juce::Timer, private juce::DeletedAtShutdown
    {
    public:
        ~AbandonedJobs() override
        {
            stopTimer();
            joinAll();
            clearSingletonInstance();
        }

        void add (std::unique_ptr<AlertThreadJob> job)
        {
            jobs.push_back (std::move (job));
            startTimer (AlertThreadJob::pollIntervalMs);
        }

        int size() const { return (int) jobs.size(); }

        void joinAll()
        {
            // Deleting a job waits for its thread; each was asked to stop already.
            auto all = std::move (jobs);
            jobs.clear();
            all.clear();
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (AbandonedJobs)

    private:
        void timerCallback() override
        {
            // Only jobs whose thread has ended are erased, so the wait in their destructor doesn't
            // hold up the message thread.
            jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [] (const auto& job) { return ! job->isThreadRunning(); }),
                        jobs.end());
            if (jobs.empty())
                stopTimer();
        }

        std::vector<std::unique_ptr<AlertThreadJob>> jobs;
    };

    JUCE_IMPLEMENT_SINGLETON (AbandonedJobs)
}

void AlertThreadJob::abandon (std::unique_ptr<AlertThreadJob> job)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (job == nullptr)
        return;

    // The flag is set before the list is cleared under the lock. A whenFinished() racing with this
    // either sees the flag and drops its work, or has already added it and it is cleared below.
    job->abandoned = true;
    job->stopTimer();
    job->signalThreadShouldExit();
    job->onFinished = nullptr;
    {
        const juce::ScopedLock lock (job->finishLock);
        job->finishingWork.clear();
    }

    // A job whose thread isn't running stays in the parameter and is deleted on return.
    if (job->isThreadRunning())
        AbandonedJobs::getInstance()->add (std::move (job));
}

int AlertThreadJob::getNumAbandonedJobs()
{
    auto* jobs = AbandonedJobs::getInstanceWithoutCreating();
    return jobs != nullptr ? jobs->size() : 0;
}

void AlertThreadJob::joinAbandonedJobs()
{
    if (auto* jobs = AbandonedJobs::getInstanceWithoutCreating())
        jobs->joinAll();
}

AlertThreadJob::AlertThreadJob (Job jobToRun, std::function<void()> finishedCallback)
    : juce::Thread (threadName),
      job (std::move (jobToRun)),
      onFinished (std::move (finishedCallback))
{
}

AlertThreadJob::~AlertThreadJob()
{
    stopTimer();
    signalThreadShouldExit();
    // The thread uses members such as job and progress, so it must end before they are destroyed.
    waitForThreadToExit (-1);
}

void AlertThreadJob::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (started)
        return;

    started = true;
    startThread();
    startTimer (pollIntervalMs);
}

void AlertThreadJob::cancel()
{
    signalThreadShouldExit();
}

void AlertThreadJob::setProgress (double newProgress)
{
    progress.store (juce::jlimit (0.0, 1.0, newProgress));
}

void AlertThreadJob::whenFinished (std::function<void()> work)
{
    const juce::ScopedLock lock (finishLock);
    if (abandoned)
        return;
    finishingWork.push_back (std::move (work));
}

void AlertThreadJob::run()
{
    if (job)
        job (this);
}

void AlertThreadJob::poll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (abandoned)
        return;

    displayedProgress = progress.load();

    if (! started || finished || isThreadRunning())
        return;

    stopTimer();
    waitForThreadToExit (-1); // already ended: returns at once
    finished = true;

    std::vector<std::function<void()>> work;
    {
        const juce::ScopedLock lock (finishLock);
        // Swapping keeps the lock short and lets the work call whenFinished() without changing the
        // list being looped over.
        work.swap (finishingWork);
    }

    for (auto& w : work)
        if (w)
            w();

    if (onFinished)
        onFinished();

    jobFinished();
}
}
