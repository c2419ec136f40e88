// The arpeggiator's and the chord memory's side of the keyboard handler: their
// settings, the start of an arpeggio when a key arrives, and the entry points that the
// clock ticks and the note events take while either feature is on.

#include "KeyboardHandler.h"

#include "KeyboardCodes.h"

#include <cstdlib>

void KeyboardHandler::arpeggioSetting (int code, int v, int) noexcept
{
    switch (code)
    {
        case KeyboardParameter::arpeggio:
            arpeggio = v;
            arpeggioRestart.fill (1);
            arpeggioDirection.fill ((uint8_t) (v & 1));
            if (v == 0)
            {
                arpeggioKey.fill (-1);
                arpeggioOutputKey.fill (-1);
            }
            break;

        case KeyboardParameter::arpeggioOctDir:
            octaveDirectionMode = v + 1;
            break;

        case KeyboardParameter::arpeggioOctM1:
        case KeyboardParameter::arpeggioOctP1:
        case KeyboardParameter::arpeggioOctP2:
        {
            const int bit = code == KeyboardParameter::arpeggioOctM1 ? 2 : (code == KeyboardParameter::arpeggioOctP1 ? 4 : 5);
            if (v != 0) octaveSwitches |= 1 << bit;
            else        octaveSwitches &= ~(1 << bit);
            break;
        }

        case KeyboardParameter::arpeggioOrder:
            orderFlag = v == 0 ? 1 : 0;
            latchedKeys.setOrder (orderFlag);
            if (chordStore != nullptr && patchLoading == 0)
                chordStore->setOrder (orderFlag);
            break;

        default:
            break;
    }
}

void KeyboardHandler::chordMemorySwitch (int v, int) noexcept
{
    // Capturing and replaying chords is layered on chordNoteEvent; until then the
    // switch only routes the notes.
    chordMemoryOn = v == 1;
}

void KeyboardHandler::reloadChordStore() noexcept
{
}

void KeyboardHandler::chordNoteEvent (int row, int key, int v, int t) noexcept
{
    noteInput (row, key, v, t);
}

void KeyboardHandler::chordPressureEvent (int row, int key, int p, int t) noexcept
{
    keyPressure (row, key, p, t);
}

void KeyboardHandler::arpeggioStep (int, int) noexcept
{
}

//==============================================================================
int KeyboardHandler::lowestOctave() const noexcept
{
    for (int bit = 2; bit <= 5; ++bit)
        if ((octaveSwitches & (1 << bit)) != 0)
            return bit - 3;
    return 0;
}

int KeyboardHandler::highestOctave() const noexcept
{
    for (int bit = 5; bit >= 2; --bit)
        if ((octaveSwitches & (1 << bit)) != 0)
            return bit - 3;
    return 0;
}

int KeyboardHandler::randomOctave() const noexcept
{
    int enabled = 0;
    for (int bit = 2; bit <= 5; ++bit)
        if ((octaveSwitches & (1 << bit)) != 0)
            ++enabled;
    if (enabled == 0)
        return 0;

    int index = (std::rand() & 7) % enabled;
    for (int bit = 2; bit <= 5; ++bit)
        if ((octaveSwitches & (1 << bit)) != 0 && index-- == 0)
            return bit - 3;
    return 0;
}

void KeyboardHandler::resetOctave (int row) noexcept
{
    if (octaveDirectionMode == 2)
    {
        octaveDirection[(size_t) row] = 0;
        arpeggioOctave[(size_t) row] = highestOctave();
    }
    else if (octaveDirectionMode == 4)
    {
        arpeggioOctave[(size_t) row] = randomOctave();
    }
    else
    {
        octaveDirection[(size_t) row] = 1;
        arpeggioOctave[(size_t) row] = lowestOctave();
    }
}

int KeyboardHandler::foldKey (int key, int octave) const noexcept
{
    int out = key + 12 * octave;
    while (out < 0)
        out += 12;
    while (out > 127)
        out -= 12;
    return out;
}

void KeyboardHandler::startArpeggio (int row, int key, int v, int t) noexcept
{
    resetOctave (row);
    const int out = foldKey (key, arpeggioOctave[(size_t) row]);
    arpeggioRestart[(size_t) row] = 1;

    const int remembered = arpeggioKey[(size_t) row] & 0x7FFFFFFF;
    arpeggioKey[(size_t) row] = remembered < 128 ? remembered : key;
    arpeggioOutputKey[(size_t) row] = out;

    if (keyboardMode == 0)
    {
        polyNote (out, v, t, key);
        releaseOthers (out, t);
    }
    else if (keyboardMode == 1)
    {
        dispatchNote (row, out, v, t);
    }
}

void KeyboardHandler::releaseOthers (int key, int t) noexcept
{
    for (int i = 0; i < noteControlCount && i < numNoteControls; ++i)
    {
        const int k = ncKey[(size_t) i];
        if (k == -1 || k == key || ! isKey (k))
            continue;

        const int o = keyOwner[(size_t) k];
        if (o >= 0 && (! hold || arpeggio != 0))
        {
            freeNoteControl (o);
            gateOffAmp (o, 64, t);
            gateOffEnvelope (o, 64, t);
        }
    }
}
