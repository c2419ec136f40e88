#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

namespace varnek::gui
{
    // The working half of the background-job alert: a job that runs once on its own
    // thread "VK_AlertWithThread" while the message thread polls it every 100 ms. When
    // a poll finds the thread ended, the finishing work runs on the message thread:
    // first what the job handed over with whenFinished, then onFinished, then
    // jobFinished() for a subclass (the progress alert tells its listeners there).
    //
    // The job reads shouldExit() (or threadShouldExit()) between steps, say between
    // files, and reports its
    // progress (0..1) with setProgress; it must not touch data the message thread uses.
    // Results are handed back through whenFinished, which runs them on the message
    // thread once the job has ended.
    class AlertThreadJob : public juce::Thread, private juce::Timer
    {
    public:
        using Job = std::function<void (AlertThreadJob*)>;

        static constexpr const char* threadName = "VK_AlertWithThread";
        static constexpr int pollIntervalMs = 100;

        AlertThreadJob (Job job, std::function<void()> onFinished);

        // Asks the job to stop and waits until it has: a thread is never killed, as a
        // killed job may leave a lock held or a file half written. A subclass whose job
        // touches the subclass's own members stops the thread in its destructor.
        // Where the wait would block the message thread (an alert or an editor going
        // while its job still runs), hand the job to abandon() instead.
        ~AlertThreadJob() override;

        // Message thread: asks a started job to stop and takes it over without calling
        // anything back (no handed-over work, no onFinished, no jobFinished): whoever
        // gave it away may be gone by then. The job is deleted on the message thread
        // once its thread has ended, or at the latest, after waiting for it, when the
        // framework shuts down (a plug-in module: when its last instance has gone).
        static void abandon (std::unique_ptr<AlertThreadJob> job);

        // Message thread: the abandoned jobs not yet deleted.
        static int getNumAbandonedJobs();

        // Message thread: waits for every abandoned job to end and deletes it. An
        // owner whose data the jobs may still touch calls this before it lets go of
        // that data.
        static void joinAbandonedJobs();

        // Message thread: starts the thread, then the 100 ms poll. Does nothing when
        // the job was started before.
        void start();

        // Any thread: asks the job to stop; what it has done so far is kept.
        void cancel();

        // Job thread: true once cancel() was called or the job is being destroyed.
        bool shouldExit() const { return threadShouldExit(); }

        // Job thread: progress 0..1 (limited to that range).
        void setProgress (double newProgress);
        double getProgress() const { return progress.load(); }

        // Message thread: the progress as last seen by a poll; a progress bar can be
        // bound to this double (it only changes on the message thread).
        double& getDisplayedProgress() { return displayedProgress; }

        // Job thread (or any thread): work to run on the message thread after the job
        // has ended, in the order given, before onFinished.
        void whenFinished (std::function<void()> work);

        bool hasStarted() const { return started; }
        bool hasFinished() const { return finished; }
        bool wasAbandoned() const { return abandoned.load(); }

        // Message thread: the poll itself, normally driven by the timer.
        void poll();

    protected:
        // Message thread, after onFinished. The object may be deleted in here; nothing
        // of it is touched afterwards.
        virtual void jobFinished() {}

    private:
        void run() override;
        void timerCallback() override { poll(); }

        Job job;
        std::function<void()> onFinished;
        std::atomic<double> progress { 0.0 };
        double displayedProgress = 0.0;
        bool started = false, finished = false;
        std::atomic<bool> abandoned { false };

        juce::CriticalSection finishLock;
        std::vector<std::function<void()>> finishingWork;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertThreadJob)
    };
}
