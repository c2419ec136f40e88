/*
 * Builds the settings dialogue from dropdown rows bound to a settings tree, with an audio and MIDI
 * device part above them in the standalone program. A choice in a row is written to the tree as an
 * index, and the tree's change notice comes back to the component, which uses it to keep the two
 * modifier rows apart. Heights travel the other way: when the device part changes size, the window
 * moves its rows and tells the dialogue, which measures everything again and decides whether a
 * scroll bar is needed.
 */
#include "PluginSettingsDialogue.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#if JUCE_LINUX || JUCE_BSD
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace varnek::gui
{
    namespace
    {
        // Hands an address to the desktop's browser and returns at once. On Linux the
        // framework's own launcher builds a shell command line, so the opener is run
        // directly instead: the address is one argument, never parsed by a shell, and
        // a double fork leaves no child to wait for.
        void openInBrowser (const char* address)
        {
           #if JUCE_LINUX || JUCE_BSD
            const pid_t child = fork();
            if (child == 0)
            {
                // The middle process forks again and exits, so the opener is adopted by the system
                // and the host never has to collect it.
                if (fork() == 0)
                {
                    // Puts the opener in a session of its own, detached from the host's terminal
                    // and process group.
                    setsid();
                    const char* const argv[] = { "xdg-open", address, nullptr };
                    // Returns only on failure, in which case control falls through to the _exit
                    // below.
                    execvp (argv[0], const_cast<char* const*> (argv));
                }
                // Ends the middle process, and the inner one if the opener could not start. Unlike
                // exit, it runs none of the exit handlers and flushes none of the buffers copied
                // from the host.
                _exit (0);
            }
            // A failed fork gives -1, and passing that to waitpid would wait for any child of the
            // host, so it is skipped and no browser opens.
            if (child > 0)
                waitpid (child, nullptr, 0);   // the middle process exits at once
           #else
            juce::URL (address).launchInDefaultBrowser();
           #endif
        }
    }

    // Binds one dropdown to one property. The tree holds zero-based indices, while the item IDs
    // start at 1 because JUCE keeps ID 0 for "nothing selected".
    void PluginSettingsComponent::DropdownOption::init (PluginSettingsComponent& owner, const juce::StringArray& options,
                                                        const juce::String& labelText, const juce::Identifier& k)
    {
        key = k;
        owner.addAndMakeVisible (*this);
        addItemList (options, 1);
        setJustificationType (juce::Justification::centredLeft);

        label.setText (labelText + ":", juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredRight);
        // Attaching places the label at the row's left and makes it a child of the same parent.
        // Each row thus adds two children to the owner, which getRequiredHeight counts on.
        label.attachToComponent (this, true);

        // A missing property selects the first option. No notification is sent, so opening the
        // dialogue writes nothing to the tree.
        const int stored = (int) owner.settingsTree->getProperty (key, 0);
        previousIndex = stored;
        setSelectedItemIndex (stored, juce::dontSendNotification);

        // setProperty calls the tree's listeners before it returns, and they need this row's old
        // index for the swap. previousIndex must therefore be updated after the write, not before
        // it.
        onChange = [this, &owner]
        {
            const int index = getSelectedItemIndex();
            owner.settingsTree->setProperty (key, index, nullptr);
            previousIndex = index;
        };
    }

    // A null tree is replaced by a fresh one, so settingsTree can be used without a test
    // everywhere below.
    PluginSettingsComponent::PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settings, std::vector<Setting> list)
        : settingsTree (settings != nullptr ? std::move (settings) : std::make_shared<juce::ValueTree> ("user"))
    {
        for (auto& setting : list)
        {
            auto row = std::make_unique<DropdownOption>();
            row->init (*this, setting.options, setting.label, setting.key);
            rows.push_back (std::move (row));
        }
        settingsTree->addListener (this);
    }

    PluginSettingsComponent::~PluginSettingsComponent()
    {
        // The tree is shared and may outlive this component, so it must not keep a listener that
        // is gone.
        settingsTree->removeListener (this);
        rows.clear();
    }

    // Gives null when the list passed to the constructor had no row for this key; the modifier
    // swap is then skipped.
    PluginSettingsComponent::DropdownOption* PluginSettingsComponent::findRow (const juce::Identifier& key) const
    {
        for (auto& row : rows)
            if (row->key == key)
                return row.get();
        return nullptr;
    }

    // Stacks the rows with half a row between them: at a rowHeight of 40 they start at 0, 60 and
    // 120. The dropdown begins at half the width, leaving the left half to its label. Rows that no
    // longer fit are cut down, at the end to zero height. getRequiredHeight repeats this spacing
    // and must change with it.
    void PluginSettingsComponent::resized()
    {
        const int w = getWidth(), h = getHeight();
        int top = 0;
        for (auto& row : rows)
        {
            const int height = juce::jmin (rowHeight, juce::jmax (0, h - top));
            row->setBounds (juce::roundToInt (0.5 * w), top, juce::roundToInt (0.45 * w), height);
            top += height;
            top += juce::jmin (rowHeight / 2, juce::jmax (0, h - top));
        }
    }

    // The two modifier rows never hold the same modifier: choosing the other row's
    // modifier hands that row this row's previous one.
    void PluginSettingsComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        const auto& macroKey = IDs::macroAmountAdjustmentModifier;
        const auto& steppedKey = IDs::steppedVcoTuneModifier;
        if (property != macroKey && property != steppedKey)
            return;

        auto* changed = findRow (property);
        auto* other = findRow (property == macroKey ? steppedKey : macroKey);
        if (changed == nullptr || other == nullptr)
            return;

        // Say macro holds 0 and stepped holds 1, and the user picks 1 for macro. That equals
        // stepped's previousIndex, so stepped is set to macro's previous 0. The notification is
        // asynchronous so that macro's previousIndex is already 1 when stepped writes its 0; the
        // two then differ and the exchange ends there.
        if ((int) tree.getProperty (property) == other->previousIndex)
            other->setSelectedItemIndex (changed->previousIndex, juce::sendNotificationAsync);
    }

    //==============================================================================
    namespace
    {
        const juce::Identifier& activeMidiChannelKey = IDs::activeMidiChannel;

        // Searches the desktop's top-level windows for the standalone one. Null means there is
        // none, and the device part is then left out.
        juce::StandalonePluginHolder* findStandaloneHolder()
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (desktop.getComponent (i)))
                    return window->getPluginHolder();
            return nullptr;
        }

        // Works out the channel counts to offer. The holder's first configuration supplies them,
        // but the default layout of the processor's first input or output bus, where one exists,
        // takes precedence: a stereo output bus gives 2 outputs whatever the configuration says.
        std::unique_ptr<AudioMidiSettingsWindow> makeAudioMidiPart (juce::AudioProcessor& processor)
        {
            auto* holder = findStandaloneHolder();
            if (holder == nullptr)
                return {};

            int inputs = 0, outputs = 0;
            if (! holder->channelConfiguration.isEmpty())
            {
                inputs = juce::jmax (0, (int) holder->channelConfiguration[0].numIns);
                outputs = juce::jmax (0, (int) holder->channelConfiguration[0].numOuts);
            }
            if (auto* bus = processor.getBus (true, 0))
                inputs = juce::jmax (0, bus->getDefaultLayout().size());
            if (auto* bus = processor.getBus (false, 0))
                outputs = juce::jmax (0, bus->getDefaultLayout().size());
            return std::make_unique<AudioMidiSettingsWindow> (*holder, inputs, outputs);
        }
    }

    // The window takes its tree from the component rather than from the argument, so both use the
    // same one even when the argument was null.
    PluginSettingsWindow::PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings,
                                                std::vector<PluginSettingsComponent::Setting> list, juce::AudioProcessor* p)
        : processor (p), settingsComponent (settings, std::move (list)), settingsTree (settingsComponent.settingsTree)
    {
        addAndMakeVisible (settingsComponent);
        if (isStandalone() && processor != nullptr)
            setAudioMidiPart (makeAudioMidiPart (*processor));
    }

    PluginSettingsWindow::~PluginSettingsWindow()
    {
        // The device part was registered as a listener by setAudioMidiPart and is removed while it
        // still exists.
        if (audioMidi != nullptr)
            settingsTree->removeListener (audioMidi.get());
        // The handler captures this window, so it must not stay behind on the selector.
        if (midiChannelSelector != nullptr)
            midiChannelSelector->onChange = nullptr;
    }

    bool PluginSettingsWindow::isStandalone (const juce::AudioProcessor* p)
    {
        return p != nullptr && p->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    }

    // Swaps the device part. The old one is taken off the tree and out of the window before the
    // assignment lets go of it; null leaves the window with the rows alone.
    void PluginSettingsWindow::setAudioMidiPart (std::unique_ptr<AudioMidiSettingsWindow> part)
    {
        if (audioMidi != nullptr)
        {
            settingsTree->removeListener (audioMidi.get());
            removeChildComponent (audioMidi.get());
        }
        midiChannelSelector.reset();
        audioMidi = std::move (part);
        if (audioMidi == nullptr)
            return;

        settingsTree->addListener (audioMidi.get());
        auto& selector = audioMidi->getSelector();
        // The channel selector is offered only if the settings tree already has the property;
        // otherwise it is removed from the device part.
        if (settingsTree->hasProperty (activeMidiChannelKey))
        {
            midiChannelSelector = selector.getMidiChannelSelector();
            midiChannelSelector->setSelectedItemIndex ((int) settingsTree->getProperty (activeMidiChannelKey),
                                                      juce::dontSendNotification);
            midiChannelSelector->onChange = [this]
            {
                const int index = midiChannelSelector->getSelectedItemIndex();
                // The device part also listens to this tree, so it is left out of the notice for a
                // change made in its own selector. Other listeners still hear it. An index of -1,
                // meaning no selection, is not stored.
                if (index >= 0)
                    settingsTree->setPropertyExcludingListener (audioMidi.get(), activeMidiChannelKey, index, nullptr);
            };
        }
        else
        {
            selector.removeMidiChannelSelector();
        }

        addAndMakeVisible (*audioMidi);
        resized();
    }

    // Each row counts as two children, its dropdown and its label, hence the division. Three rows
    // at a rowHeight of 40 need 3 times 60, or 180, plus the device part. That part's current
    // height is used, so the window must have been laid out at its final width first.
    int PluginSettingsWindow::getRequiredHeight() const
    {
        const int rh = settingsComponent.rowHeight;
        return (rh + rh / 2) * (settingsComponent.getNumChildComponents() / 2)
               + (audioMidi != nullptr ? audioMidi->getHeight() : 0);
    }

    void PluginSettingsWindow::resized()
    {
        if (audioMidi == nullptr)
        {
            settingsComponent.setBounds (getLocalBounds());
            return;
        }

        {
            // Setting the device part's bounds calls childBoundsChanged at once. Without the guard
            // that would ask the dialogue to lay out again in the middle of this layout.
            const juce::ScopedValueSetter<bool> guard (layingOut, true);
            // The width is applied with a provisional height of 50 before the part is asked how
            // much height it needs.
            audioMidi->setBounds (0, 0, getWidth(), 50);
            audioMidi->setSize (getWidth(), audioMidi->getRequiredHeight());
        }
        settingsComponent.setBounds (0, audioMidi->getBottom() + 24, getWidth(), getHeight());
    }

    // Handles a device part that changed its own size. The rows move below it and the dialogue is
    // told, so that it can adjust the scrolled height.
    void PluginSettingsWindow::childBoundsChanged (juce::Component* child)
    {
        if (layingOut || child == nullptr || child != audioMidi.get())
            return;
        settingsComponent.setBounds (0, audioMidi->getBottom() + 24, getWidth(), getHeight());
        if (onRequiredHeightChanged != nullptr)
            onRequiredHeightChanged();
    }

    //==============================================================================
    juce::Font PluginSettingsDialogue::DialogLF::getTextButtonFont (juce::TextButton&, int) { return juce::Font ("Oswald", 24.0f, juce::Font::plain); }
    juce::Font PluginSettingsDialogue::DialogLF::getLabelFont (juce::Label&) { return juce::Font ("Oswald", 24.0f, juce::Font::plain); }
    // The text is as tall as the box, so the height of a settings row also sets the size of its
    // dropdown's text.
    juce::Font PluginSettingsDialogue::DialogLF::getComboBoxFont (juce::ComboBox& box) { return juce::Font ("Oswald", (float) box.getHeight(), juce::Font::plain); }
    juce::Font PluginSettingsDialogue::DialogLF::getPopupMenuFont() { return juce::Font ("Sintony", 14.0f, juce::Font::plain); }

    // An unlisted type gives an empty string, which leaves empty brackets in the title.
    juce::String PluginSettingsDialogue::getWrapperName (int wrapperType)
    {
        switch (wrapperType)
        {
            case juce::AudioProcessor::wrapperType_Undefined:  return "Undefined";
            case juce::AudioProcessor::wrapperType_VST:        return "VST";
            case juce::AudioProcessor::wrapperType_VST3:       return "VST3";
            case juce::AudioProcessor::wrapperType_AudioUnit:  return "AU";
            case juce::AudioProcessor::wrapperType_AudioUnitv3: return "AUv3";
            case juce::AudioProcessor::wrapperType_AAX:        return "AAX";
            case juce::AudioProcessor::wrapperType_Standalone: return "Standalone";
            case juce::AudioProcessor::wrapperType_Unity:      return "Unity";
            case juce::AudioProcessor::wrapperType_LV2:        return "LV2";
            default:                                           return {};
        }
    }

    juce::String PluginSettingsDialogue::makeTitle (int wrapperType)
    {
        return juce::String (pluginName) + " (" + getWrapperName (wrapperType) + ") - v" + versionString;
    }

    PluginSettingsDialogue::PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings,
                                                    std::vector<PluginSettingsComponent::Setting> list, juce::AudioProcessor* processor)
        : settingsWindow (std::move (settings), std::move (list), processor)
    {
        // Children without a look-and-feel of their own inherit this one, which is how the fonts
        // above reach the rows and their labels.
        setLookAndFeel (&lookAndFeel);
        const auto logoImage = lookAndFeel.getLogoImage();
        if (logoImage.isValid())
        {
            auto image = std::make_unique<juce::DrawableImage>();
            image->setImage (logoImage);
            logo = std::move (image);
        }
        lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xfffe5000));

        title.setJustificationType (juce::Justification::topRight);
        // Without a processor the format comes from how JUCE reports the plugin was loaded.
        title.setText (makeTitle ((int) (processor != nullptr ? processor->wrapperType : juce::PluginHostType::getPluginLoadedAs())),
                       juce::dontSendNotification);
        addAndMakeVisible (title);

        manualButton.setButtonText ("Manual");
        manualButton.setName ("Manual");
        manualButton.onClick = []
        {
            openInBrowser (manualAddress);
        };
        addAndMakeVisible (manualButton);

        if (settingsWindow.isStandalone())
        {
            // The device part can be taller than the screen: the settings scroll.
            viewport.setScrollBarsShown (true, false);
            // The false leaves ownership here: settingsWindow is a member and the viewport must
            // not delete it.
            viewport.setViewedComponent (&settingsWindow, false);
            addAndMakeVisible (viewport);
            settingsWindow.onRequiredHeightChanged = [this] { resized(); };
        }
        else
        {
            addAndMakeVisible (settingsWindow);
        }
    }

    PluginSettingsDialogue::~PluginSettingsDialogue()
    {
        // The callback, the viewport's hold on the window and the look-and-feel all point at
        // members, so they are undone before the members are destroyed.
        settingsWindow.onRequiredHeightChanged = nullptr;
        viewport.setViewedComponent (nullptr, false);
        setLookAndFeel (nullptr);
    }

    void PluginSettingsDialogue::paint (juce::Graphics& g)
    {
        // Two filled shapes make the border: the dark one lies 0.005 of the width inside the
        // orange one, so a dialogue 800 wide gets an edge of 4 pixels.
        const float w = (float) getWidth(), h = (float) getHeight();
        g.setColour (juce::Colour (0xfffe5000));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.005f * w);
        g.setColour (juce::Colour (0xff1f201f));
        g.fillRoundedRectangle (0.005f * w, 0.005f * w, w - 0.01f * w, h - 0.01f * w, 0.01f * w);

        if (logo != nullptr)
        {
            const float W = juce::jmax (0.0f, w - 48.0f), H = juce::jmax (0.0f, h - 48.0f);
            logo->drawWithin (g, { 24.0f, 24.0f, 0.25f * W, juce::jmin (H, 100.0f) },
                              juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop, 1.0f);
        }
    }

    void PluginSettingsDialogue::resized()
    {
        // Keeps a margin of 24 and puts the title and the Manual button at the right of a head at
        // most 100 high. At 800 by 600 the title is 488 by 30 at x 288, the button 122 by 28 at
        // 654, 54, and the settings get 752 by 442 from y 134, ending 24 above the bottom.
        const int w = getWidth(), h = getHeight();
        const int W = juce::jmax (0, w - 48), H = juce::jmax (0, h - 48);
        const int hh = juce::jmin (H, 100);
        const int tw = juce::jmin (W, (int) std::floor (0.65 * W)), th = juce::jmin (hh, (int) std::floor (0.3 * hh));
        title.setBounds (24 + W - tw, 24, tw, th);
        const int r = hh - th;
        const int bh = juce::jmin (r, (int) std::floor (0.4 * r)), bw = juce::jmin (tw, (int) std::floor (0.25 * tw));
        manualButton.setBounds (24 + W - bw, 24 + th, bw, bh);
        const int t = juce::jmin (h, 110) + 24;
        const juce::Rectangle<int> area (24, t, juce::jmax (0, w - 48), juce::jmax (0, h - juce::jmin (h, 110) - 48));
        if (settingsWindow.isStandalone())
        {
            viewportArea = area;
            viewport.setBounds (area);
            // The rows' width leaves room for the scroll bar when one shows.
            settingsWindow.setBounds (0, 0, area.getWidth(), 50);
            // The first pass at full width gives the height needed. If that plus 12 exceeds the
            // area, the window is narrowed by the scroll bar's thickness, which lays it out again.
            // For an area of 442, a need of 500 makes it narrower.
            if (settingsWindow.getRequiredHeight() + 12 > area.getHeight())
                settingsWindow.setSize (juce::jmax (0, area.getWidth() - viewport.getScrollBarThickness()), 50);
            // Asks for the height again, because the narrower width may have changed what the
            // device part needs.
            settingsWindow.setSize (settingsWindow.getWidth(), juce::jmax (0, settingsWindow.getRequiredHeight() + 12));
        }
        else
        {
            settingsWindow.setBounds (area);
        }
    }
}
