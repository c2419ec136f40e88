/*
 * Ties one control to the shared MIDI tree, so that it can be picked for learning and can show its
 * controller number. A press on the overlay only writes the owner's name into the tree; the change
 * comes back through the tree listener, where this object compares names and updates its
 * selection. Mappings arrive the same way, as child nodes, and are cached in mappedCC for
 * painting. The owner's name is the key throughout, so it must be set before setMidiCCManager
 * runs.
 */
#include "MidiMappable.h"

#include <cmath>

namespace varnek::gui
{
    namespace
    {
        // "learn" and "param" are read from the tree's root, "id" and "cc" from its mapping
        // children.
        const juce::Identifier learnId ("learn"), paramId ("param"), ccId ("cc"), idId ("id");
    }

    //==============================================================================
    MidiMappable_GUI_Base::Overlay::Overlay (MidiMappable_GUI_Base& m) : mappable (&m) {}

    void MidiMappable_GUI_Base::Overlay::setSelected (bool shouldBeSelected)
    {
        // The label is painted by the owner, not by the overlay, so a new selection has to repaint
        // the owner.
        isSelected = shouldBeSelected;
        mappable->repaintOwner();
    }

    void MidiMappable_GUI_Base::Overlay::mouseDoubleClick (const juce::MouseEvent&)
    {
        // mappedCC is left alone here; it returns to -1 when the tree reports that the child has
        // gone.
        if (mappable->midiCCManager != nullptr && mappable->midiCCManager->isLearning() && mappable->mappedCC != -1)
            mappable->clearMidiMapping();
    }

    void MidiMappable_GUI_Base::Overlay::mouseDown (const juce::MouseEvent&)
    {
        // Only a click picks the target: tabbing through the controls must not. The
        // press itself picks it, not the focus it brings: a window that regains the
        // focus hands it to its first overlay before the press that brought it
        // arrives, and that overlay would then never hear of the click.
        mappable->selectForLearning (mappable->owner->getName());
    }

    void MidiMappable_GUI_Base::Overlay::focusLost (FocusChangeType cause)
    {
        // The selection itself stays: it follows the tree's "param", not the keyboard focus.
        if (cause == focusChangedByMouseClick)
            mappable->repaintOwner();
    }

    //==============================================================================
    MidiMappable_GUI_Base::MidiMappable_GUI_Base (juce::Component* ownerComponent) : owner (ownerComponent)
    {
        overlay.setWantsKeyboardFocus (true);
        // Added without being shown; learn mode decides its visibility.
        owner->addChildComponent (overlay);
        owner->addComponentListener (this);
    }

    MidiMappable_GUI_Base::~MidiMappable_GUI_Base()
    {
        // The owner is used here, so it must still exist. A class that inherits from both must
        // list its component base first, because bases are destroyed in reverse order.
        owner->removeComponentListener (this);
        owner->removeChildComponent (&overlay);
    }

    void MidiMappable_GUI_Base::componentMovedOrResized (juce::Component& component, bool, bool)
    {
        // The overlay is a child of the owner, so its origin is 0, 0 wherever the owner moves.
        overlay.setBounds (0, 0, component.getWidth(), component.getHeight());
    }

    void MidiMappable_GUI_Base::setMidiCCManager (varnek::MidiCCManager& manager)
    {
        midiCCManager = &manager;
        treeListener.attachTo (manager.getMidiCCTree());
        // Picks up a mapping made before this control was attached; later ones come through the
        // callbacks below.
        mappedCC = manager.getMappedController (owner->getName());
        repaintOwner();

        treeListener.onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property)
        { treePropertyChanged (tree, property); };

        treeListener.onChildAdded = [this] (juce::ValueTree&, juce::ValueTree& child)
        {
            if (ownerIs (child[idId]))
            {
                mappedCC = (int) child[ccId];
                repaintOwner();
            }
        };

        treeListener.onChildRemoved = [this] (juce::ValueTree&, juce::ValueTree& child, int)
        {
            if (ownerIs (child[idId]))
            {
                mappedCC = -1;
                repaintOwner();
            }
        };

        // A control built while learning already runs shows its overlay at once.
        const auto& tree = manager.getMidiCCTree();
        overlay.setVisible ((bool) tree[learnId]);
        if ((bool) tree[learnId] && ownerIs (tree[paramId]))
            overlay.isSelected = true;
    }

    void MidiMappable_GUI_Base::treePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        // Leaving learn mode keeps isSelected as it is. The field is set directly because the
        // repaint below covers both changes.
        if (property == learnId)
        {
            const bool learning = (bool) tree[learnId];
            overlay.setVisible (learning);
            if (learning && ownerIs (tree[paramId]))
                overlay.isSelected = true;
            repaintOwner();
        }
        else if (property == paramId)
        {
            // When "param" goes from A to B, A sees false against its true and deselects, B
            // selects, and a control that is neither finds no difference and skips the repaint.
            const bool named = ownerIs (tree[paramId]);
            if (named != overlay.isSelected)
                overlay.setSelected (named);
        }
        else if (property == ccId)
        {
            // Here the tree is a mapping child whose controller number changed in place, so no add
            // or remove callback would report it.
            if (ownerIs (tree[idId]))
                setMidiCC ((int) tree[ccId]);
        }
    }

    bool MidiMappable_GUI_Base::ownerIs (const juce::var& name) const
    {
        // A missing property reads as empty text, which would match an owner without a name.
        return name.toString() == owner->getName();
    }

    void MidiMappable_GUI_Base::repaintOwner()
    {
        owner->repaint();
    }

    void MidiMappable_GUI_Base::clearMidiMapping()
    {
        if (midiCCManager != nullptr)
            midiCCManager->removeMapping (owner->getName());
    }

    void MidiMappable_GUI_Base::selectForLearning (const juce::String& name)
    {
        // Writing the name that is already there notifies nobody, so pressing the selected control
        // again changes nothing.
        if (midiCCManager != nullptr)
            midiCCManager->getMidiCCTree().setProperty (paramId, name, nullptr);
    }

    void MidiMappable_GUI_Base::setMidiCC (int cc)
    {
        mappedCC = cc;
        repaintOwner();
    }

    juce::String MidiMappable_GUI_Base::getMappingText() const
    {
        // Controller 0 is a real mapping and prints as 0; only -1 means none.
        return mappedCC == -1 ? juce::String ("--") : juce::String (mappedCC);
    }

    float MidiMappable_GUI_Base::fitFontHeight (const juce::String& text, float areaWidth, float fontHeight)
    {
        // Text width grows in proportion to the font height, so one measurement gives
        // the height that fits; it is taken down to a tenth of a pixel and kept above
        // a floor so the label stays a label. Whatever still overflows is ellipsed.
        const float height = fontHeight;
        const float width = std::ceil (juce::Font (height).getStringWidthFloat (text));
        // The zero-width test also protects the division below. A requested height already under
        // the floor is returned unchanged, so 3 stays 3.
        if (width <= areaWidth || width <= 0.0f || height <= minimumFontHeight)
            return height;

        // A height of 12 with text 31 wide in an area of 20 gives 7.74, cut to 7.7. In an area of
        // 5 it gives 1.9, which the floor raises to 4.
        const float fitted = std::floor (height * areaWidth / width * 10.0f) / 10.0f;
        return juce::jmax (minimumFontHeight, fitted);
    }

    void MidiMappable_GUI_Base::drawMidiMapping (juce::Graphics& g, juce::Rectangle<float> area, float fontHeight)
    {
        if (area.getWidth() < 1.0f || area.getHeight() <= 0.0f)
            return;

        const auto text = getMappingText();
        const float height = fitFontHeight (text, area.getWidth(), fontHeight);

        // Limited before the cast: 0.5 becomes 128, while 1.5 would give 382 and wrap to 126 in
        // eight bits.
        const auto alpha = overlay.opacity <= 0.0f ? (juce::uint8) 0
                         : overlay.opacity >= 1.0f ? (juce::uint8) 255
                                                   : (juce::uint8) juce::roundToInt (overlay.opacity * 255.0f);
        g.setColour (juce::Colour (0xff808080).withAlpha (alpha));
        g.fillRect (area);

        g.setColour (juce::Colour (overlay.isSelected ? 0xff0000ffu : 0xffffffffu));
        g.setFont (juce::Font (height));
        g.drawText (text, area, juce::Justification::centred, true);
    }
}
