#pragma once

#include "AudioMidiSettings.h"
#include "GlobalLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace varnek::gui
{
    // Labelled drop-down rows, one per user setting, each writing its chosen item's
    // 0-based index straight into the settings tree (no undo).
    class PluginSettingsComponent : public juce::Component,
                                    public juce::ValueTree::Listener
    {
    public:
        struct Setting
        {
            Setting (juce::StringArray o, juce::String l, juce::Identifier k)
                : options (std::move (o)), label (std::move (l)), key (std::move (k)) {}

            juce::StringArray options;
            juce::String label;
            juce::Identifier key;
        };

        class DropdownOption : public juce::ComboBox
        {
        public:
            void init (PluginSettingsComponent& owner, const juce::StringArray& options, const juce::String& labelText,
                       const juce::Identifier& key);

            int previousIndex = 0;
            juce::Label label;
            juce::Identifier key;
        };

        PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settings, std::vector<Setting> list);
        ~PluginSettingsComponent() override;

        void resized() override;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        DropdownOption* findRow (const juce::Identifier& key) const;
        int getNumRows() const noexcept { return (int) rows.size(); }
        DropdownOption& getRow (int index) const { return *rows[(size_t) index]; }

        std::shared_ptr<juce::ValueTree> settingsTree;
        int rowHeight = 24;

    private:
        std::vector<std::unique_ptr<DropdownOption>> rows;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsComponent)
    };

    // The settings area of the dialogue. In a standalone application (the processor's
    // wrapper type says so) it also holds the audio and MIDI part above the rows.
    class PluginSettingsWindow : public juce::Component
    {
    public:
        PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings, std::vector<PluginSettingsComponent::Setting> list,
                              juce::AudioProcessor* processor);
        ~PluginSettingsWindow() override;

        static bool isStandalone (const juce::AudioProcessor* processor);
        bool isStandalone() const { return isStandalone (processor); }

        // Puts the audio and MIDI part above the rows and binds its channel selector to
        // "activeMidiChannel" (or takes the selector away when the tree has no such
        // setting). The standalone application's window does this itself.
        void setAudioMidiPart (std::unique_ptr<AudioMidiSettingsWindow> part);
        AudioMidiSettingsWindow* getAudioMidiPart() const noexcept { return audioMidi.get(); }

        int getRequiredHeight() const;
        PluginSettingsComponent& getSettingsComponent() noexcept { return settingsComponent; }

        // Called when the audio and MIDI part changed its height.
        std::function<void()> onRequiredHeightChanged;

        void resized() override;
        void childBoundsChanged (juce::Component*) override;

    private:
        juce::AudioProcessor* processor = nullptr;
        PluginSettingsComponent settingsComponent;
        std::unique_ptr<AudioMidiSettingsWindow> audioMidi;
        std::shared_ptr<juce::ComboBox> midiChannelSelector;
        std::shared_ptr<juce::ValueTree> settingsTree;
        bool layingOut = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsWindow)
    };

    // The settings dialogue: a title naming the plug-in, its format and version, the
    // logo, a "Manual" button and the settings rows.
    class PluginSettingsDialogue : public juce::Component
    {
    public:
        class DialogLF : public GlobalLookAndFeel
        {
        public:
            juce::Font getTextButtonFont (juce::TextButton&, int) override;
            juce::Font getLabelFont (juce::Label&) override;
            juce::Font getComboBoxFont (juce::ComboBox&) override;
            juce::Font getPopupMenuFont() override;
        };

        static constexpr const char* pluginName = "Tarnovex3";
        static constexpr const char* versionString = "1.0.0";
        // The user manual's page; opened in the default browser, never through a shell.
        static constexpr const char* manualAddress = "https://varnek.dev/user-manuals/Tarnovex3";

        PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings, std::vector<PluginSettingsComponent::Setting> list,
                                juce::AudioProcessor* processor);
        ~PluginSettingsDialogue() override;

        // The format name shown in the title; an unknown wrapper shows none.
        static juce::String getWrapperName (int wrapperType);
        static juce::String makeTitle (int wrapperType);

        PluginSettingsWindow& getSettingsWindow() noexcept { return settingsWindow; }
        juce::Label& getTitleLabel() noexcept { return title; }
        juce::TextButton& getManualButton() noexcept { return manualButton; }
        juce::Viewport& getViewport() noexcept { return viewport; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        DialogLF lookAndFeel;
        std::unique_ptr<juce::Drawable> logo;
        juce::Label title;
        juce::TextButton manualButton;
        PluginSettingsWindow settingsWindow;
        juce::Viewport viewport { "viewport" };
        juce::Rectangle<int> viewportArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsDialogue)
    };
}
