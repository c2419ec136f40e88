#pragma once

#include "AlertThreadJob.h"
#include "GlobalLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnek::gui
{
    // The kit's in-window alerts: ordinary child components drawn inside the editor.
    // Only the AlertManager creates, shows and deletes them; everything here runs on
    // the message thread, except an AlertWithThread's job.
    class AlertComponentBase : public juce::Component
    {
    public:
        AlertComponentBase (juce::String title, juce::String message);
        ~AlertComponentBase() override;

        void paint (juce::Graphics&) override;

        const juce::String& getTitle() const noexcept { return title; }
        const juce::String& getMessage() const noexcept { return message; }

        // The look-and-feel that draws the alert, set by the manager before the alert
        // is shown; nothing is painted without it.
        void setDrawingLookAndFeel (GlobalLookAndFeel* lf) noexcept { drawingLookAndFeel = lf; }

    protected:
        GlobalLookAndFeel* drawingLookAndFeel = nullptr;
        const juce::String title, message;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertComponentBase)
    };

    // A titled message with a row of text buttons. A button's component name is its
    // text, which is how a callback tells them apart. After the callback returns the
    // alert hides itself, and the manager deletes it.
    class AlertWithButtons : public AlertComponentBase
    {
    public:
        using Callback = std::function<void (AlertWithButtons*, juce::TextButton*)>;

        AlertWithButtons (juce::String title, juce::String message, Callback callback, juce::StringArray buttonTexts);

        void resized() override;

        int getNumButtons() const noexcept { return buttons.size(); }
        juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }

    protected:
        void initialiseCallback();

    private:
        juce::OwnedArray<juce::TextButton> buttons;
        juce::StringArray buttonTexts;
        Callback callback;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWithButtons)
    };

    // The same with a single-line text entry; a callback reads textEditor after a
    // down-cast of the alert it receives.
    class AlertWithTextbox : public AlertWithButtons
    {
    public:
        AlertWithTextbox (juce::String title, juce::String message, Callback callback, juce::StringArray buttonTexts);

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::TextEditor textEditor;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWithTextbox)
    };

    // A title over a progress bar that shows the double it is given, in percent.
    class AlertWithProgressBar : public AlertComponentBase
    {
    public:
        AlertWithProgressBar (juce::String title, double& progress);

        void resized() override;

        juce::ProgressBar& getProgressBar() noexcept { return progressBar; }

    private:
        juce::ProgressBar progressBar;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWithProgressBar)
    };

    // A progress alert whose job runs on its own thread "VK_AlertWithThread", polled
    // every 100 ms from the message thread. The bar shows the copy of the job's
    // progress that each poll takes. When a poll finds the job ended: onFinished,
    // then the listeners (last registered first); the manager, a listener, deletes
    // the alert then, and nothing of it is touched afterwards.
    //
    // No thread is ever killed: an alert deleted while its job runs asks the job to
    // stop and hands it over to AlertThreadJob::abandon, which joins it later, without
    // calling back.
    class AlertWithThread : public AlertWithProgressBar
    {
    public:
        struct Listener
        {
            virtual ~Listener() = default;
            virtual void alertStarted (AlertWithThread*) {}
            virtual void alertFinished (AlertWithThread*) = 0;
        };

        AlertWithThread (juce::String title, AlertThreadJob::Job job, std::function<void()> onFinished);
        ~AlertWithThread() override;

        void addListener (Listener* l) { listeners.add (l); }
        void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

        // Tells the listeners the alert has started, then starts the job and its poll.
        void start();

        AlertThreadJob& getJob() noexcept;

        // The progress the bar shows: the job's, as the last poll saw it.
        double getDisplayedProgress() const noexcept;

    private:
        class Job;
        AlertWithThread (juce::String title, std::unique_ptr<Job> job);
        void tellFinished();

        std::unique_ptr<Job> job;
        juce::Array<Listener*> listeners;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWithThread)
    };

    // The transparent layer the manager lays over its parent while an alert is up: it
    // takes the clicks that miss the alerts.
    class AlertOverlayComponent : public juce::Component
    {
    public:
        float alpha = 0.0f;
        void paint (juce::Graphics&) override;
    };

    // A dimming panel the editors lay over areas they dim.
    class TranslucentOverlay : public juce::Component
    {
    public:
        float alpha = 0.4f;
        float cornerSize = 33.0f;
        void paint (juce::Graphics&) override;
    };
}
