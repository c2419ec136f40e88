/*
 * Runs a small form with two text boxes, two buttons and a line for an error. Each edit in a box
 * is cleaned by TableFiles and written to the input tree, so a reader of the tree gets text fit
 * for storing while the box keeps what was typed. resized() works out the button strip, and both
 * paint methods then draw from that same rectangle.
 */
#include "TableSaveMenu.h"

#include "TableStorage/TableFiles.h"

TableSaveMenu::TableSaveMenu()
{
    nameBox.setPlaceholderText ("Add Name");
    nameBox.maxLength = TableFiles::maxNameLength;
    notesBox.setPlaceholderText ("Add Notes");
    notesBox.maxLength = TableFiles::maxNotesLength;

    for (auto* box : { &nameBox, &notesBox })
    {
        box->setName ("textbar");
        box->setWantsKeyboardFocus (true);
        box->setHasFocusOutline (true);
    }

    // A name becomes a file name and a list entry: "/" is kept in the box but not in
    // what is stored.
    nameBox.onChange = [this] { input.setProperty ("name", TableFiles::cleanName (nameBox.getText()), nullptr); };
    notesBox.onChange = [this] { input.setProperty ("notes", TableFiles::cleanNotes (notesBox.getText()), nullptr); };
    input.setProperty ("name", juce::String(), nullptr);
    input.setProperty ("notes", juce::String(), nullptr);

    // The element type is spelled out because the pointers have different types, from which auto
    // can't deduce a list.
    for (auto* c : std::initializer_list<juce::Component*> { &nameTitle, &nameBox, &notesTitle, &notesBox, &saveButton, &cancelButton })
        addAndMakeVisible (c);

    errorLabel.setJustificationType (juce::Justification::centred);
    errorLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff8ee9b));
    errorLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (errorLabel);

    setLookAndFeel (&lf);
    GUI_Base::lookAndFeel = &lf;
    rootComponent = this;
    propagateLookAndFeel (*this);
}

TableSaveMenu::~TableSaveMenu()
{
    // lf is a member and is destroyed before the Component base, so the base must let go of it
    // here.
    setLookAndFeel (nullptr);
}

void TableSaveMenu::resized()
{
    const int w = getWidth(), h = getHeight();
    const int s = juce::jmin (h, juce::roundToInt (0.15 * h));
    // At 400 by 300 the strip is 45 high and H is 241: the titles get 38 each, the name box 72 and
    // the notes box the remaining 93.
    buttonStrip = { 0, h - s, w, s };

    const int W = juce::jmax (0, w - 14);
    const int H = juce::jmax (0, h - s - 14);
    const int d = (int) (0.16 * H);

    const int a = juce::jmin (H, d);
    nameTitle.setBounds (7, 7, W, a);
    const int b = juce::jmin ((int) (0.3 * H), H - a);
    nameBox.setBounds (7, 7 + a, W, b);
    const int rest = H - a - b;
    const int c = juce::jmin (rest, d);
    notesTitle.setBounds (7, 7 + a + b, W, c);
    notesBox.setBounds (7, 7 + a + b + c, W, rest - c);

    const int l = juce::jmin (buttonStrip.getWidth(), juce::roundToInt (0.15 * w));
    saveButton.setBounds (buttonStrip.getRight() - l + 6, buttonStrip.getY() + 12, juce::jmax (0, l - 12),
                          juce::jmax (0, buttonStrip.getHeight() - 24));
    const int l2 = juce::jmin (buttonStrip.getWidth() - l, juce::roundToInt (0.15 * w));
    cancelButton.setBounds (buttonStrip.getX() + 6, buttonStrip.getY() + 12, juce::jmax (0, l2 - 12),
                            juce::jmax (0, buttonStrip.getHeight() - 24));
    errorLabel.setBounds (cancelButton.getRight() + 12, buttonStrip.getY() + 12,
                          juce::jmax (0, saveButton.getX() - cancelButton.getRight() - 24), cancelButton.getHeight());
    errorLabel.setFont (juce::Font ((float) juce::jmax (1, cancelButton.getHeight()) * 0.5f));
}

void TableSaveMenu::showError (const juce::String& message)
{
    errorLabel.setText (message, juce::dontSendNotification);
}

void TableSaveMenu::visibilityChanged()
{
    // Hiding clears only the error; the boxes and the input tree are left alone.
    if (! isVisible())
        errorLabel.setText ({}, juce::dontSendNotification);
}

void TableSaveMenu::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (formColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 11.0f);
    g.setColour (juce::Colour (stripColour));
    // The strip uses the form's corner radius so that its bottom corners follow the form's.
    g.fillRoundedRectangle (buttonStrip.toFloat(), 11.0f);
}

void TableSaveMenu::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children so that none of them can cover it. The line is centred on the
    // strip's top edge, so half its thickness lies above.
    g.setColour (juce::Colour (lineColour));
    g.drawLine ((float) buttonStrip.getX(), (float) buttonStrip.getY(), (float) buttonStrip.getRight(),
                (float) buttonStrip.getY(), 3.0f);
}
