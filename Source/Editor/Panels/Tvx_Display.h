#pragma once

#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/GUI/MacroWidgets.h"
#include "VK_Shared_Lib/GUI/MidiMappable.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"
#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class Tvx_Knob;

// The value of a choice parameter as one frame of a vertical strip (lowest value on
// top). A left click steps to the next value and wraps from the last to the first; a
// right click, or a left click in the top-right corner, opens the value texts with the
// current one ticked. Without a strip the value text is drawn in a dark box with carets
// for the directions it can still go. Message thread only.
class Tvx_Display : public varnek::gui::PopupDisplay,
                    public varnek::gui::MidiMappable_GUI_Base
{
public:
    Tvx_Display (juce::Image strip, juce::String parameterId, juce::AudioProcessorValueTreeState& state);
    // Bound to nothing: values 0 .. positions - 1 of a strip of that many frames, no
    // menu until the owner fills one.
    Tvx_Display (juce::Image strip, int positions);
    ~Tvx_Display() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Rebuilds the menu: one item per value text, id = value + 1, the current one ticked.
    virtual void initialiseMenu();

    // The strip frame the current value shows.
    int getFrameIndex() const;
    juce::Rectangle<int> getHotArea() const noexcept { return hotArea; }
    int getNumPositions() const noexcept { return numPositions; }
    bool hasMenuItems() const;

    // The chosen menu item: 0 dismissed, else the value + 1, as its own undo step.
    void menuItemChosen (int result);

    static constexpr juce::uint32 boxColour = 0xff2b2929, textColour = 0xfff8ee9b;

protected:
    juce::String valueText() const;

    juce::Rectangle<int> hotArea;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    juce::UndoManager* undoManager = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<varnek::gui::SliderAttachment> attachment;
    varnek::AsyncAudioParameterListener parameterListener;
    juce::Image strip;
    juce::NormalisableRange<float> range;
    int numPositions = 1;
    int frameWidth = 0, frameHeight = 0;
    // A press outside the menu's reach: its half decides the step on release.
    bool pressedLowerHalf = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Display)
};

// The display of a modulation destination selector: each destination's menu item also
// shows how far that destination is modulated now, read from its amount parameter
// ("Filter Freq (25%)"; no brackets at 0). The amount knob handed to it is pointed at
// the amount parameter of whichever destination the selector shows.
class Tvx_Mod_Dest_Display : public Tvx_Display
{
public:
    // Follows one amount parameter as a whole percentage of its travel, -100 to 100.
    // Changes that arrive while the amount is locked are ignored.
    class ModAmountListener : public varnek::AsyncAudioParameterListener
    {
    public:
        void parameterValueChanged (int parameterIndex, float normalised) override;

        // Follows the parameter; onChange runs on the message thread after each change.
        void follow (juce::RangedAudioParameter*, std::function<void()> onChange);
        int getAmount() const noexcept { return amount.load(); }

        static int percentOf (float normalised) { return juce::roundToInt (normalised * 200.0f - 100.0f); }

    private:
        std::atomic<int> amount { 0 };
    };

    // amountParameterIds: one amount parameter per value of the destination parameter.
    Tvx_Mod_Dest_Display (juce::Image strip, juce::String parameterId, juce::AudioProcessorValueTreeState& state,
                          juce::StringArray amountParameterIds);
    ~Tvx_Mod_Dest_Display() override;

    void initialiseMenu() override;

    // The amount parameter of destination n; empty when n names no destination.
    juce::String getAmountParameterId (int destination) const;
    int getAmount (int destination) const;

    // From now on the knob follows the selector: whenever the destination changes it
    // is bound to that destination's amount. Null lets it go.
    void setAmountKnob (Tvx_Knob* knob);

    // Binds the amount knob to the amount of the destination value given; a value
    // that names no destination leaves the knob as it is.
    void pointAmountKnob (float destinationValue);

    // The thirteen amount ids of a selector whose amounts start with that prefix
    // ("ModWheel", "Aftertouch", "Expression", "Velocity").
    static juce::StringArray amountIdsFor (const juce::String& prefix);

protected:
    juce::String itemText (int index) const;

    juce::StringArray destinationNames, amountIds;
    std::vector<std::unique_ptr<ModAmountListener>> amountListeners;
    std::vector<int> amounts;
    juce::Component::SafePointer<Tvx_Knob> amountKnob;
    varnek::AsyncAudioParameterListener destinationListener;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Mod_Dest_Display)
};

namespace Tvx_GUI_Helpers
{
    // A display strip of the instrument by its short name ("filter_type").
    juce::Image displayStrip (const juce::String& name);

    class Mod_Wheel_Destination : public Tvx_Mod_Dest_Display
    {
    public:
        explicit Mod_Wheel_Destination (juce::AudioProcessorValueTreeState&);
    };

    class Aftertouch_Destination_Display : public Tvx_Mod_Dest_Display
    {
    public:
        explicit Aftertouch_Destination_Display (juce::AudioProcessorValueTreeState&);
    };

    class Expression_Dest_Display : public Tvx_Mod_Dest_Display
    {
    public:
        explicit Expression_Dest_Display (juce::AudioProcessorValueTreeState&);
    };

    // The velocity selector lists, after its thirteen destinations, the four velocity
    // amounts of the previous instrument under their own header.
    class Velocity_Dest_Display : public Tvx_Mod_Dest_Display
    {
    public:
        explicit Velocity_Dest_Display (juce::AudioProcessorValueTreeState&);

        void initialiseMenu() override;

        static constexpr int firstLegacyDestination = 13;
        static inline const char* const legacyHeader = "Tarnovex2 Legacy";
    };

    // A macro's display drawn from a strip: frame n for n parameters driven, the last
    // frame for as many or more than it has frames for.
    class Tvx_Macro_Display : public varnek::gui::Macro_Display
    {
    public:
        using varnek::gui::Macro_Display::Macro_Display;

        void paint (juce::Graphics&) override;

        // The strip and its frame count; the frame size follows from them.
        void setStrip (juce::Image newStrip, int frames);
        int getFrameIndex() const;

        juce::Image strip;
        float frameWidth = 0.0f, frameHeight = 0.0f;
    };
}
