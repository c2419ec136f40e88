/*
 * Keeps a panel's lock button and overlay in step with a boolean in the instance settings. A click
 * writes the setting, and the tree's change callback then updates button and overlay, so Undo or a
 * restored state shows in the same way. Without settings a click switches the overlay directly.
 */
#include "Tvx_Lockable_Panel_Base.h"

Tvx_Lockable_Panel_Base::Tvx_Lockable_Panel_Base (Tvx_GUI_Base* p, juce::Identifier key, juce::String stateParameterId)
    : lockKey (std::move (key)), panel (p)
{
    overlay.alpha = overlayAlpha;
    overlay.cornerSize = 0.0f;
    overlay.setName ("lockOverlay");
    panel->addChildComponent (overlay);

    if (auto* tree = panel->getPerInstanceSettings())
    {
        settings = *tree;
        // JUCE ties a listener to one ValueTree object, so it is registered on the member copy,
        // which shares its data with the panel's tree.
        settings.addListener (this);
    }

    lockButton.setName (lockKey.toString());
    lockButton.setWantsKeyboardFocus (false);
    showLock (isLocked());
    panel->addAndMakeVisible (lockButton);
    lockButton.onClick = [this] { lockClicked(); };

    if (stateParameterId.isNotEmpty())
        stateLed.attach (panel, panel->getValueTreeState(), stateParameterId);

    panel->addComponentListener (this);
}

Tvx_Lockable_Panel_Base::~Tvx_Lockable_Panel_Base()
{
    settings.removeListener (this);
    panel->removeComponentListener (this);
}

bool Tvx_Lockable_Panel_Base::isLocked() const
{
    return (bool) settings.getProperty (lockKey, false);
}

void Tvx_Lockable_Panel_Base::showLock (bool locked)
{
    lockButton.setToggleState (locked, juce::dontSendNotification);
    overlay.setVisible (locked);
}

void Tvx_Lockable_Panel_Base::lockClicked()
{
    // The button does not toggle itself on a click, so its state here is still the old one.
    const bool locked = ! lockButton.getToggleState();
    lockButton.setToggleState (locked, juce::dontSendNotification);

    auto* undo = panel->getValueTreeState().undoManager;
    if (undo != nullptr)
        undo->beginNewTransaction();

    if (settings.isValid())
        settings.setProperty (lockKey, locked, undo);
    else
        overlay.setVisible (locked);
}

void Tvx_Lockable_Panel_Base::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == lockKey)
        showLock ((bool) tree.getProperty (property, false));
}

void Tvx_Lockable_Panel_Base::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized)
        return;

    overlay.setBounds (panel->getLocalBounds());
    // The order matters: the lock button must end up above the overlay, or a locked panel could
    // not be unlocked.
    overlay.toFront (false);
    lockButton.toFront (false);
}
