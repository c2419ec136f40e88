#pragma once

#include "Alerts.h"

#include <memory>
#include <vector>

namespace varnek::gui
{
    // Keeps a stack of alerts over one parent component: the newest in front, every
    // alert centred at the same place, and a transparent overlay behind the oldest
    // that takes every click missing the alerts, so nothing under them can be used.
    // The manager owns every alert it shows; callers keep no alert beyond the
    // callback they receive it in. Message thread only.
    class AlertManager : private juce::ComponentListener,
                         private AlertWithThread::Listener
    {
    public:
        AlertManager();
        virtual ~AlertManager();

        // The component alerts cover. Another parent deletes every alert shown so far
        // (jobs are asked to stop); the same parent again changes nothing. A null
        // parent is refused and changes nothing. Alerts shown before the first parent
        // wait, and show on it.
        void setParent (juce::Component* parent);
        juce::Component* getParent() const noexcept { return parent; }

        void showAlertWithButtons (juce::String title, juce::String message, AlertWithButtons::Callback callback,
                                   juce::StringArray buttonTexts);
        void showAlertWithTextbox (juce::String title, juce::String message, AlertWithButtons::Callback callback,
                                   juce::StringArray buttonTexts);
        void showAlertWithThread (juce::String title, AlertThreadJob::Job job, std::function<void()> onFinished);

        // Half the parent's width and 0.35 of its height, centred.
        virtual juce::Rectangle<int> getAlertBounds();
        // The top right corner, for notifications.
        virtual juce::Rectangle<int> getNotificationBounds();

        int getNumAlerts() const noexcept { return (int) alerts.size(); }
        AlertComponentBase* getAlert (int index) const noexcept;
        AlertComponentBase* getTopAlert() const noexcept { return alerts.empty() ? nullptr : alerts.back().get(); }
        const AlertOverlayComponent& getOverlay() const noexcept { return overlay; }
        GlobalLookAndFeel& getLookAndFeel() noexcept { return *lookAndFeel; }

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentVisibilityChanged (juce::Component&) override;
        void componentBeingDeleted (juce::Component&) override;
        void alertFinished (AlertWithThread*) override;

        void showTopAlert();
        void removeAlert (AlertComponentBase*);
        void deleteAllAlerts();

        std::unique_ptr<GlobalLookAndFeel> lookAndFeel;
        AlertOverlayComponent overlay;
        juce::Component* parent = nullptr;
        std::vector<std::unique_ptr<AlertComponentBase>> alerts;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertManager)
    };
}
