/*
 * Runs a job on its own thread and completes it on the message thread, where poll copies the
 * progress and, once the thread has ended, runs the queued work, then onFinished, then
 * jobFinished.
 */
#include "AlertThreadJob.h"

namespace varnek::gui
{
AlertThreadJob::AlertThreadJob (Job jobToRun, std::function<void()> finishedCallback)
    : juce::Thread (threadName),
      job (std::move (jobToRun)),
      onFinished (std::move (finishedCallback))
{
}

AlertThreadJob::~AlertThreadJob()
{
    stopTimer();
    stopThread (stopTimeoutMs);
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
    // Only raises the flag: the job has to check it and return, and poll then completes as usual.
    signalThreadShouldExit();
}

void AlertThreadJob::setProgress (double newProgress)
{
    progress.store (juce::jlimit (0.0, 1.0, newProgress));
}

void AlertThreadJob::whenFinished (std::function<void()> work)
{
    const juce::ScopedLock lock (finishLock);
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

    displayedProgress = progress.load();

    if (! started || finished || isThreadRunning())
        return;

    stopTimer();
    stopThread (stopTimeoutMs); // already ended: returns at once
    // Set before the callbacks, so a poll reached from inside one returns early.
    finished = true;

    std::vector<std::function<void()>> work;
    {
        const juce::ScopedLock lock (finishLock);
        // Swapped out so the callbacks run without the lock, and one calling whenFinished cannot
        // disturb the loop.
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
