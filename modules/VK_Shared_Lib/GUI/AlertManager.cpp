/*
 * Shows alerts over a parent component and destroys them when they are done. A show call pushes
 * the new alert onto the stack, and showTopAlert then styles it and puts it in front. An alert
 * leaves when it becomes hidden or when its thread job reports its end; both ways lead to
 * removeAlert. The manager also listens to the parent, to keep the overlay at its size and to let
 * go of it before it is deleted.
 */
#include "AlertManager.h"

namespace varnek::gui
{
AlertManager::AlertManager()
    : lookAndFeel (std::make_unique<GlobalLookAndFeel>())
{
    overlay.setInterceptsMouseClicks (true, true);
}

AlertManager::~AlertManager()
{
    // Runs while the parent is still known, so the alerts can be taken out of it before they are
    // destroyed.
    deleteAllAlerts();

    if (parent != nullptr)
    {
        parent->removeComponentListener (this);
        parent->removeChildComponent (&overlay);
    }

    overlay.setVisible (false);
}

AlertComponentBase* AlertManager::getAlert (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) alerts.size()) ? alerts[(size_t) index].get() : nullptr;
}

void AlertManager::setParent (juce::Component* newParent)
{
    if (newParent == nullptr || newParent == parent)
        return;

    if (parent != nullptr)
    {
        parent->removeComponentListener (this);
        // Must come before the new parent is stored, because it removes the alerts from whatever
        // parent holds at that moment.
        deleteAllAlerts();
        parent->removeChildComponent (&overlay);
    }

    parent = newParent;
    parent->addComponentListener (this);
    overlay.setVisible (false);
    parent->addChildComponent (overlay);
    overlay.setBounds (0, 0, parent->getWidth(), parent->getHeight());

    // Alerts shown before there was any parent have waited for this one.
    if (! alerts.empty())
    {
        for (auto& alert : alerts)
        {
            // Bounds worked out without a parent were empty, so they are computed again here.
            // Going from oldest to newest leaves the newest on top.
            alert->setBounds (getAlertBounds());
            parent->addAndMakeVisible (alert.get());
        }
        overlay.setVisible (true);
        overlay.toBehind (alerts.front().get());
    }
}

void AlertManager::deleteAllAlerts()
{
    // Taken out of the stack first: a listener told of a change while they go finds
    // a consistent manager.
    auto toDelete = std::move (alerts);
    alerts.clear();

    for (auto& alert : toDelete)
    {
        // Both registrations end before the alert is detached and destroyed, so its last events do
        // not come back to this manager.
        alert->removeComponentListener (this);
        if (auto* threaded = dynamic_cast<AlertWithThread*> (alert.get()))
            threaded->removeListener (this);
        if (parent != nullptr)
            parent->removeChildComponent (alert.get());
    }

    toDelete.clear();
    overlay.setVisible (false);
}

void AlertManager::showAlertWithButtons (juce::String title, juce::String message, AlertWithButtons::Callback callback,
                                         juce::StringArray buttonTexts)
{
    alerts.push_back (std::make_unique<AlertWithButtons> (std::move (title), std::move (message), std::move (callback),
                                                          std::move (buttonTexts)));
    showTopAlert();
}

void AlertManager::showAlertWithTextbox (juce::String title, juce::String message, AlertWithButtons::Callback callback,
                                         juce::StringArray buttonTexts)
{
    alerts.push_back (std::make_unique<AlertWithTextbox> (std::move (title), std::move (message), std::move (callback),
                                                          std::move (buttonTexts)));
    showTopAlert();
}

void AlertManager::showAlertWithThread (juce::String title, AlertThreadJob::Job job, std::function<void()> onFinished)
{
    auto alert = std::make_unique<AlertWithThread> (std::move (title), std::move (job), std::move (onFinished));
    auto* threaded = alert.get();
    alerts.push_back (std::move (alert));
    showTopAlert();

    // Registered before the job starts, so that even a very short job finds its listener. The job
    // starts whether or not there is a parent to show the alert on.
    threaded->addListener (this);
    threaded->start();
}

void AlertManager::showTopAlert()
{
    auto* alert = alerts.back().get();
    alert->removeComponentListener (this);
    alert->addComponentListener (this);
    alert->setBounds (getAlertBounds());
    alert->setDrawingLookAndFeel (lookAndFeel.get());
    // The alert only borrows the look and feel. That member is declared before the stack and so is
    // destroyed after it.
    alert->setLookAndFeel (lookAndFeel.get());

    // Without a parent the alert waits, hidden, in the stack; a later parent
    // deletes it like every alert of the old one.
    if (parent == nullptr)
        return;

    overlay.setVisible (true);
    parent->addAndMakeVisible (alert);
    alert->toFront (false);
    // With alerts A, B and C the order from back to front is overlay, A, B, C.
    overlay.toBehind (alerts.front().get());
}

juce::Rectangle<int> AlertManager::getAlertBounds()
{
    if (parent == nullptr)
        return {};

    const int pw = parent->getWidth(), ph = parent->getHeight();
    // A parent of 800 by 600 gives an alert of 400 by 210 at (200, 195).
    const int w = (int) ((float) pw * 0.5f), h = (int) ((float) ph * 0.35f);
    return { (pw - w) / 2, (ph - h) / 2, w, h };
}

juce::Rectangle<int> AlertManager::getNotificationBounds()
{
    if (parent == nullptr)
        return {};

    const auto pw = (float) parent->getWidth(), ph = (float) parent->getHeight();
    // 0.73 + 0.25 leaves a margin of 2% of the width at the right edge.
    return { (int) (pw * 0.73f), (int) (ph * 0.02f), (int) (pw * 0.25f), (int) (ph * 0.15f) };
}

void AlertManager::removeAlert (AlertComponentBase* alert)
{
    const auto it = std::find_if (alerts.begin(), alerts.end(), [alert] (const auto& a) { return a.get() == alert; });
    // An alert already taken out of the stack is not found, so a repeated request does nothing.
    if (it == alerts.end())
        return;

    // Ownership moves here first, so the alert stays alive while it is detached and is destroyed
    // only after the stack and overlay are in order again.
    auto owned = std::move (*it);
    alerts.erase (it);

    owned->removeComponentListener (this);
    if (auto* threaded = dynamic_cast<AlertWithThread*> (owned.get()))
        threaded->removeListener (this);
    if (parent != nullptr)
        parent->removeChildComponent (owned.get());

    if (alerts.empty())
        overlay.setVisible (false);
    else
        overlay.toBehind (alerts.front().get());

    owned.reset();
}

// Hiding an alert is what dismisses it. The alert is destroyed before this returns, so code that
// hides one must not use it afterwards.
void AlertManager::componentVisibilityChanged (juce::Component& component)
{
    if (auto* alert = dynamic_cast<AlertComponentBase*> (&component))
        if (! alert->isVisible())
            removeAlert (alert);
}

void AlertManager::componentMovedOrResized (juce::Component& component, bool, bool)
{
    // Events of the alerts arrive here too, as the manager listens to them as well.
    if (&component == parent)
        overlay.setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void AlertManager::componentBeingDeleted (juce::Component& component)
{
    if (&component != parent)
        return;

    // The alerts were the parent's children: they go with it.
    parent->removeComponentListener (this);
    deleteAllAlerts();
    parent->removeChildComponent (&overlay);
    // Cleared last, since the steps above still need the parent; afterwards the destructor leaves
    // it alone and setParent can attach another.
    parent = nullptr;
}

void AlertManager::alertFinished (AlertWithThread* alert)
{
    alert->removeListener (this);
    // Destroys the alert, so the pointer is dead once this returns.
    removeAlert (alert);
}
}
