#pragma once

#include "../Tvx_GUI_Base.h"
#include "../Tvx_Switch.h"

#include "VK_Shared_Lib/GUI/Alerts.h"

namespace Tvx_GUI_Helpers
{
    // An effect's on/off LED: a toggle bound to the effect's state parameter.
    class FX_State_Button : public Tvx_Button
    {
    public:
        FX_State_Button() : Tvx_Button ("3D/misc/led.png") {}
    };

    // A panel's lock: a toggle whose state only its click callback changes (the panel
    // reads the lock back from the settings), and which takes no part in MIDI learning.
    class Tvx_Lock_Button : public Tvx_Button_Non_CC
    {
    public:
        Tvx_Lock_Button() : Tvx_Button_Non_CC ("3D/misc/lock_icon.png") { setClickingTogglesState (false); }
    };
}

// What makes a panel lockable: a lock button, a dark overlay over the whole panel
// while it is locked (it takes the clicks meant for the controls below it; the lock
// button stays in front of it), and for an effect the on/off LED. The lock itself is a
// boolean of the instance's settings, so it is undoable, saved with the host's state
// and turned into the parameters' lock flags by the processor; this base only writes
// it on a click and shows what the settings hold.
class Tvx_Lockable_Panel_Base : private juce::ValueTree::Listener,
                                private juce::ComponentListener
{
public:
    static constexpr float overlayAlpha = 0.4f;

    // An empty stateParameterId means no LED.
    Tvx_Lockable_Panel_Base (Tvx_GUI_Base* panel, juce::Identifier lockKey, juce::String stateParameterId);
    ~Tvx_Lockable_Panel_Base() override;

    bool isLocked() const;
    Tvx_GUI_Helpers::Tvx_Lock_Button& getLockButton() noexcept { return lockButton; }
    Tvx_GUI_Helpers::FX_State_Button& getStateLed() noexcept { return stateLed; }
    varnek::gui::TranslucentOverlay& getOverlay() noexcept { return overlay; }
    const juce::Identifier& getLockKey() const noexcept { return lockKey; }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void showLock (bool locked);
    void lockClicked();

    varnek::gui::TranslucentOverlay overlay;
    Tvx_GUI_Helpers::FX_State_Button stateLed;
    Tvx_GUI_Helpers::Tvx_Lock_Button lockButton;
    juce::Identifier lockKey;
    Tvx_GUI_Base* panel;
    juce::ValueTree settings;

    JUCE_DECLARE_NON_COPYABLE (Tvx_Lockable_Panel_Base)
};
