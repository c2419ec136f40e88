#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

namespace juce { class StandalonePluginHolder; }

namespace varnek::gui
{
    // The framework's audio device selector laid out in the settings dialogue's column
    // (controls from half the width, 45 % wide, labels to their left), with the
    // "Active MIDI channel" selector under the MIDI inputs. It looks for new audio and
    // MIDI devices once a second, so a device plugged in while it shows appears
    // without reopening the window.
    class AudioDeviceSelectorComponent : public juce::AudioDeviceSelectorComponent,
                                         private juce::Timer
    {
    public:
        static constexpr int itemHeight = 24;
        static constexpr int refreshIntervalMs = 1000;

        AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, int minInputs, int maxInputs,
                                      int minOutputs, int maxOutputs);
        ~AudioDeviceSelectorComponent() override;

        // Items "ALL", "1" .. "16" (ids 1 to 17); index 0 means every channel.
        std::shared_ptr<juce::ComboBox> getMidiChannelSelector() const { return midiChannelSelector; }
        juce::Label& getMidiChannelLabel() noexcept { return midiChannelLabel; }
        // Takes the channel selector and its label away (a settings tree without the
        // channel setting has nothing for them to show).
        void removeMidiChannelSelector();

        // The devices the machine offers now: audio devices of the current type and
        // MIDI inputs. Replaceable, so the refresh can be shown without hardware.
        std::function<juce::StringArray()> listDevices;
        // Looks again and updates every control when the devices changed; the timer
        // runs this once a second.
        void refreshDevices();

        void resized() override;
        void childBoundsChanged (juce::Component*) override;
        void childrenChanged() override;

    private:
        class ColumnKeeper;

        void timerCallback() override { refreshDevices(); }
        juce::StringArray listCurrentDevices() const;

        std::shared_ptr<juce::ComboBox> midiChannelSelector;
        juce::Label midiChannelLabel;
        std::unique_ptr<ColumnKeeper> columnKeeper;
        juce::StringArray lastDevices;
        bool layingOut = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSelectorComponent)
    };

    // The audio and MIDI part of the settings window of a standalone application: the
    // device selector and, when the processor could feed its output back into its
    // input, a "Mute audio input" switch labelled "Feedback Loop:".
    class AudioMidiSettingsWindow : public juce::Component,
                                    public juce::ValueTree::Listener
    {
    public:
        // `muteInput` is the wrapper's mute-input value; null when no loop is possible.
        AudioMidiSettingsWindow (juce::AudioDeviceManager& manager, juce::Value* muteInput, int maxInputs, int maxOutputs);
        AudioMidiSettingsWindow (juce::StandalonePluginHolder& holder, int maxInputs, int maxOutputs);

        AudioDeviceSelectorComponent& getSelector() noexcept { return selector; }
        bool hasFeedbackControls() const noexcept { return muteButton.getParentComponent() == this; }
        juce::ToggleButton& getMuteButton() noexcept { return muteButton; }
        juce::Label& getFeedbackLabel() noexcept { return feedbackLabel; }

        // The height the part needs at its current width.
        int getRequiredHeight() const;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void childBoundsChanged (juce::Component*) override;

    private:
        AudioDeviceSelectorComponent selector;
        juce::Label feedbackLabel { "Feedback Loop:", "Feedback Loop:" };
        juce::ToggleButton muteButton { "Mute audio input" };
        bool resizing = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiSettingsWindow)
    };
}
