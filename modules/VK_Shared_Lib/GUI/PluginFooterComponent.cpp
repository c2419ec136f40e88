/*
 * Builds the bar with the tuning and tempo fields, undo and redo, and the MIDI learn buttons.
 * NumericField replaces the slider's own mouse handling with whole steps, wrapped in drag
 * notifications so that listeners can treat a drag or a step as one gesture. The learn and clear
 * buttons appear only after setMidiCCManager is given a manager. Learn mode lives in the MIDI
 * tree: the button writes it there, and the tree listener then updates both buttons, whoever made
 * the change.
 */
#include "PluginFooterComponent.h"

#include "AlertManager.h"
#include "KitIcons.h"

#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"

namespace varnek::gui
{
    namespace
    {
        constexpr juce::uint32 iconColour = 0xffe8e2d8;
    }

    NumericField::NumericField()
    {
        setSliderStyle (juce::Slider::RotaryVerticalDrag);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }

    double NumericField::wholeSteps (double value) const
    {
        // With a step of 1, 119.6 becomes 120. The limit is applied last, so an end of the range
        // that is not a multiple of the step can still be reached.
        return juce::jlimit (getMinimum(), getMaximum(), std::round (value / step) * step);
    }

    void NumericField::stepBy (int steps)
    {
        // Sends drag start now and drag end on return, so an attached parameter gets one gesture.
        // With a step of 1, one step up from 119.6 goes to 120 and then 121.
        const ScopedDragNotification gesture (*this);
        setValue (wholeSteps (wholeSteps (getValue()) + steps * step), juce::sendNotificationSync);
    }

    void NumericField::mouseDown (const juce::MouseEvent& e)
    {
        if (! isEnabled())
            return;

        // A press on the arrows steps once, up in the upper half and down in the lower, and opens
        // no drag, so moving the mouse afterwards does nothing.
        if (const auto arrows = arrowStrip (getLocalBounds()); arrows.contains (e.getPosition()))
        {
            stepBy (e.position.y < (float) arrows.getCentreY() ? 1 : -1);
            return;
        }

        // Held until mouseUp, which keeps the gesture open for the whole drag.
        dragGesture = std::make_unique<ScopedDragNotification> (*this);
        dragStartValue = wholeSteps (getValue());
    }

    void NumericField::mouseDrag (const juce::MouseEvent& e)
    {
        if (dragGesture == nullptr)
            return;

        // Measured on screen, through whatever transforms the window applies.
        const auto here = e.getEventRelativeTo (this);
        // Screen y grows downwards, so a press at 300 moved to 288 gives 12 steps up. The distance
        // counts from the press, so after overshooting a limit the mouse must come back the same
        // way before the value moves.
        const float pixelsUp = localPointToGlobal (here.mouseDownPosition).y - localPointToGlobal (here.position).y;
        setValue (wholeSteps (dragStartValue + juce::roundToInt (pixelsUp) * step), juce::sendNotificationSync);
    }

    void NumericField::mouseUp (const juce::MouseEvent&)
    {
        dragGesture.reset();
    }

    void NumericField::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        // The axis that moved more wins, and only the sign is used later: a deltaY of 0.2 with
        // isReversed set gives -0.2, one step down.
        const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                             * (wheel.isReversed ? -1.0f : 1.0f);
        if (! isEnabled() || amount == 0.0f || e.mods.isAnyMouseButtonDown())
        {
            // Calls the component's version, not the slider's, so the event is passed on to the
            // parent and the value stays put.
            juce::Component::mouseWheelMove (e, wheel);
            return;
        }

        // The window system may deliver one notch twice.
        if (e.eventTime.toMilliseconds() == lastWheelTime)
            return;
        lastWheelTime = e.eventTime.toMilliseconds();

        stepBy (amount > 0.0f ? 1 : -1);
    }

    PluginFooterComponent::PluginFooterComponent (juce::AudioProcessorValueTreeState& p)
        : parameters (&p),
          tuningButton (KitIcons::forkVibratingIcon, juce::Colour (iconColour), KitIcons::forkIcon, juce::Colour (iconColour)),
          undoButton (KitIcons::arrowLeftIcon, juce::Colour (0xffffffff), juce::Colour (iconColour), juce::Colour (iconColour)),
          redoButton (KitIcons::arrowRightIcon, juce::Colour (0xffffffff), juce::Colour (iconColour), juce::Colour (iconColour))
    {
        setLookAndFeel (&lookAndFeel);
        // Its paint fills the bar: nothing behind it needs painting.
        setOpaque (true);

        tuningSlider.setTooltip ("Tuning");
        addAndMakeVisible (tuningSlider);

        tempoSlider.setTooltip ("Tempo");
        if (p.processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        {
            // In a plug-in the host owns the tempo; the field only shows it.
            tempoSlider.setEnabled (false);
            tempoSlider.setInterceptsMouseClicks (false, false);
        }
        addAndMakeVisible (tempoSlider);

        // If the image cannot be parsed, the icon keeps an empty path and the footer works without
        // it.
        if (auto svg = juce::Drawable::createFromImageData (KitIcons::metronomeIcon, std::strlen (KitIcons::metronomeIcon)))
        {
            tempoIcon.setPath (svg->getOutlineAsPath());
            tempoIcon.setFill (juce::Colour (iconColour));
        }

        addAndMakeVisible (tuningButton);
        tuningButton.setInterceptsMouseClicks (true, false);
        tuningButton.setClickingTogglesState (true);
        tuningButton.updateImages();
        tuningButton.onClick = [this] { tuningButtonChanged (tuningButton.getToggleState()); };

        // Without an undo manager the two buttons are never added. The lambdas keep the raw
        // pointer, so the undo manager must outlive the footer.
        if (auto* undoManager = parameters->undoManager)
        {
            undoButton.setTooltip ("Undo");
            undoButton.onClick = [undoManager] { undoManager->undo(); };
            addAndMakeVisible (undoButton);
            redoButton.setTooltip ("Redo");
            redoButton.onClick = [undoManager] { undoManager->redo(); };
            addAndMakeVisible (redoButton);
        }
    }

    PluginFooterComponent::~PluginFooterComponent()
    {
        // The look-and-feel is a member and must not be in use when it is destroyed.
        setLookAndFeel (nullptr);
        midiCCTree.removeListener (this);
    }

    void PluginFooterComponent::tuningButtonChanged (bool) {}

    void PluginFooterComponent::setMidiCCManager (MidiCCManager* manager, AlertManager* alerts)
    {
        midiCCManager = manager;
        alertManager = alerts;
        // With null the buttons stay as they are; their callbacks test the stored pointer on each
        // click.
        if (manager == nullptr)
            return;

        learnButton.onClick = [this]
        {
            // Goes through the undo manager, unlike the choice of the learn target in
            // MidiMappable_GUI_Base.
            if (midiCCManager != nullptr)
                midiCCManager->getMidiCCTree().setProperty ("learn", learnButton.getToggleState(), parameters->undoManager);
        };

        clearButton.onClick = [this]
        {
            if (midiCCManager == nullptr)
                return;
            // With no way to ask, the mappings are cleared at once.
            if (alertManager == nullptr)
            {
                midiCCManager->clearAllMappings();
                return;
            }
            // The answer may come after the footer has gone, hence the safe pointer. A null button
            // counts as a no.
            alertManager->showAlertWithButtons (clearAlertTitle, clearAlertMessage,
                [safe = juce::Component::SafePointer<PluginFooterComponent> (this)] (AlertWithButtons*, juce::TextButton* button)
                {
                    if (safe != nullptr && safe->midiCCManager != nullptr && button != nullptr && button->getName() == "Yes")
                        safe->midiCCManager->clearAllMappings();
                },
                { "Yes", "No" });
        };

        midiCCTree.removeListener (this);
        // JUCE listeners belong to the ValueTree object they were added to, so the footer keeps
        // its own handle. The old registration is dropped first, which allows a second call with
        // another manager.
        midiCCTree = manager->getMidiCCTree();
        midiCCTree.addListener (this);

        learnButton.setButtonText ("CC");
        learnButton.setClickingTogglesState (true);
        learnButton.setToggleState ((bool) midiCCTree.getProperty ("learn", false), juce::dontSendNotification);
        addAndMakeVisible (learnButton);

        clearButton.setButtonText ("Clear");
        addChildComponent (clearButton);
        clearButton.setVisible (learnButton.getToggleState());
        resized();
    }

    void PluginFooterComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (property != juce::Identifier ("learn"))
            return;

        const bool learning = (bool) tree.getProperty (property);
        // Silent, so the button does not write the property back to the tree.
        learnButton.setToggleState (learning, juce::dontSendNotification);
        clearButton.setVisible (learning);
        if (auto* parent = getParentComponent())
            parent->repaint();
    }

    void PluginFooterComponent::resized()
    {
        const int w = getWidth(), h = getHeight();
        const int pad = (int) (0.5 * h);
        auto area = getLocalBounds();
        auto take = [] (juce::Rectangle<int>& r, int amount, bool fromLeft)
        {
            // The limit lets a narrow bar run out of room gracefully: pieces taken later shrink,
            // down to zero width.
            amount = juce::jlimit (0, r.getWidth(), amount);
            return fromLeft ? r.removeFromLeft (amount) : r.removeFromRight (amount);
        };

        // For a bar of 1000 by 40 the pad is 20, the tuning button starts at 20, its field at 60,
        // the tempo icon at 160 and the tempo field runs from 200 to 280.
        take (area, pad, true);
        tuningButton.setBounds (take (area, h, true).reduced (0, 5));
        tuningSlider.setBounds (take (area, 2 * h, true).reduced (0, 2));
        take (area, pad, true);
        tempoIconArea = take (area, h, true).toFloat().reduced (0.0f, 8.0f);
        tempoSlider.setBounds (take (area, 2 * h, true).reduced (0, 2));

        // Filled from the right. At 1000 by 40 the group is 300 wide and starts at 700: a gap of
        // 40, redo at 920, undo at 880, learn at 800, clear at 720. The pieces need seven times
        // the height, so in a narrower group the clear button shrinks first.
        auto group = take (area, juce::roundToInt (0.3 * w), false);
        take (group, h, false);
        const auto redo = take (group, h, false);
        redoButton.setBounds (redo.getX(), 9, redo.getWidth(), juce::jmax (0, h - 12));
        const auto undo = take (group, h, false);
        undoButton.setBounds (undo.getX(), 6, undo.getWidth(), juce::jmax (0, h - 12));
        learnButton.setBounds (take (group, 2 * h, false));
        clearButton.setBounds (take (group, 2 * h, false));
    }

    void PluginFooterComponent::paint (juce::Graphics& g)
    {
        const int w = getWidth(), h = getHeight();
        // Covers the whole area, as setOpaque in the constructor promises.
        g.fillAll (juce::Colour (0xff333335));

        juce::ColourGradient gradient (juce::Colour (0xff454546), 2.0f, 5.0f,
                                       juce::Colour (0xff333334), 2.0f, (float) (juce::jmax (0, h - 10) + 5), false);
        // The end colour is already reached at 80 %: with a height of 40 the gradient runs from y
        // 5 to 35 and is flat from 29 down.
        gradient.addColour (0.8, juce::Colour (0xff333334));
        g.setGradientFill (gradient);
        g.fillRect (1, 4, juce::jmax (0, w - 4) + 2, juce::jmax (0, h - 10) + 2);

        // The icon is painted, not a child, so it has to follow the tempo field when that is
        // hidden or moved to another parent.
        if (tempoSlider.getParentComponent() == this && tempoSlider.isVisible())
            drawTempoIcon (g);
    }

    void PluginFooterComponent::drawTempoIcon (juce::Graphics& g)
    {
        tempoIcon.drawWithin (g, tempoIconArea, juce::RectanglePlacement::centred, 1.0f);
    }
}
