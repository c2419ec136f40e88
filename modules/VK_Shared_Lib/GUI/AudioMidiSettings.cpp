/*
 * Adapts the framework's audio device selector to the settings dialogue and wraps it in a window
 * with an optional mute row. The framework lays out first, then the column keeper shifts its
 * controls, then the MIDI channel selector is placed below and the height is set to fit. Height
 * travels upwards: a panel that changes size makes the selector lay out again, and the selector's
 * new height resizes the window. Each of these steps sets bounds that would call back into itself,
 * so the flags moving, layingOut and resizing stop the recursion.
 */
#include "AudioMidiSettings.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace varnek::gui
{
    // The framework lays its selector and device panel out in a column from 35 % of
    // the width, 60 % wide. This moves every control of that column to the settings
    // dialogue's column (from 50 %, 45 % wide) each time the framework places it, so
    // the device part and the settings rows line up. Right-aligned controls (the test
    // button, the level meter) keep their size; a control that stretched across the
    // row keeps stretching; narrow left-aligned buttons keep their width.
    class AudioDeviceSelectorComponent::ColumnKeeper : private juce::ComponentListener
    {
    public:
        ~ColumnKeeper() override
        {
            // The safe pointers of controls the framework has deleted are null by now and are
            // skipped. The others must drop this listener before it goes.
            for (auto* list : { &panels, &children })
                for (auto& watched : *list)
                    if (auto* c = watched.getComponent())
                        c->removeComponentListener (this);
        }

        // Follows a panel of the framework: its children now and those it adds later.
        void watchPanel (juce::Component& panel)
        {
            // The children are registered only the first time a panel is seen; later ones arrive
            // through componentChildrenChanged. The move runs on every call, so calling this again
            // for the same panel does no harm.
            if (watch (panels, panel))
                componentChildrenChanged (panel);
            moveToColumn (panel);
        }

        // Moves the direct children of `parent` that sit in the framework's column.
        void moveToColumn (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
                moveChild (*child);
        }

    private:
        using Watched = juce::Array<juce::Component::SafePointer<juce::Component>>;

        // A deleted control leaves a null entry that matches nothing, so a new control at the same
        // address isn't mistaken for the old one.
        static bool contains (const Watched& list, const juce::Component& c)
        {
            for (auto& watched : list)
                if (watched.getComponent() == &c)
                    return true;
            return false;
        }

        // Returns true only when the control is new to the list, which keeps each one registered
        // once.
        bool watch (Watched& list, juce::Component& c)
        {
            if (contains (list, c))
                return false;
            c.addComponentListener (this);
            list.add (&c);
            return true;
        }

        void componentChildrenChanged (juce::Component& panel) override
        {
            for (auto* child : panel.getChildren())
                watch (children, *child);
        }

        void componentMovedOrResized (juce::Component& c, bool, bool) override
        {
            if (contains (panels, c))
                moveToColumn (c);   // a new width moves the column
            else
                moveChild (c);
        }

        void moveChild (juce::Component& child)
        {
            // The setBounds at the end reports back through componentMovedOrResized, and this
            // stops that second pass.
            if (moving)
                return;
            if (auto* label = dynamic_cast<juce::Label*> (&child); label != nullptr && label->getAttachedComponent() != nullptr)
                return;   // attached labels follow their control
            auto* parent = child.getParentComponent();
            // A parent this narrow hasn't got a useful width yet; its controls are moved when it
            // gets one.
            if (parent == nullptr || parent->getWidth() < 20)
                return;

            const int width = parent->getWidth();
            // With a parent 600 wide the framework's column runs from 210 to 570 and the
            // dialogue's from 300 to 570. These values must match the framework's own rounding,
            // because the cases below compare edges for equality.
            const int x0 = parent->proportionOfWidth (0.35f), right0 = x0 + parent->proportionOfWidth (0.6f);
            const int x1 = juce::roundToInt (0.5 * width), right1 = x1 + juce::roundToInt (0.45 * width);
            auto b = child.getBounds();

            // At a width of 600, a control from 210 to 570 becomes 300 to 570. One from 210 to 480
            // is wider than half the column, so it keeps its right edge and becomes 300 to 480.
            // One from 210 to 310 keeps its width and becomes 300 to 400. A caption from 0 to 210
            // is widened to 300. A left-aligned control already moved starts at 300, no longer at
            // 210, and isn't shifted again.
            if (b.getX() == x0 && b.getRight() == right0)
                b = b.withX (x1).withWidth (right1 - x1);
            else if (b.getX() == x0 && b.getWidth() > (right0 - x0) / 2)
                b = b.withLeft (x1).withRight (b.getRight() + right1 - right0);
            else if (b.getX() == x0)
                b = b.withX (x1);
            else if (b.getRight() == right0)
                b = b.withX (b.getX() + right1 - right0);
            else if (b.getX() == 0 && b.getRight() == x0)
                b = b.withWidth (x1);
            else
                return;

            const juce::ScopedValueSetter<bool> guard (moving, true);
            child.setBounds (b);
        }

        Watched panels, children;
        bool moving = false;
    };

    namespace
    {
        // Recognises a panel by elimination: whatever isn't a combo box, label, list box or button
        // counts as one. A new kind of plain control added to the selector would count as a panel
        // too.
        bool isFrameworkPanel (juce::Component* c)
        {
            return c != nullptr && dynamic_cast<juce::ComboBox*> (c) == nullptr && dynamic_cast<juce::Label*> (c) == nullptr
                   && dynamic_cast<juce::ListBox*> (c) == nullptr && dynamic_cast<juce::Button*> (c) == nullptr;
        }
    }

    // The four flags show the MIDI inputs, leave out the MIDI output selector, list channels as
    // stereo pairs and show the advanced options without a button.
    AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, int minInputs, int maxInputs,
                                                                int minOutputs, int maxOutputs)
        : juce::AudioDeviceSelectorComponent (manager, minInputs, maxInputs, minOutputs, maxOutputs,
                                              true, false, true, false),
          midiChannelSelector (std::make_shared<juce::ComboBox> ("Active MIDI channel")),
          columnKeeper (std::make_unique<ColumnKeeper>())
    {
        setItemHeight (itemHeight);
        listDevices = [this] { return listCurrentDevices(); };

        // An id of 0 means no selection in a combo box, so ids start at 1 and channel 10 has id
        // 11. Its item index is 10, the channel number itself, with 0 for ALL;
        // valueTreePropertyChanged relies on this.
        midiChannelSelector->addItem ("ALL", 1);
        for (int channel = 1; channel <= 16; ++channel)
            midiChannelSelector->addItem (juce::String (channel), channel + 1);
        midiChannelSelector->setSelectedId (1, juce::dontSendNotification);
        addAndMakeVisible (*midiChannelSelector);

        midiChannelLabel.setText ("Active MIDI channel", juce::dontSendNotification);
        midiChannelLabel.setJustificationType (juce::Justification::centredRight);
        midiChannelLabel.attachToComponent (midiChannelSelector.get(), true);

        for (auto* child : getChildren())
            if (child != midiChannelSelector.get() && isFrameworkPanel (child))
                columnKeeper->watchPanel (*child);

        // The starting list for refreshDevices(), so that its first call reports only a real
        // difference.
        lastDevices = listDevices();
        resized();
        startTimer (refreshIntervalMs);
    }

    AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
    {
        stopTimer();
        // Takes the listeners off while the controls still exist. It also leaves the pointer null,
        // so the childrenChanged set off by the removal below returns early.
        columnKeeper.reset();
        if (midiChannelSelector != nullptr)
            removeChildComponent (midiChannelSelector.get());
    }

    void AudioDeviceSelectorComponent::removeMidiChannelSelector()
    {
        if (midiChannelSelector == nullptr)
            return;
        // The label is detached while the selector still exists. The final resized() then closes
        // the gap, and a second call finds no selector and does nothing.
        midiChannelLabel.attachToComponent (nullptr, false);
        removeChildComponent (&midiChannelLabel);
        removeChildComponent (midiChannelSelector.get());
        midiChannelSelector.reset();
        resized();
    }

    juce::StringArray AudioDeviceSelectorComponent::listCurrentDevices() const
    {
        juce::StringArray devices;
        if (auto* type = deviceManager.getCurrentDeviceTypeObject())
        {
            // A device type has to scan before its names can be read. The prefixes keep a device
            // that is both input and output apart, as "out: X" and "in: X".
            type->scanForDevices();
            for (const auto& name : type->getDeviceNames (false))
                devices.add ("out: " + name);
            for (const auto& name : type->getDeviceNames (true))
                devices.add ("in: " + name);
        }
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            devices.add ("midi: " + input.identifier);
        return devices;
    }

    void AudioDeviceSelectorComponent::refreshDevices()
    {
        auto devices = listDevices();
        if (devices == lastDevices)
            return;
        // Stored before the message goes out, so one change is announced once and the next call
        // compares with the new list.
        lastDevices = std::move (devices);
        // The step the device manager's own change notice runs in every control.
        deviceManager.sendChangeMessage();
    }

    void AudioDeviceSelectorComponent::resized()
    {
        // Placing the children and the setSize at the end both lead back here or to
        // childBoundsChanged; the outer call finishes the layout alone.
        if (layingOut)
            return;
        const juce::ScopedValueSetter<bool> guard (layingOut, true);

        juce::AudioDeviceSelectorComponent::resized();
        // Must follow the framework's layout, which puts the controls back in its own column. The
        // selector's direct children aren't watched by the keeper, so they are moved here each
        // time.
        columnKeeper->moveToColumn (*this);

        // The framework ends its column with one item's height of space; the channel
        // selector goes below the MIDI input list, before that space.
        int bottom = getHeight() - itemHeight;
        if (midiChannelSelector != nullptr)
        {
            int top = bottom;
            if (auto* inputs = getMidiInputSelectorListBox())
                top = inputs->getBottom() + itemHeight / 4;
            // The same 50 % and 45 % as in moveChild, so the selector lines up with the moved
            // controls.
            const int x = juce::roundToInt (0.5 * getWidth());
            midiChannelSelector->setBounds (x, top, juce::roundToInt (0.45 * getWidth()), itemHeight);
            bottom = juce::jmax (bottom, midiChannelSelector->getBottom() + itemHeight / 4);
        }
        setSize (getWidth(), bottom + itemHeight);
    }

    void AudioDeviceSelectorComponent::childBoundsChanged (juce::Component* child)
    {
        // A panel that grew or shrank (advanced settings shown, another device) moves
        // what lies below it.
        if (! layingOut && child != nullptr && isFrameworkPanel (child) && child != midiChannelSelector.get())
            resized();
    }

    void AudioDeviceSelectorComponent::childrenChanged()
    {
        juce::AudioDeviceSelectorComponent::childrenChanged();
        if (columnKeeper == nullptr)
            return;
        // A panel the framework adds later, for instance on a change of device type, is picked up
        // here; those already followed are only moved again.
        for (auto* child : getChildren())
            if (child != midiChannelSelector.get() && isFrameworkPanel (child))
                columnKeeper->watchPanel (*child);
    }

    //==============================================================================
    AudioMidiSettingsWindow::AudioMidiSettingsWindow (juce::AudioDeviceManager& manager, juce::Value* muteInput,
                                                      int maxInputs, int maxOutputs)
        : selector (manager, 0, juce::jmax (0, maxInputs), 0, juce::jmax (0, maxOutputs))
    {
        setOpaque (true);
        addAndMakeVisible (selector);
        // Without a value to control, the mute row isn't added. With one, button and value share
        // their state, so a change on either side shows on the other.
        if (muteInput != nullptr)
        {
            muteButton.setClickingTogglesState (true);
            muteButton.getToggleStateValue().referTo (*muteInput);
            addAndMakeVisible (muteButton);
            addAndMakeVisible (feedbackLabel);
            feedbackLabel.attachToComponent (&muteButton, true);
        }
    }

    // The mute value is passed on only when the processor could feed its output back to its input;
    // otherwise null leaves the mute row out.
    AudioMidiSettingsWindow::AudioMidiSettingsWindow (juce::StandalonePluginHolder& holder, int maxInputs, int maxOutputs)
        : AudioMidiSettingsWindow (holder.deviceManager,
                                   holder.getProcessorHasPotentialFeedbackLoop() ? &holder.getMuteInputValue() : nullptr,
                                   maxInputs, maxOutputs)
    {
    }

    int AudioMidiSettingsWindow::getRequiredHeight() const
    {
        const int ih = AudioDeviceSelectorComponent::itemHeight;
        // The mute row takes one and a half items: with items 24 high and a selector of 430 this
        // gives 466. It has to agree with top in resized().
        return selector.getHeight() + (hasFeedbackControls() ? ih + ih / 2 : 0);
    }

    void AudioMidiSettingsWindow::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (property != IDs::activeMidiChannel)
            return;
        // The property holds the item index, 0 for ALL and 1 to 16 for a channel. No notification
        // is sent, so a change coming from the tree isn't treated as a choice made in the box.
        if (auto channels = selector.getMidiChannelSelector())
            channels->setSelectedItemIndex ((int) tree.getProperty (property), juce::dontSendNotification);
    }

    void AudioMidiSettingsWindow::paint (juce::Graphics& g)
    {
        const juce::Colour fill (0xff1f201f);
        // The window is set opaque, so it has to fill its whole area itself.
        g.fillAll (fill);
        g.setColour (fill.brighter (0.8f));
        const auto line = selector.getBounds().toFloat();
        g.drawLine (line.getX(), line.getBottom(), line.getRight(), line.getBottom(), 2.0f);
    }

    void AudioMidiSettingsWindow::resized()
    {
        // Setting the selector's bounds makes it correct its own height, which calls
        // childBoundsChanged; the guard keeps that from resizing the window during its own layout.
        const juce::ScopedValueSetter<bool> guard (resizing, true);
        const int ih = AudioDeviceSelectorComponent::itemHeight;
        const int w = getWidth(), h = getHeight();
        int top = 0;
        if (hasFeedbackControls())
        {
            muteButton.setBounds ((int) std::floor (0.35 * w), ih / 2, (int) std::floor (0.6 * w), ih);
            // With items 24 high the selector starts at 36. In a window only 30 high, top stops at
            // 30 and the selector is given height 0.
            top = juce::jmin (h, ih) + juce::jmin (h - juce::jmin (h, ih), ih / 2);
        }
        selector.setBounds (0, top, w, juce::jmax (0, h - top));
    }

    void AudioMidiSettingsWindow::childBoundsChanged (juce::Component* child)
    {
        // Reacts to height changes the selector makes by itself, such as a panel growing, and fits
        // the window around it.
        if (! resizing && child == &selector)
            setSize (getWidth(), getRequiredHeight());
    }
}
