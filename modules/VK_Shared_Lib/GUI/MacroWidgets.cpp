/*
 * Connects a macro's mapping tree, whose children each pair a parameter "id" with an "amount", to
 * the widgets that show and edit it. MacroListener turns tree edits into a cached amount and
 * assigned flag, then hands both to its callback. MacroDraggable starts the drag that carries a
 * macro's id, and Macro_Display counts and lists the mapped parameters. The widgets do not call
 * each other: they meet in the mapping tree and in the shared GUI state's coronas property. The
 * trees and processor objects are held by raw pointer, so they must outlive the widgets or, for
 * MacroListener, be replaced first.
 */
#include "MacroWidgets.h"

#include "KitSlider.h"

#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier amountProperty ("amount");
}

namespace varnek
{
    // Dereferences mappingTree, so the tree object must still exist here unless setMappingTree
    // (nullptr) was called before it went away.
    MacroListener::~MacroListener()
    {
        cancelPendingUpdate();
        if (mappingTree != nullptr)
            mappingTree->removeListener (this);
    }

    // Moves the registration from the old tree object to the new one; nullptr detaches. lookUp
    // then runs in either case, so detaching reports amount 0 and not assigned.
    void MacroListener::setMappingTree (juce::ValueTree* tree)
    {
        if (mappingTree != nullptr)
            mappingTree->removeListener (this);

        mappingTree = tree;

        if (mappingTree != nullptr)
            mappingTree->addListener (this);

        lookUp();
    }

    // Reads the current mapping from scratch. The first child with a matching id wins, and a child
    // without an amount counts as assigned with amount 0. Both results are gathered in locals
    // first, so a missing tree or child resets whatever was cached before.
    void MacroListener::lookUp()
    {
        float found = 0.0f;
        bool isAssignedNow = false;

        if (mappingTree != nullptr)
        {
            const auto child = mappingTree->getChildWithProperty (idProperty, parameterId);
            if (child.isValid())
            {
                found = (float) child.getProperty (amountProperty);
                isAssignedNow = true;
            }
        }

        amount = found;
        assigned = isAssignedNow;
        triggerUpdate();
    }

    // Hides juce::AsyncUpdater::triggerUpdate, so the unqualified calls in this class go through
    // the shared helper.
    void MacroListener::triggerUpdate()
    {
        AsyncAudioParameterListener::triggerUpdate (*this);
    }

    // A ValueTree also passes on changes made in its children, which is how an edit of one
    // mapping's amount arrives here. Changes to other properties or other parameters' mappings are
    // dropped.
    void MacroListener::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (property != amountProperty || tree.getProperty (idProperty).toString() != parameterId)
            return;

        amount = (float) tree.getProperty (amountProperty);
        triggerUpdate();
    }

    void MacroListener::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
    {
        if (child.getProperty (idProperty).toString() != parameterId)
            return;

        amount = (float) child.getProperty (amountProperty);
        assigned = true;
        triggerUpdate();
    }

    // The removed child still carries its properties, so its id can be compared after it has left
    // the tree.
    void MacroListener::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
    {
        if (child.getProperty (idProperty).toString() != parameterId)
            return;

        amount = 0.0f;
        assigned = false;
        triggerUpdate();
    }

    // Called when the watched ValueTree object is made to refer to another tree. No child
    // callbacks come with that, so the mapping is looked up again.
    void MacroListener::valueTreeRedirected (juce::ValueTree&)
    {
        lookUp();
    }

    // Loads the values at delivery, so several changes merged into one update report just the
    // latest state.
    void MacroListener::handleAsyncUpdate()
    {
        if (callback)
            callback (amount.load(), assigned.load());
    }
}

namespace varnek::gui
{
    MacroDraggable::~MacroDraggable() = default;

    void MacroDraggable::mouseDown (const juce::MouseEvent&)
    {
        // No undo manager is passed, so showing coronas does not become an undo step.
        if (guiState != nullptr)
            guiState->setProperty (varnek::gui::Slider::coronasProperty, macroNumber, nullptr);
    }

    void MacroDraggable::mouseDrag (const juce::MouseEvent&)
    {
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
        // Drag events keep arriving while the mouse moves; the active check keeps one gesture from
        // starting a second drag. Without a container among the parents nothing happens.
        if (container == nullptr || container->isDragAndDropActive())
            return;

        container->startDragging (macroId, this);
    }

    void MacroDraggable::paint (juce::Graphics& g)
    {
        // A four-way arrow: the handle moves, and what it carries lands elsewhere.
        const auto area = getLocalBounds().toFloat().reduced (2.0f);
        const float size = juce::jmin (area.getWidth(), area.getHeight());
        const auto box = juce::Rectangle<float> (size, size).withCentre (area.getCentre());
        const auto c = box.getCentre();
        const float arm = size * 0.5f;
        const float line = juce::jmax (1.5f, size * 0.09f);
        // All parts scale with the shorter side. In a 24 x 24 component the box is 20, so arm is
        // 10, line is 1.8 and head is 3.2.
        const float head = size * 0.16f;

        g.setColour (colour);
        juce::Path p;
        // The shafts stop one head short of the tips, so their square ends stay hidden inside the
        // arrowheads. With size 20 they reach 6.8 from the centre, while the heads span 4.88 to
        // 10.
        p.addLineSegment ({ c.x - arm + head, c.y, c.x + arm - head, c.y }, line);
        p.addLineSegment ({ c.x, c.y - arm + head, c.x, c.y + arm - head }, line);
        g.fillPath (p);

        auto arrow = [&g, head] (juce::Point<float> tip, juce::Point<float> towardsCentre)
        {
            const auto dir = towardsCentre - tip;
            const auto len = dir.getDistanceFromOrigin();
            // In a component 4 pixels wide or less the box shrinks to nothing and tip equals
            // centre; returning here avoids dividing by zero.
            if (len <= 0.0f)
                return;
            const auto unit = dir / len;
            const juce::Point<float> side (-unit.y, unit.x);
            juce::Path a;
            a.addTriangle (tip, tip + unit * head * 1.6f + side * head, tip + unit * head * 1.6f - side * head);
            g.fillPath (a);
        };
        arrow ({ c.x - arm, c.y }, c);
        arrow ({ c.x + arm, c.y }, c);
        arrow ({ c.x, c.y - arm }, c);
        arrow ({ c.x, c.y + arm }, c);
        g.fillEllipse (juce::Rectangle<float> (head * 1.4f, head * 1.4f).withCentre (c));
    }

    //==============================================================================
    Macro_Display::Macro_Display (juce::AudioProcessorValueTreeState* state, varnek::MacroProcessorParameter* macroParameter,
                                  juce::ValueTree* sharedGuiState)
        : valueTreeState (state), macro (macroParameter), guiState (sharedGuiState)
    {
        // A count: no drag or click steps change it.
        isInteractive = false;
        // Must come before refreshValue, because setValue limits the count to this range.
        setRange (0.0, 1.0e6, 1.0);

        if (macro != nullptr)
        {
            const auto id = macro->paramID;
            // "macro3" gives '3' - '0' = 3. An empty id or one ending in 0 or a letter fails the
            // range check and leaves macroNumber at 1.
            const int digit = id.getLastCharacter() - '0';
            if (digit >= 1 && digit <= 9)
                macroNumber = digit;
        }

        resetMenu();
        refreshValue();
    }

    Macro_Display::~Macro_Display()
    {
        listenedTree.removeListener (this);
    }

    void Macro_Display::mouseDown (const juce::MouseEvent&)
    {
        // The display knows its own macro, so it shows that macro's coronas, as its
        // handle does.
        if (guiState != nullptr)
            guiState->setProperty (varnek::gui::Slider::coronasProperty, macroNumber, nullptr);

        // Built afresh: the amounts may have changed since the last rebuild.
        rebuild();
        showPopup ({});
    }

    // Rebuilds the menu and renews the registration on the macro's mappings. It does not update
    // the shown value, so callers follow it with refreshValue.
    void Macro_Display::resetMenu()
    {
        menu.clear();
        mappedCount = 0;
        initialiseMenu();

        // Removed before the assignment below, since assigning to a ValueTree that has listeners
        // calls valueTreeRedirected and would rebuild the menu again.
        listenedTree.removeListener (this);
        if (macro != nullptr)
        {
            // Listeners belong to the ValueTree object, not to the data it refers to. The member
            // copy keeps the registration alive, where a temporary would lose it at once.
            listenedTree = macro->getMappings();
            listenedTree.addListener (this);
        }
    }

    void Macro_Display::initialiseMenu()
    {
        menu.clear();
        mappedCount = 0;

        if (macro != nullptr)
        {
            for (const auto& child : macro->getMappings())
            {
                const auto id = child.getProperty (idProperty).toString();
                auto* parameter = valueTreeState != nullptr ? valueTreeState->getParameter (id) : nullptr;
                if (parameter == nullptr)
                    continue;

                // The cast drops the fraction: an amount of 0.756 shows as 75, and -0.25 as -25.
                const int percent = (int) ((float) (double) child.getProperty (amountProperty) * 100.0f);
                appendPopupMenu (id, parameter->getName (maxNameLength), juce::String (percent));
            }
        }

        // Always there, even above "Remove All" alone (the framework's own separator
        // call leaves out a leading one).
        juce::PopupMenu::Item separator;
        separator.isSeparator = true;
        menu.addItem (std::move (separator));

        // The action may run after the display has been deleted; the safe pointer then reads as
        // null.
        juce::Component::SafePointer<Macro_Display> safe (this);
        juce::PopupMenu::Item removeAll ("Remove All");
        removeAll.setID (1);
        removeAll.setAction ([safe]
        {
            if (safe == nullptr)
                return;
            safe->menu.clear();
            safe->mappedCount = 0;
            if (safe->macro != nullptr)
                safe->macro->removeAllMappings();
            // Removing the mappings can notify listeners, so the pointer is tested again before
            // the display is used. The rebuild here leaves the menu with its separator and "Remove
            // All".
            if (safe != nullptr)
            {
                safe->initialiseMenu();
                safe->refreshValue();
            }
        });
        menu.addItem (std::move (removeAll));
    }

    void Macro_Display::appendPopupMenu (const juce::String& parameterId, const juce::String& name, const juce::String& percentText)
    {
        ++mappedCount;

        juce::Component::SafePointer<Macro_Display> safe (this);
        juce::PopupMenu sub;
        juce::PopupMenu::Item remove ("Remove");
        // The count was raised above, so the first target gets 3, clear of the 1 used by "Remove
        // All" and of 0, which a popup menu reserves for no choice.
        remove.setID (2 + mappedCount);
        remove.setAction ([safe, parameterId]
        {
            // The menu is not touched here: when the child leaves the tree, valueTreeChildRemoved
            // rebuilds the list and the count.
            if (safe != nullptr && safe->macro != nullptr)
                safe->macro->removeMapping (parameterId);
        });
        sub.addItem (std::move (remove));
        menu.addSubMenu (name + " (" + percentText + "%)", sub);
    }

    void Macro_Display::refreshValue()
    {
        setValue ((double) mappedCount, juce::sendNotificationAsync);
        repaint();
    }

    void Macro_Display::rebuild()
    {
        initialiseMenu();
        refreshValue();
    }

    void Macro_Display::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)     { rebuild(); }
    void Macro_Display::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { rebuild(); }
    void Macro_Display::valueTreeRedirected (juce::ValueTree&)                         { rebuild(); }
}
