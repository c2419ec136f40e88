#include "Tooltips.h"

#include "KitFonts.h"

#include <cmath>
#include <optional>

namespace varnek::gui
{
    //==============================================================================
    TooltipClient::~TooltipClient()
    {
        if (handler != nullptr)
            handler->forgetClient (*this);
    }

    juce::String TooltipClient::getTextUnit() const
    {
        return parameter != nullptr ? parameter->getLabel().trim() : juce::String();
    }

    //==============================================================================
    TooltipHandler::Tip::Tip()
    {
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (true, false, false);
        label.setFont (makeKitFont (sintonyTypefaceName, 10.0f));
        addAndMakeVisible (label);
    }

    TooltipHandler::Tip::~Tip() = default;

    void TooltipHandler::Tip::paint (juce::Graphics& g)
    {
        const auto area = getLocalBounds().toFloat();
        g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
        g.fillRoundedRectangle (area, 1.0f);
        g.setColour (findColour (juce::TooltipWindow::outlineColourId));
        g.drawRoundedRectangle (area.reduced (1.0f), 1.0f, 2.0f);
    }

    void TooltipHandler::Tip::resized()
    {
        label.setBounds (getLocalBounds());
    }

    //==============================================================================
    TooltipHandler::TooltipHandler (juce::Component* parentComponent, juce::AudioProcessorValueTreeState* state,
                                    std::unique_ptr<juce::LookAndFeel> tipLookAndFeel)
        : parent (parentComponent), valueTreeState (state), lookAndFeel (std::move (tipLookAndFeel))
    {
        if (lookAndFeel != nullptr)
            tip.setLookAndFeel (lookAndFeel.get());

        // The tables the audio thread reads are complete before the first listener
        // is added, and never change afterwards.
        if (valueTreeState != nullptr)
        {
            for (const auto& child : valueTreeState->state)
            {
                if (! child.hasType ("PARAM"))
                    continue;

                const auto id = child.getProperty ("id").toString();
                auto* parameter = valueTreeState->getParameter (id);
                if (parameter == nullptr || slotById.count (id) != 0)
                    continue;

                const int slot = (int) slotParameters.size();
                slotParameters.push_back (parameter);
                slotLockables.push_back (dynamic_cast<const varnek::ProcessorParameterBase*> (parameter));
                slotById[id] = slot;

                const int index = parameter->getParameterIndex();
                if (index >= 0)
                {
                    if ((int) slotOfProcessorIndex.size() <= index)
                        slotOfProcessorIndex.resize ((size_t) index + 1, -1);
                    slotOfProcessorIndex[(size_t) index] = slot;
                }
            }
        }

        clientCounts = std::make_unique<std::atomic<int>[]> (slotParameters.size());
        for (size_t i = 0; i < slotParameters.size(); ++i)
            clientCounts[i].store (0);

        for (auto* parameter : slotParameters)
            parameter->addListener (this);

        if (parent != nullptr)
        {
            parent->addChildComponent (tip);
            parent->addMouseListener (this, true);
            parent->addComponentListener (this);

            if (parent->getHeight() > 0)
                tip.label.setFont (tip.label.getFont().withHeight ((float) (int) ((float) getTipHeight() * 0.5f)));
        }

        tip.label.onTextChange = [this] { textEdited(); };
        changeSettleTimer.callback = [this] { return settle(); };
        // Without a parent no tip can show, and nothing needs draining.
        if (parent != nullptr)
        {
            queueTimer.emplace (*parent, [this] { drainQueue(); });
            queueTimer->start (queueIntervalMs);
        }
    }

    TooltipHandler::~TooltipHandler()
    {
        tip.setLookAndFeel (nullptr);
        queueTimer.reset();
        changeSettleTimer.stopTimer();
        stopTimer();

        for (auto* parameter : slotParameters)
            parameter->removeListener (this);

        for (auto* client : attached)
            client->handler = nullptr;
        attached.clear();

        if (parent != nullptr)
        {
            parent->removeMouseListener (this);
            parent->removeComponentListener (this);
            parent->removeChildComponent (&tip);
        }
    }

    //==============================================================================
    int TooltipHandler::slotOf (const TooltipClient& client) const
    {
        if (client.parameter == nullptr)
            return -1;

        const auto found = slotById.find (client.parameter->paramID);
        return found != slotById.end() ? found->second : -1;
    }

    void TooltipHandler::attach (TooltipClient& client)
    {
        if (client.handler != nullptr && client.handler != this)
            client.handler->forgetClient (client);

        client.handler = this;
        attached.insert (&client);
    }

    void TooltipHandler::registerClient (TooltipClient& client)
    {
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
        attach (client);

        const int slot = slotOf (client);
        if (slot < 0)
            return;

        auto& filed = clients[slot];
        if (std::find (filed.begin(), filed.end(), &client) != filed.end())
            return;

        filed.push_back (&client);
        clientCounts[(size_t) slot].fetch_add (1);
    }

    void TooltipHandler::registerAllClients (juce::Component& root)
    {
        if (auto* client = dynamic_cast<TooltipClient*> (&root))
            registerClient (*client);

        for (auto* child : root.getChildren())
            registerAllClients (*child);
    }

    void TooltipHandler::unregisterClient (TooltipClient& client)
    {
        if (client.handler == this)
            forgetClient (client);
    }

    void TooltipHandler::forgetClient (TooltipClient& client)
    {
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

        if (placedFor == &client)
            placedFor = nullptr;

        for (auto& [slot, filed] : clients)
        {
            const auto found = std::find (filed.begin(), filed.end(), &client);
            if (found != filed.end())
            {
                filed.erase (found);
                clientCounts[(size_t) slot].fetch_sub (1);
            }
        }

        attached.erase (&client);
        client.handler = nullptr;

        if (currentClient.load() == &client)
        {
            currentClient = nullptr;
            currentSlot = -1;
            changeTipActive = false;
            changeSettleTimer.stopTimer();
            hideTip();
        }
    }

    TooltipClient* TooltipHandler::clientFor (juce::Component* c) const
    {
        // The control itself or one of its own children (a label inside a knob).
        for (; c != nullptr && c != parent.getComponent(); c = c->getParentComponent())
            if (auto* client = dynamic_cast<TooltipClient*> (c))
                return client->hasTarget() ? client : nullptr;

        return nullptr;
    }

    //==============================================================================
    void TooltipHandler::mouseDown (const juce::MouseEvent& e)
    {
        if (auto* client = clientFor (e.eventComponent))
        {
            mouseIsDown = true;
            refusedValueText = {};   // a press asks for the value again
            showTip (*client);
            return;
        }

        if (e.eventComponent != &tip && ! tip.isParentOf (e.eventComponent))
            hideTip();
    }

    void TooltipHandler::mouseDrag (const juce::MouseEvent& e)
    {
        if (auto* client = clientFor (e.eventComponent))
            showTip (*client);
    }

    void TooltipHandler::mouseUp (const juce::MouseEvent& e)
    {
        if (clientFor (e.eventComponent) == nullptr)
            return;

        mouseIsDown = false;
        if (tip.isVisible())
            startTimer (hideDelayMs);
    }

    //==============================================================================
    void TooltipHandler::showTip (TooltipClient& client)
    {
        if (parent == nullptr || client.component == nullptr)
            return;

        // While a value is being typed into the tip, the tip is the user's: setting
        // its text would close the editor and drop what they typed, and automation
        // or a follower moving the parameter did exactly that.
        if (tip.label.isBeingEdited())
            return;

        const auto text = client.getTipText();
        if (text.isEmpty())
            return;

        if (refusedValueText.isNotEmpty() && tip.isVisible() && &client == currentClient.load() && text == refusedValueText)
            return;

        refusedValueText = {};
        attach (client);

        // A hide still pending from the tip's previous showing would take this one
        // down early (a wheel step 500 ms after the last hid it 100 ms after it
        // showed); the release or the settling starts the delay again.
        stopTimer();

        tip.setVisible (true);
        tip.toFront (false);

        tip.setBounds (placeTip (client, tipWidthFor (text), getTipHeight()));
        tip.label.setText (text, juce::dontSendNotification);
        currentClient = &client;
        currentSlot = slotOf (client);

        if (! mouseIsDown)
        {
            changeSettleTimer.startTimer (settleMs);
            changeTipActive = true;
        }
    }

    int TooltipHandler::tipWidthFor (const juce::String& text) const
    {
        const float textWidth = std::ceil (tip.label.getFont().getStringWidthFloat (text));
        return (int) (juce::jmax ((float) minTipWidth, textWidth) * 1.2f);
    }

    namespace
    {
        // The controls a tip must leave readable: every visible slider, button, box
        // or tip client in the tree, except the one the tip is for.
        void collectControls (juce::Component& root, const juce::Component& parent, const juce::Component& own,
                              const juce::Component& tip, std::vector<juce::Rectangle<int>>& found)
        {
            for (auto* child : root.getChildren())
            {
                if (child == &own || child == &tip || ! child->isVisible())
                    continue;

                const bool isControl = dynamic_cast<juce::Slider*> (child) != nullptr
                                       || dynamic_cast<juce::Button*> (child) != nullptr
                                       || dynamic_cast<juce::ComboBox*> (child) != nullptr
                                       || dynamic_cast<juce::TextEditor*> (child) != nullptr
                                       || dynamic_cast<TooltipClient*> (child) != nullptr;
                if (isControl)
                    found.push_back (parent.getLocalArea (child, child->getLocalBounds()));
                else
                    collectControls (*child, parent, own, tip, found);
            }
        }
    }

    juce::Rectangle<int> TooltipHandler::placeTip (TooltipClient& client, int width, int height)
    {
        // A value changing under the pointer keeps its tip where it is.
        if (placedFor == &client && placedTip.getWidth() == width && placedTip.getHeight() == height)
            return placedTip;

        const auto area = parent->getLocalBounds();
        const auto control = parent->getLocalArea (client.component, client.component->getLocalBounds());
        const auto wanted = parent->getLocalPoint (client.component, client.getTipPosition());

        std::vector<juce::Rectangle<int>> controls;
        collectControls (*parent, *parent, *client.component, tip, controls);

        // The control's own place for it first, then below, above, right of and left
        // of the control, centred on it or flush with one of its sides.
        const int gap = 4;
        const int centred = control.getCentreX() - width / 2, below = control.getBottom() + gap, above = control.getY() - height - gap;
        const juce::Point<int> corners[] = {
            wanted,
            { centred, below },
            { centred, above },
            { control.getRight() + gap, control.getCentreY() - height / 2 },
            { control.getX() - width - gap, control.getCentreY() - height / 2 },
            { control.getX(), below },
            { control.getRight() - width, below },
            { control.getX(), above },
            { control.getRight() - width, above },
        };

        // Every place near the control is looked at: the named ones first, then a
        // grid around the control, nearest first among equals.
        const auto around = control.expanded (width + gap, height + gap).getIntersection (area);
        std::vector<juce::Rectangle<int>> candidates;
        for (const auto corner : corners)
            candidates.push_back (juce::Rectangle<int> (corner.x, corner.y, width, height).constrainedWithin (area));
        const size_t named = candidates.size();
        for (int y = around.getY(); y + height <= around.getBottom(); y += 4)
            for (int x = around.getX(); x + width <= around.getRight(); x += 4)
                candidates.emplace_back (x, y, width, height);

        // What the panels show there without the tip: light ink (a label, a heading,
        // a switch's legend, a dial's ticks) is what a musician must still read. The
        // controls' bounding boxes leave room a knob does not draw in, and say
        // nothing of what a panel paints itself. Counted once into a summed table.
        const auto painted = around.getUnion (candidates.front());
        juce::Image shown (juce::Image::RGB, juce::jmax (1, painted.getWidth()), juce::jmax (1, painted.getHeight()), true);
        {
            const bool tipWasVisible = tip.isVisible();
            tip.setVisible (false);
            juce::Graphics g (shown);
            g.setOrigin (-painted.getPosition());
            g.reduceClipRegion (painted);
            parent->paintEntireComponent (g, true);
            tip.setVisible (tipWasVisible);
        }
        const int W = shown.getWidth(), H = shown.getHeight();
        std::vector<int> inkTable ((size_t) ((W + 1) * (H + 1)), 0);
        {
            const juce::Image::BitmapData pixels (shown, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                {
                    const bool ink = ! control.contains (x + painted.getX(), y + painted.getY())
                                     && pixels.getPixelColour (x, y).getPerceivedBrightness() > 0.45f;
                    inkTable[(size_t) ((y + 1) * (W + 1) + x + 1)] = (ink ? 1 : 0) + inkTable[(size_t) (y * (W + 1) + x + 1)]
                                                                   + inkTable[(size_t) ((y + 1) * (W + 1) + x)] - inkTable[(size_t) (y * (W + 1) + x)];
                }
        }
        auto inkIn = [&] (juce::Rectangle<int> r)
        {
            r = (r - painted.getPosition()).getIntersection ({ 0, 0, W, H });
            if (r.isEmpty())
                return 0;
            auto at = [&] (int x, int y) { return inkTable[(size_t) (y * (W + 1) + x)]; };
            return at (r.getRight(), r.getBottom()) - at (r.getX(), r.getBottom()) - at (r.getRight(), r.getY()) + at (r.getX(), r.getY());
        };

        std::vector<juce::Rectangle<int>> near;
        for (const auto& other : controls)
            if (other.intersects (painted))
                near.push_back (other);

        auto boxesIn = [&] (juce::Rectangle<int> candidate)
        {
            std::int64_t boxes = 0;
            for (const auto& other : near)
            {
                const auto overlap = candidate.getIntersection (other);
                boxes += (std::int64_t) overlap.getWidth() * overlap.getHeight();
            }
            return boxes;
        };
        // A few stray pixels of anti-aliasing count as no ink.
        auto inkOf = [&] (juce::Rectangle<int> candidate) { const int ink = inkIn (candidate); return ink < 6 ? 0 : ink; };

        // The named places in their order, the first that covers neither ink nor
        // another control; else the nearest place of the grid, off the control
        // itself, with no ink under it; else the named place that covers least.
        juce::Rectangle<int> best;
        std::optional<std::pair<int, std::int64_t>> bestCover;
        for (size_t i = 0; i < named; ++i)
        {
            const std::pair<int, std::int64_t> cover { inkOf (candidates[i]), boxesIn (candidates[i]) };
            if (cover.first == 0 && cover.second == 0)
            {
                best = candidates[i];
                bestCover = cover;
                break;
            }
            if (! bestCover || cover < *bestCover)
                best = candidates[i], bestCover = cover;
        }

        if (bestCover != std::pair<int, std::int64_t> { 0, 0 })
        {
            int nearest = -1;
            for (size_t i = named; i < candidates.size(); ++i)
            {
                const auto& candidate = candidates[i];
                if (candidate.intersects (control) || inkOf (candidate) != 0)
                    continue;
                const int distance = (int) candidate.getCentre().getDistanceFrom (control.getCentre());
                if (nearest < 0 || distance < nearest)
                    best = candidate, nearest = distance;
            }
        }

        placedFor = &client;
        placedTip = best;
        return best;
    }

    void TooltipHandler::hideTip()
    {
        placedFor = nullptr;
        refusedValueText = {};
        tip.setVisible (false);
        stopTimer();
    }

    int TooltipHandler::getTipHeight() const
    {
        const int parentHeight = parent != nullptr ? parent->getHeight() : 0;
        return juce::jmax (minTipHeight, (int) ((double) parentHeight * 0.04));
    }

    void TooltipHandler::timerCallback()
    {
        if (! tip.label.isBeingEdited())
            hideTip();
    }

    bool TooltipHandler::settle()
    {
        if (tip.isVisible())
            startTimer (hideDelayMs);

        changeTipActive = false;
        return true;
    }

    //==============================================================================
    void TooltipHandler::parameterValueChanged (int parameterIndex, float)
    {
        // Any thread, the audio thread included: atomics, a fixed table and the queue.
        if (patchLoading.load() || mouseIsDown.load())
            return;

        if (parameterIndex < 0 || parameterIndex >= (int) slotOfProcessorIndex.size())
            return;

        const int slot = slotOfProcessorIndex[(size_t) parameterIndex];
        if (slot < 0 || clientCounts[(size_t) slot].load() == 0)
            return;

        if (changeTipActive.load() && slot != currentSlot.load())
            return;

        // A locked parameter refuses the change but its listeners still hear of it:
        // a tip would show a value that did not move, over a panel the user locked.
        if (const auto* lockable = slotLockables[(size_t) slot]; lockable != nullptr && lockable->isLocked())
            return;

        changedSlots.push (slot);
    }

    bool TooltipHandler::drainQueue()
    {
        // Only what waited when the drain began: pushes during it wait for the next.
        auto waiting = changedSlots.size();

        for (int slot = 0; waiting > 0 && changedSlots.pop (slot); --waiting)
        {
            const auto found = clients.find (slot);
            if (found == clients.end())
                continue;

            // A copy: showing a tip may make a client register or leave.
            const auto filed = found->second;
            for (auto* client : filed)
            {
                if (attached.count (client) == 0)
                    continue;
                if (changeTipActive.load() && client != currentClient.load())
                    continue;
                if (client->component != nullptr && client->component->isShowing())
                    showTip (*client);
            }
        }

        return false;
    }

    void TooltipHandler::patchLoadStarting (varnek::lyx::PatchManager&)
    {
        patchLoading = true;
    }

    void TooltipHandler::patchChanged (varnek::lyx::PatchManager&)
    {
        patchLoading = false;
    }

    void TooltipHandler::componentMovedOrResized (juce::Component&, bool, bool wasResized)
    {
        placedFor = nullptr;
        if (wasResized)
            tip.label.setFont (tip.label.getFont().withHeight ((float) (int) ((float) getTipHeight() * 0.5f)));
    }

    //==============================================================================
    void TooltipHandler::textEdited()
    {
        auto* client = currentClient.load();
        if (client == nullptr)
            return;

        const auto read = readTypedText (tip.label.getText(), client->getTextUnit());
        if (read.number)
            client->setValueFromText (*read.number);

        // The client may have gone (a control that rebuilt itself on the change).
        refusedValueText = {};
        if (auto* still = currentClient.load())
        {
            showTip (*still);

            // A refused text says why, in the tip, until it hides as usual.
            if (! read.number && tip.isVisible())
            {
                tip.setBounds (placeTip (*still, tipWidthFor (read.refusal), getTipHeight()));
                tip.label.setText (read.refusal, juce::dontSendNotification);
                refusedValueText = still->getTipText();
            }
        }

        if (tip.isVisible())
            startTimer (hideDelayMs);
    }

    namespace
    {
        // The spellings a musician types for each unit, and how many of its kind's
        // base unit one of it is: a typed value is converted between units of one
        // kind (Hz and kHz, ms and s, cents, semitones and octaves) and refused
        // between kinds.
        struct UnitSpelling
        {
            const char* name;
            const char* family;
            double scale;
        };

        constexpr UnitSpelling unitSpellings[] = {
            { "hz", "frequency", 1.0 },       { "hertz", "frequency", 1.0 },    { "khz", "frequency", 1000.0 },
            { "k", "frequency", 1000.0 },     { "kilohertz", "frequency", 1000.0 },
            { "ms", "time", 0.001 },          { "msec", "time", 0.001 },        { "msecs", "time", 0.001 },
            { "millisecond", "time", 0.001 }, { "milliseconds", "time", 0.001 },
            { "s", "time", 1.0 },             { "sec", "time", 1.0 },           { "secs", "time", 1.0 },
            { "second", "time", 1.0 },        { "seconds", "time", 1.0 },
            { "c", "pitch", 1.0 },            { "ct", "pitch", 1.0 },           { "cts", "pitch", 1.0 },
            { "cent", "pitch", 1.0 },         { "cents", "pitch", 1.0 },
            { "st", "pitch", 100.0 },         { "semi", "pitch", 100.0 },       { "semis", "pitch", 100.0 },
            { "semitone", "pitch", 100.0 },   { "semitones", "pitch", 100.0 },
            { "oct", "pitch", 1200.0 },       { "octs", "pitch", 1200.0 },      { "octave", "pitch", 1200.0 },
            { "octaves", "pitch", 1200.0 },
            { "db", "level", 1.0 },           { "dbfs", "level", 1.0 },
            { "%", "percent", 1.0 },          { "pct", "percent", 1.0 },        { "percent", "percent", 1.0 },
            { "bpm", "tempo", 1.0 },
        };

        const UnitSpelling* findUnit (const juce::String& unit)
        {
            // "25ct" and "25 ct" alike; "Bts / Bar" as "Bts/Bar".
            const auto compact = unit.removeCharacters (" \t");
            for (const auto& u : unitSpellings)
                if (compact.equalsIgnoreCase (u.name))
                    return &u;
            return nullptr;
        }

        bool sameSpelling (const juce::String& a, const juce::String& b)
        {
            return a.removeCharacters (" \t").equalsIgnoreCase (b.removeCharacters (" \t"));
        }

        // The length of the number at the start of the text: sign, digits with at
        // most one point, an exponent only when digits follow it. 0 when none.
        int numberLength (const juce::String& text)
        {
            auto p = text.getCharPointer();
            int n = 0, digits = 0;

            if (p[n] == '+' || p[n] == '-')
                ++n;
            while (juce::CharacterFunctions::isDigit (p[n])) { ++n; ++digits; }
            if (p[n] == '.')
            {
                ++n;
                while (juce::CharacterFunctions::isDigit (p[n])) { ++n; ++digits; }
            }
            if (digits == 0)
                return 0;

            if (p[n] == 'e' || p[n] == 'E')
            {
                int m = n + 1;
                if (p[m] == '+' || p[m] == '-')
                    ++m;
                if (juce::CharacterFunctions::isDigit (p[m]))
                {
                    while (juce::CharacterFunctions::isDigit (p[m]))
                        ++m;
                    n = m;
                }
            }
            return n;
        }
    }

    std::optional<juce::String> TooltipHandler::readTypedValue (const juce::String& typed, const juce::String& ownUnit)
    {
        return readTypedText (typed, ownUnit).number;
    }

    TooltipHandler::TypedText TooltipHandler::readTypedText (const juce::String& typed, const juce::String& ownUnit)
    {
        const auto text = typed.trim();
        const auto own = ownUnit.trim();
        const auto takes = own.isEmpty() ? juce::String ("a plain number") : "numbers in " + own;

        const int length = numberLength (text);
        if (length == 0)
            return { std::nullopt, "Not a number: this control takes " + takes };

        const auto number = text.substring (0, length);
        const auto unit = text.substring (length).trim();

        const double value = number.getDoubleValue();
        if (! std::isfinite (value))
            return { std::nullopt, "Too large a number" };

        if (unit.isEmpty() || sameSpelling (unit, own))
            return { number.containsAnyOf ("eE") ? juce::String (value) : number, {} };

        const auto* typedScale = findUnit (unit);
        const auto* ownScale = findUnit (own);
        if (typedScale == nullptr || ownScale == nullptr || juce::String (typedScale->family) != ownScale->family
            || juce::String (ownScale->name) == "k")
            return { std::nullopt, "\"" + unit + "\" is not a unit of this control: it takes " + takes };

        const double converted = value * typedScale->scale / ownScale->scale;
        if (! std::isfinite (converted))
            return { std::nullopt, "Too large a number" };

        return { juce::String (converted), {} };
    }
}
