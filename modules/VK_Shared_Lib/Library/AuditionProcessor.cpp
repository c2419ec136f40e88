#include "AuditionProcessor.h"

namespace varnek::lyx
{
AuditionProcessor::~AuditionProcessor()
{
    stopTimer();
}

void AuditionProcessor::sendNoteOff()
{
    keyboardState.noteOff (midiChannel, soundingNote, velocity);
    noteSounding = false;
}

void AuditionProcessor::playAuditionNote()
{
    if (isTimerRunning())
    {
        sendNoteOff();
        stopTimer();
    }

    soundingNote = juce::jlimit (0, 127, noteNumber);
    keyboardState.noteOn (midiChannel, soundingNote, velocity);
    startTimer (getAuditionLength());
    noteSounding = true;
}

void AuditionProcessor::setAuditionModeActive (bool shouldBeActive)
{
    auditionModeActive = shouldBeActive;
    if (shouldBeActive)
        return;

    if (noteSounding.load())
        sendNoteOff();

    if (isTimerRunning())
        stopTimer();
}

void AuditionProcessor::timerCallback()
{
    // Switching the mode off already ended the note; a note started while the mode
    // was off still ends here, so no note is ever left hanging.
    stopTimer();
    if (noteSounding.load())
        sendNoteOff();
}
}
