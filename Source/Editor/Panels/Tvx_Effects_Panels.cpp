/*
 * Builds the chorus, delay and reverb panels from knobs, switches and buttons bound to parameters.
 * The delay also listens to its link and sync parameters: the first decides whether a length,
 * feedback or mix knob copies its value to its partner, the second which parameters the length
 * knobs edit. The reverb's preset is an instance setting instead of a parameter. A choice is
 * written to the settings tree, and a change of that tree comes back through a follower, which
 * updates the display without sending a notification, so the two never chase each other.
 */
#include "Tvx_Effects_Panels.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

//==============================================================================
Tvx_ReverbPresetDisplay::Tvx_ReverbPresetDisplay()
    : Tvx_Display (DataArchive::getShared().getImage ("3D/displays/tarnovex3_display_reverb_preset.png"), numPresets)
{
    setName (varnek::IDs::reverbPreset.toString());
    // The base constructor cannot reach this class's override, since virtual calls made there stop
    // at the base, so the menu is filled here.
    initialiseMenu();
}

void Tvx_ReverbPresetDisplay::initialiseMenu()
{
    static const char* const names[numPresets] = { "1 (Slapback)", "2 (Small)", "3 (Medium)", "4 (Large)", "5 (Huge)" };
    menu.clear();
    // Item ids are value + 1 because 0 means a dismissed menu: at value 2 the item with id 3, "3
    // (Medium)", gets the tick.
    for (int i = 0; i < numPresets; ++i)
        menu.addItem (i + 1, names[i], true, (int) getValue() == i);
}

//==============================================================================
Tvx_Chorus_Panel::Tvx_Chorus_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference),
      Tvx_Lockable_Panel_Base (this, varnek::IDs::chorusLock, "ChorusState"),
      depth ("ChorusDepth", state), rate ("ChorusRate", state), level ("ChorusLevel", state), mode (state)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &depth, &rate, &level, &mode })
        addAndMakeVisible (c);
    bindRows ("Chorus");
}

Tvx_Chorus_Panel::~Tvx_Chorus_Panel() = default;

//==============================================================================
Tvx_Delay_Panel::Tvx_Delay_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference),
      Tvx_Lockable_Panel_Base (this, varnek::IDs::delayLock, "DelayState"),
      ducking ("DelayDucking", state), lengthLeft ("DelayLengthLeft", state), lengthRight ("DelayLengthRight", state),
      highpass ("DelayHighpass", state), feedbackLeft ("DelayFeedbackLeft", state), feedbackRight ("DelayFeedbackRight", state),
      lowpass ("DelayLowpass", state), mixLeft ("DelayMixLeft", state), mixRight ("DelayMixRight", state)
{
    for (auto* knob : { &ducking, &lengthLeft, &lengthRight, &highpass, &feedbackLeft, &feedbackRight, &lowpass, &mixLeft, &mixRight })
        addAndMakeVisible (knob);

    linkButton.attach (this, state, "DelayLink");
    crossfeedButton.attach (this, state, "DelayFeedbackMode");
    syncButton.attach (this, state, "DelaySync");
    bindRows ("Delay");

    // Each knob of a pair hands its value to its partner while linked; the partner's
    // own hand-back finds the value already there and ends the exchange.
    const std::array<std::pair<Tvx_Knob*, Tvx_Knob*>, 3> pairs { { { &lengthLeft, &lengthRight },
                                                                  { &feedbackLeft, &feedbackRight },
                                                                  { &mixLeft, &mixRight } } };
    for (auto [left, right] : pairs)
    {
        auto follow = [this] (Tvx_Knob& from, Tvx_Knob& to)
        {
            // The captured references name the member knobs themselves, not the loop's pointers,
            // so they stay valid after the loop has ended.
            return [this, &from, &to]
            {
                // With left turned to 0.6 and right at 0.3, right is set to 0.6; its own callback
                // later finds left at 0.6 and does nothing.
                if (link && ! rebinding && to.getValue() != from.getValue())
                    to.setValue (from.getValue(), juce::sendNotificationAsync);
            };
        };
        left->onValueChange = follow (*left, *right);
        right->onValueChange = follow (*right, *left);
    }

    // The panel reacts to the parameters rather than to button clicks, so a change from the host
    // takes the same path as a click.
    if (auto* p = Tvx_findParameter (state, "DelayLink"))
        linkListener.attach (p, [this] (float v) { setLink (v != 0.0f); }, true);
    if (auto* p = Tvx_findParameter (state, "DelaySync"))
        syncListener.attach (p, [this] (float v) { setSync (v != 0.0f); }, true);
}

Tvx_Delay_Panel::~Tvx_Delay_Panel()
{
    // The callbacks capture this panel, so they are detached while its knobs and flags still
    // exist.
    linkListener.attach (nullptr, {}, false);
    syncListener.attach (nullptr, {}, false);
}

void Tvx_Delay_Panel::setLink (bool on)
{
    // Only the flag changes: a pair with different values keeps them until one of its knobs is
    // next moved.
    link = on;
}

void Tvx_Delay_Panel::setSync (bool on)
{
    // Between the next two lines one length knob is already on its new parameter and the other
    // still on its old one. The flag stops a value change in that state from being copied across,
    // which would write a length of one kind into a parameter of the other.
    const juce::ScopedValueSetter<bool> quiet (rebinding, true);
    lengthLeft.setParameter (on ? "DelayLengthLeftSync" : "DelayLengthLeft");
    lengthRight.setParameter (on ? "DelayLengthRightSync" : "DelayLengthRight");
}

//==============================================================================
Tvx_Reverb_Panel::Tvx_Reverb_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference),
      Tvx_Lockable_Panel_Base (this, varnek::IDs::reverbLock, "ReverbState"),
      size ("ReverbSize", state), predelay ("ReverbPredelay", state), decay ("ReverbDecay", state),
      modFreq ("ReverbModFreq", state), modDepth ("ReverbModDepth", state), damping ("ReverbDamping", state),
      mix ("ReverbMix", state)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &size, &predelay, &decay, &modFreq, &modDepth, &damping, &mix, &preset })
        addAndMakeVisible (c);
    bindRows ("Reverb");

    if (perInstanceSettings != nullptr)
        settings = *perInstanceSettings;

    showStoredPreset();

    // A choice here is one undo step; the processor applies the preset to the reverb's
    // parameters and the knobs follow them. The setting is a whole number.
    preset.onValueChange = [this]
    {
        const int chosen = (int) preset.getValue();
        // Comes before the validity check so that the tick follows the value even when there are
        // no settings to write to.
        preset.initialiseMenu();
        if (! settings.isValid())
            return;

        // A missing property also converts to 0, so without the isInt test choosing the first
        // preset could pass for no change and never be stored.
        const auto& stored = settings.getProperty (varnek::IDs::reverbPreset);
        if (stored.isInt() && (int) stored == chosen)
            return;

        auto* undo = valueTreeState.undoManager;
        if (undo != nullptr)
            undo->beginNewTransaction();
        settings.setProperty (varnek::IDs::reverbPreset, chosen, undo);
    };

    follower.changed = [this] (const juce::Identifier& property)
    {
        if (property == varnek::IDs::reverbPreset)
            showStoredPreset();
    };
    settings.addListener (&follower);
}

Tvx_Reverb_Panel::~Tvx_Reverb_Panel()
{
    // The follower is declared after the tree and so destroyed before it; it has to be off the
    // listener list by then.
    settings.removeListener (&follower);
}

void Tvx_Reverb_Panel::showStoredPreset()
{
    const int stored = settings.isValid() ? (int) settings.getProperty (varnek::IDs::reverbPreset, 0) : 0;
    // Limits only what is shown, 0 to 4: a stored 7 shows the fifth preset and stays 7 in the
    // settings.
    preset.setValue ((double) juce::jlimit (0, Tvx_ReverbPresetDisplay::numPresets - 1, stored), juce::dontSendNotification);
    // The silent setValue skips onValueChange, which would otherwise move the tick.
    preset.initialiseMenu();
    preset.repaint();
}

