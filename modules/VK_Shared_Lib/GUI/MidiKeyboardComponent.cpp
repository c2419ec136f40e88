/*
 * Plays notes from mouse, touch and computer keys into a shared MidiKeyboardState and draws the
 * keys that state holds. Input does not mark a key as down directly: it calls noteOn or noteOff,
 * the state calls back, a flag is set, and the timer's refreshFromState compares and repaints.
 * Separate records track notes held by computer keys and by each finger, so that each can be
 * released by its own source. Whatever would cut off later release events, such as a channel
 * change or lost focus, goes through releaseEverything first. Image_Keyboard reuses all of this
 * and replaces just the key drawing and the key width.
 */
#include "MidiKeyboardComponent.h"

namespace varnek::gui
{
    MidiKeyboardComponent::MidiKeyboardComponent (varnek::MidiKeyboardState& s, Orientation o)
        : juce::KeyboardComponentBase (o), state (s)
    {
        setWantsKeyboardFocus (true);
        setOpaque (true);

        // One slot per input source index, up to 32 fingers; -1 means no note.
        mouseOverNotes.insertMultiple (0, -1, 32);
        mouseDownNotes.insertMultiple (0, -1, 32);

        // The position in the string is the semitone offset: 'a' is 0 and 'k' is 12. With the
        // starting octave 6 they play notes 72 and 84.
        const juce::String keys ("awsedftgyhujkolp;");
        for (int i = 0; i < keys.length(); ++i)
            setKeyPressForNote ({ keys[i], 0, 0 }, i);

        colourChanged();
        state.addListener (this);
        refreshTimer.start (refreshIntervalMs);
    }

    // The state outlives this component, as it is held by reference, so the registration has to be
    // taken back here.
    MidiKeyboardComponent::~MidiKeyboardComponent()
    {
        state.removeListener (this);
        refreshTimer.stop();
    }

    // With useMousePosition the value scales the velocity found at the mouse position: 0.8 here
    // and 0.5 from the position play 0.4. Otherwise it is used as it is. Computer keys use it
    // unscaled in both cases.
    void MidiKeyboardComponent::setVelocity (float v, bool useMousePosition)
    {
        velocity = juce::jlimit (0.0f, 1.0f, v);
        useMousePositionForVelocity = useMousePosition;
    }

    void MidiKeyboardComponent::setMidiChannel (int channel)
    {
        jassert (channel >= 1 && channel <= 16);
        if (channel == midiChannel)
            return;

        // Held notes must end on the channel they started on, so they are released before
        // midiChannel changes.
        releaseEverything();
        midiChannel = channel;
    }

    void MidiKeyboardComponent::setMidiChannelsToDisplay (int mask)
    {
        channelMask = mask;
        refreshFromState();
    }

    // Releases first: keyStateChanged looks at mapped keys alone, so a note held by a key whose
    // mapping is gone would get no note-off.
    void MidiKeyboardComponent::clearKeyMappings()
    {
        releaseEverything();
        keyPresses.clear();
        keyPressNotes.clear();
    }

    // An offset has one key at most, so an earlier mapping for it is replaced. keyPresses and
    // keyPressNotes are parallel arrays; entries are added and removed at the same index in both.
    void MidiKeyboardComponent::setKeyPressForNote (const juce::KeyPress& key, int semitoneOffset)
    {
        removeKeyPressForNote (semitoneOffset);
        keyPresses.add (key);
        keyPressNotes.add (semitoneOffset);
    }

    void MidiKeyboardComponent::removeKeyPressForNote (int semitoneOffset)
    {
        // Runs backwards so that a removal does not shift entries still to be visited.
        for (int i = keyPressNotes.size(); --i >= 0;)
        {
            if (keyPressNotes.getUnchecked (i) == semitoneOffset)
            {
                keyPressNotes.remove (i);
                keyPresses.remove (i);
            }
        }
    }

    // The octave gives the base note 12 * octave. At octave 10 that is 120, so offsets above 7
    // pass 127 and keyStateChanged skips them.
    void MidiKeyboardComponent::setKeyPressBaseOctave (int octave)
    {
        jassert (octave >= 0 && octave <= 10);
        keyMappingOctave = octave;
    }

    //==============================================================================
    void MidiKeyboardComponent::handleNoteOn (varnek::MidiKeyboardState*, int, int, float)
    {
        // Any thread, under the state's lock: only a mark for the timer.
        shouldCheckState = true;
    }

    // Any number of events between two timer ticks merge into one check. A note that starts and
    // ends between two checks is therefore not drawn down.
    void MidiKeyboardComponent::handleNoteOff (varnek::MidiKeyboardState*, int, int, float)
    {
        shouldCheckState = true;
    }

    // Compares each key in the visible range with the state on the displayed channels and repaints
    // just those that differ. keysDrawnDown is what the drawing code reads, so it is updated
    // before the repaint is asked for.
    void MidiKeyboardComponent::refreshFromState()
    {
        for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        {
            const bool isOn = state.isNoteOnForChannels (channelMask, note);
            if (keysDrawnDown[note] != isOn)
            {
                keysDrawnDown.setBit (note, isOn);
                repaintNote (note);
            }
        }
    }

    bool MidiKeyboardComponent::isNoteDrawnDown (int note) const
    {
        return keysDrawnDown[note];
    }

    void MidiKeyboardComponent::repaintNote (int note)
    {
        // The range test also turns away -1, so callers may pass "no note" without checking. The
        // rectangle is rounded outwards to cover keys with fractional edges.
        if (note >= getRangeStart() && note <= getRangeEnd())
            repaint (getRectangleForKey (note).getSmallestIntegerContainer());
    }

    //==============================================================================
    void MidiKeyboardComponent::colourChanged()
    {
        setOpaque (true);
        repaint();
    }

    void MidiKeyboardComponent::drawKeyboardBackground (juce::Graphics& g, juce::Rectangle<float> area)
    {
        // Black around and between the keys, whatever the white-note colour is.
        g.fillAll (juce::Colour (0xff000000));

        const auto shadow = findColour (shadowColourId);
        // The shadow is a twentieth of the height, at most 5, plus 1: a height of 80 gives 5
        // pixels, and 200 gives 6.
        const float shadowSize = juce::jmin (area.getHeight() * 0.05f, 5.0f) + 1.0f;
        if (! shadow.isTransparent() && isHorizontal())
        {
            g.setGradientFill (juce::ColourGradient (shadow, 0.0f, 0.0f, shadow.withAlpha (0.0f), 0.0f, shadowSize, false));
            g.fillRect (area.withHeight (shadowSize));
        }

        // Drawn after the shadow, so the line stays crisp along the top edge.
        const auto line = findColour (keySeparatorLineColourId);
        if (! line.isTransparent() && isHorizontal())
        {
            g.setColour (line);
            g.fillRect (area.withHeight (1.0f));
        }
    }

    // Gathers the key's state and colours, then calls the virtual drawWhiteNote, which a subclass
    // can replace without repeating the lookups.
    void MidiKeyboardComponent::drawWhiteKey (int note, juce::Graphics& g, juce::Rectangle<float> area)
    {
        drawWhiteNote (note, g, area, isNoteDrawnDown (note), mouseOverNotes.contains (note),
                       findColour (keySeparatorLineColourId), findColour (textLabelColourId));
    }

    void MidiKeyboardComponent::drawBlackKey (int note, juce::Graphics& g, juce::Rectangle<float> area)
    {
        drawBlackNote (note, g, area, isNoteDrawnDown (note), mouseOverNotes.contains (note),
                       findColour (blackNoteColourId));
    }

    void MidiKeyboardComponent::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                               bool isOver, juce::Colour lineColour, juce::Colour textColour)
    {
        auto fill = findColour (whiteNoteColourId);
        // The overlays stack: a key both pressed and hovered gets the pressed colour first and the
        // hover colour over it.
        if (isDown)
            fill = fill.overlaidWith (findColour (keyDownOverlayColourId));
        if (isOver)
            fill = fill.overlaidWith (findColour (mouseOverKeyOverlayColourId));

        g.setColour (fill);
        // Leaves the leftmost pixel column free for the separator line below; with a transparent
        // line colour the background shows there instead.
        g.fillRect (area.withTrimmedLeft (1.0f));

        const auto text = getWhiteNoteText (note);
        if (text.isNotEmpty())
        {
            // Narrow keys shrink the label: a key width of 10 gives a height of 9, and from about
            // 13.3 upwards it stays at 12.
            const float fontHeight = juce::jmin (12.0f, getKeyWidth() * 0.9f);
            g.setColour (textColour);
            g.setFont (juce::Font (fontHeight).withHorizontalScale (0.8f));
            g.drawText (text, area.withTrimmedLeft (1.0f).reduced (1.0f, 2.0f), juce::Justification::centredBottom, false);
        }

        if (! lineColour.isTransparent())
        {
            g.setColour (lineColour);
            g.fillRect (area.withWidth (1.0f));
        }
    }

    void MidiKeyboardComponent::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                               bool isOver, juce::Colour fillColour)
    {
        auto fill = fillColour;
        if (isDown)
            fill = fill.overlaidWith (findColour (keyDownOverlayColourId));
        if (isOver)
            fill = fill.overlaidWith (findColour (mouseOverKeyOverlayColourId));

        g.setColour (fill);
        g.fillRect (area);
    }

    juce::String MidiKeyboardComponent::getWhiteNoteText (int note)
    {
        // Labels the C keys alone, since multiples of 12 are Cs. Note 60 gets the octave number
        // set for middle C.
        return note % 12 == 0 ? juce::MidiMessage::getMidiNoteName (note, true, true, getOctaveForMiddleC())
                              : juce::String();
    }

    //==============================================================================
    void MidiKeyboardComponent::updateNoteUnderMouse (const juce::MouseEvent& e, bool isDown)
    {
        updateNoteUnderMouse (e.position, isDown, e.source.getIndex());
    }

    // Moves one finger to a position, updating first its hover mark and then the note it holds.
    // Dragging from 60 to 62 sends note-off 60, then note-on 62; dragging off the keys gives
    // newNote -1, so 60 ends and nothing starts. With isDown false, a held note is released.
    void MidiKeyboardComponent::updateNoteUnderMouse (juce::Point<float> position, bool isDown, int finger)
    {
        // The index is checked because each finger needs its own slot; a source beyond the slots
        // is ignored.
        if (finger < 0 || finger >= mouseOverNotes.size())
            return;

        const auto hit = getNoteAndVelocityAtPosition (position);
        const int newNote = hit.note;
        const int oldNote = mouseOverNotes.getUnchecked (finger);
        const int oldDownNote = mouseDownNotes.getUnchecked (finger);
        const float eventVelocity = useMousePositionForVelocity ? hit.velocity * velocity : velocity;

        if (oldNote != newNote)
        {
            repaintNote (oldNote);
            repaintNote (newNote);
            mouseOverNotes.set (finger, newNote);
        }

        if (isDown)
        {
            // Drag events within the same key must not strike it again.
            if (newNote == oldDownNote)
                return;

            if (oldDownNote >= 0)
            {
                // The slot is emptied before the search, so contains answers whether another
                // finger still holds the note.
                mouseDownNotes.set (finger, -1);
                if (! mouseDownNotes.contains (oldDownNote))
                    state.noteOff (midiChannel, oldDownNote, eventVelocity);
            }

            // A note already held by another finger is neither struck again nor recorded for this
            // one, so it ends with the finger that started it.
            if (newNote >= 0 && ! mouseDownNotes.contains (newNote))
            {
                state.noteOn (midiChannel, newNote, eventVelocity);
                mouseDownNotes.set (finger, newNote);
            }
        }
        else if (oldDownNote >= 0)
        {
            mouseDownNotes.set (finger, -1);
            if (! mouseDownNotes.contains (oldDownNote))
                state.noteOff (midiChannel, oldDownNote, eventVelocity);
        }
    }

    void MidiKeyboardComponent::mouseMove (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, false); }
    void MidiKeyboardComponent::mouseDrag (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, true); }
    void MidiKeyboardComponent::mouseDown (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, true); }
    void MidiKeyboardComponent::mouseEnter (const juce::MouseEvent& e) { updateNoteUnderMouse (e, false); }

    void MidiKeyboardComponent::mouseUp (const juce::MouseEvent& e)
    {
        // Passing false is what ends the note; the hover mark stays on the key under the pointer.
        updateNoteUnderMouse (e, false);
    }

    // Releases what the finger holds, then clears the hover mark that the first call may have set
    // from the exit position.
    void MidiKeyboardComponent::mouseExit (const juce::MouseEvent& e)
    {
        updateNoteUnderMouse (e, false);
        const int finger = e.source.getIndex();
        if (finger >= 0 && finger < mouseOverNotes.size())
        {
            repaintNote (mouseOverNotes.getUnchecked (finger));
            mouseOverNotes.set (finger, -1);
        }
    }

    // Compares every mapped key with the notes already started by keys, as the callback does not
    // say which key changed. Returns true just when a note started or ended, so other key changes
    // can pass on to other components.
    bool MidiKeyboardComponent::keyStateChanged (bool)
    {
        bool used = false;

        for (int i = keyPresses.size(); --i >= 0;)
        {
            const int note = 12 * keyMappingOctave + keyPressNotes.getUnchecked (i);
            if (note < 0 || note > 127)
                continue;

            if (keyPresses.getReference (i).isCurrentlyDown())
            {
                // Key repeat reports a held key again; the bit keeps it from restarting the note.
                if (! keysPressed[note])
                {
                    keysPressed.setBit (note);
                    state.noteOn (midiChannel, note, velocity);
                    used = true;
                }
            }
            else if (keysPressed[note])
            {
                keysPressed.clearBit (note);
                state.noteOff (midiChannel, note, 0.0f);
                used = true;
            }
        }

        return used;
    }

    // The notes are played by keyStateChanged. This just claims mapped keys, so that they do not
    // also trigger shortcuts in parent components.
    bool MidiKeyboardComponent::keyPressed (const juce::KeyPress& key)
    {
        return keyPresses.contains (key);
    }

    // Without focus the key releases no longer arrive here, so held notes would keep sounding.
    void MidiKeyboardComponent::focusLost (FocusChangeType)
    {
        releaseEverything();
    }

    // Sends note-off for notes held by computer keys and then by fingers, on the current
    // midiChannel, and forgets them. Callers that change the channel or the mappings must call it
    // beforehand. Notes played by other sources are left alone.
    void MidiKeyboardComponent::releaseEverything()
    {
        for (int note = keysPressed.findNextSetBit (0); note >= 0; note = keysPressed.findNextSetBit (note + 1))
            state.noteOff (midiChannel, note, 0.0f);
        keysPressed.clear();

        for (int i = 0; i < mouseDownNotes.size(); ++i)
        {
            const int note = mouseDownNotes.getUnchecked (i);
            if (note >= 0)
            {
                mouseDownNotes.set (i, -1);
                if (! mouseDownNotes.contains (note))
                    state.noteOff (midiChannel, note, 0.0f);
            }
        }
    }

    //==============================================================================
    Image_Keyboard::Image_Keyboard (varnek::MidiKeyboardState& s, Orientation o, juce::Image wu, juce::Image wd,
                                    juce::Image bu, juce::Image bd)
        : MidiKeyboardComponent (s, o),
          whiteUp (std::move (wu)), whiteDown (std::move (wd)), blackUp (std::move (bu)), blackDown (std::move (bd))
    {
        setColour (textLabelColourId, juce::Colour (0xff000000));
        setScrollButtonsVisible (false);
    }

    Image_Keyboard::~Image_Keyboard() = default;

    void Image_Keyboard::resized()
    {
        // Integer division keeps the key width whole: 675 / 22 gives 30. Below 22 pixels the
        // result is 0, which is not a valid key width, so the previous one stays.
        if (const int w = getWidth() / 22; w != 0)
            setKeyWidth ((float) w);

        // Comes last, so that the base class lays out the keys with the new width.
        MidiKeyboardComponent::resized();
    }

    namespace
    {
        // Stretches the whole image over the area less its left pixel column: an area at x 30 with
        // width 30 is filled from 31 with width 29. Fractions are cut off, and an invalid image
        // draws nothing.
        void drawKeyImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
        {
            if (! image.isValid())
                return;

            g.drawImage (image, (int) (area.getX() + 1.0f), (int) area.getY(), (int) (area.getWidth() - 1.0f),
                         (int) area.getHeight(), 0, 0, image.getWidth(), image.getHeight());
        }
    }

    void Image_Keyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                        juce::Colour, juce::Colour)
    {
        // The black fill supplies the separator column and shows through transparent parts of the
        // image.
        g.setColour (juce::Colour (0xff000000));
        g.fillRect (area);

        drawKeyImage (g, isDown ? whiteDown : whiteUp, area);

        if (note == getRangeEnd())
        {
            g.setColour (juce::Colour (0xff000000));
            // The bar straddles the key's right edge: with the edge at 660 it covers 659 to 661.
            g.fillRect (juce::Rectangle<float> (area.getRight() - 1.0f, area.getY(), 2.0f, area.getHeight()));
        }
    }

    // There is no black fill here, so whatever was painted beneath stays visible in the left
    // column and through transparent parts of the image.
    void Image_Keyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool, juce::Colour)
    {
        drawKeyImage (g, isDown ? blackDown : blackUp, area);
    }
}
