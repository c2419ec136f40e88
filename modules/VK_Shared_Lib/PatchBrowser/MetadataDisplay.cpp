/*
 * Shows the details of the selected library entry and lets long notes unfold over the tags. An
 * entry comes in through patchSelected and showEntry, which clears the old texts, fills the labels
 * and ends in setTags; that lays the display out again, because tag widths depend on their texts.
 * Pointer events from the display and its children meet in followPointer, which asks showFullNotes
 * to open or close the notes. The layout leaves its result in tagsOverflow, so closing the notes
 * can bring the "+N" mark back without measuring again.
 */
#include "MetadataDisplay.h"

#include <cmath>

namespace varnek::lyx
{
NotesView::NotesView() : juce::TextEditor ({}, 0)
{
    setMultiLine (true, true);
    setReadOnly (true);
    setCaretVisible (false);
    setScrollbarsShown (true);
    setPopupMenuEnabled (false);
    setIndents (8, 6);
}

void NotesView::refresh()
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    const auto& lf = *GUI_Base::lookAndFeel;
    setColour (juce::TextEditor::backgroundColourId, lf.getPanelColour().brighter (0.1f));
    setColour (juce::TextEditor::textColourId, lf.findColour (juce::Label::textColourId));
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // In a TextEditor, setFont affects text inserted from now on; applyFontToAllText then brings
    // the text already there to the same font.
    setFont (lf.getTextFont());
    applyFontToAllText (getFont());
}

int NotesView::getWholeTextHeight()
{
    // The indent counts above and below, with two pixels to spare: 60 px of text with an indent of
    // 6 gives 74.
    return getTextHeight() + 2 * getTopIndent() + 2;
}

//==============================================================================
MetadataDisplay::MetadataDisplay (MDL_Manager* lib)
    : library (lib)
{
    const std::tuple<UnderlinedLabel*, InfoLabel*, const char*> pairs[] = {
        { &nameHeader, &nameValue, "Patch Name" },
        { &authorHeader, &authorValue, "Patch Author" },
        { &notesHeader, &notesValue, "Patch Notes" },
    };
    for (const auto& [header, value, text] : pairs)
    {
        addAndMakeVisible (*header);
        header->setText (text, juce::dontSendNotification);
        addAndMakeVisible (*value);
    }

    addAndMakeVisible (tagsHeader);
    tagsHeader.setText ("Patch Tags", juce::dontSendNotification);
    for (auto& tag : tagLabels)
        addAndMakeVisible (tag);

    // Starts hidden; layOutTags shows it once some tags do not fit.
    addChildComponent (moreTags);

    // The whole notes show while the pointer rests on their first line or on the
    // notes themselves, which take the wheel to scroll long texts.
    addChildComponent (fullNotes);
    // With nested children included, the display can hear its own events twice, once directly and
    // once as listener. That does no harm, since showFullNotes returns early when nothing changes.
    addMouseListener (this, true);

    if (library != nullptr)
        library->addListener (this);
}

MetadataDisplay::~MetadataDisplay()
{
    if (library != nullptr)
        library->removeListener (this);
}

void MetadataDisplay::refresh()
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    fitHeadings();

    const auto text = GUI_Base::lookAndFeel->getTextFont();
    for (auto* label : { &nameValue, &authorValue, &notesValue })
    {
        label->GUI_Base::lookAndFeel = GUI_Base::lookAndFeel;
        label->setFont (text);
    }
    for (auto& tag : tagLabels)
    {
        tag.GUI_Base::lookAndFeel = GUI_Base::lookAndFeel;
        tag.setFont (text);
    }
    moreTags.GUI_Base::lookAndFeel = GUI_Base::lookAndFeel;
    moreTags.setFont (text);
    // The notes keep a look-and-feel pointer of their own, and their refresh returns at once while
    // it is null, so it is handed over first.
    fullNotes.GUI_Base::lookAndFeel = GUI_Base::lookAndFeel;
    fullNotes.refresh();
}

void MetadataDisplay::fitHeadings()
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    // A heading grows with the font scale only as far as its row holds it; its
    // underline takes the row's bottom fifth.
    for (auto* heading : { &nameHeader, &authorHeader, &notesHeader, &tagsHeader })
    {
        // The label's border is taken off first, so the font is fitted to the room the text really
        // has: 30 px of inner height allows a font of at most 24.
        const auto area = heading->getBorderSize().subtractedFrom (heading->getLocalBounds());
        heading->setFont (LookAndFeel::fitFont (GUI_Base::lookAndFeel->getTitleFont(), heading->getText(), (float) area.getWidth(),
                                                0.8f * (float) area.getHeight()));
    }
}

void MetadataDisplay::refreshLayout()
{
    // Setting unchanged bounds repaints nothing, so after a change of font scale alone the
    // children have to be repainted explicitly.
    for (auto* c : getChildren())
        c->repaint();
    resized();
}

void MetadataDisplay::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));
}

void MetadataDisplay::resized()
{
    const int W = getWidth(), H = getHeight();
    const float w = (float) W, h = (float) H;

    const int m = (int) (0.025f * w);
    const int x0 = juce::jmin (W, (int) (0.3f * w));
    // At 400 x 100 the margin is 10, the right part starts at x = 120 and the left column is 110
    // wide. Its rows take 20, 25, 5, 20 and 25 px, which leaves 5 px free at the bottom.
    const int lw = juce::jmax (0, juce::jmin (W - m, x0 - m));

    // The left column takes its heights from the top, each capped by what is left.
    int y = 0;
    auto stack = [&] (juce::Component* c, int height)
    {
        const int taken = juce::jmax (0, juce::jmin (H - y, height));
        if (c != nullptr)
            c->setBounds (m, y, lw, taken);
        y += taken;
    };
    stack (&nameHeader, (int) (0.2f * h));
    stack (&nameValue, (int) (0.25f * h));
    // A null component takes its height without placing anything: the gap between name and author.
    stack (nullptr, (int) (0.05f * h));
    stack (&authorHeader, (int) (0.2f * h));
    stack (&authorValue, (int) (0.25f * h));

    // Half of the left part's width is kept free at the right of the notes, and the headings stop
    // that much earlier again. For a width of 400 the half is 60, the notes get 280 - 60 = 220 and
    // the headings 160.
    const int half = (int) (0.3f * w * 0.5f);
    const int wn = (W - x0) - juce::jmin (W - x0, half);
    const int wh = wn - juce::jmin (wn, half);
    const int headerH = juce::jmin (H, (int) (0.2f * h));

    notesHeader.setBounds (x0, 0, wh, headerH);
    notesValue.setBounds (x0, (int) (0.2f * h), wn, (int) (0.25f * h));
    const int tagsY = (int) (0.2f * h) + (int) (0.3f * h);
    tagsHeader.setBounds (x0, tagsY, wh, juce::jmax (0, juce::jmin (H - tagsY, headerH)));

    // Order matters: the full notes start at the bottom of the notes heading, and fitHeadings
    // measures the headings, so both need the bounds set above.
    layOutFullNotes();
    layOutTags();
    fitHeadings();
}

void MetadataDisplay::layOutFullNotes()
{
    // From the first line, under the heading that names the notes, to the bottom at
    // most; as tall as the text needs.
    const int W = getWidth(), H = getHeight();
    const int x0 = juce::jmin (W, (int) (0.3f * (float) W));
    const int wn = (W - x0) - juce::jmin (W - x0, (int) (0.3f * (float) W * 0.5f));
    const int top = juce::jmin (H, notesHeader.getBottom());
    const int room = juce::jmax (0, H - top);
    // The final width goes in first, because wrapping decides how tall the text is; the height is
    // then cut down to what is needed.
    fullNotes.setBounds (x0, top, wn, room);
    int height = fullNotes.getWholeTextHeight();
    if (height > room)
    {
        // Scrolled: whole lines only, none cut through at the bottom edge (the text
        // keeps its indent at the top only; below, the next line follows at once).
        const float line = fullNotes.getFont().getHeight();
        const int indent = fullNotes.getTopIndent() + 1;
        // With 80 px of room, an indent of 7 and lines of 16 px, 73 / 16 gives 4 whole lines and a
        // height of 7 + 64 = 71. At least one line is counted, also for a font without height.
        const int lines = line > 0.0f ? juce::jmax (1, (int) ((float) (room - indent) / line)) : 1;
        height = juce::jmin (room, indent + (int) std::ceil ((float) lines * line));
    }
    fullNotes.setSize (wn, height);
}

void MetadataDisplay::layOutTags()
{
    const int W = getWidth(), H = getHeight();
    const int tagY = (int) (0.7f * (float) H), tagH = (int) (0.25f * (float) H);
    const int start = (int) (0.3f * (float) W);

    // Measured at the row's height, in the font they are drawn in.
    std::array<int, numTagLabels> widths {};
    for (size_t i = 0; i < widths.size(); ++i)
    {
        tagLabels[i].setSize (tagLabels[i].getWidth(), tagH);
        widths[i] = (int) (tagLabels[i].getRequiredWidth() + 10.0f);
    }

    // Returns the index of the first tag that does not fit. With the row from 120 to 400 and
    // widths 90, 100, 80 and 60, the right edge moves to 210, 310 and 390; the fourth would reach
    // 450, so the result is 3. It stops there even if a later, narrower tag would fit. The first
    // tag is never tested.
    auto hiddenFrom = [&] (int reserve)
    {
        int right = start, i = 0;
        for (; i < numTagLabels; ++i)
        {
            if (i > 0 && right + widths[(size_t) i] > W - reserve)
                break;
            right += widths[(size_t) i];
        }
        return i;
    };
    // Empty labels are skipped, so unused slots neither count towards "+N" nor appear in its
    // tooltip.
    auto namedAfter = [&] (int first)
    {
        juce::StringArray names;
        for (int i = first; i < numTagLabels; ++i)
            if (tagLabels[(size_t) i].getText().isNotEmpty())
                names.add (tagLabels[(size_t) i].getText());
        return names;
    };

    // Where some do not fit, the mark takes its room from the row's end and
    // fewer tags stay; the first tag always shows, cut with "..." if it must be.
    int shown = hiddenFrom (0);
    auto hidden = namedAfter (shown);
    if (! hidden.isEmpty())
    {
        // The mark's width depends on the number it shows, and making room for it can hide more
        // tags. In the example above, a 30 px mark pushes out the third tag as well, so "+1"
        // becomes "+2"; the second pass measures with that new count.
        for (int pass = 0; pass < 2; ++pass)
        {
            moreTags.setText ("+" + juce::String (hidden.size()), juce::dontSendNotification);
            moreTags.setSize (moreTags.getWidth(), tagH);
            shown = hiddenFrom ((int) (moreTags.getRequiredWidth() + 10.0f));
            hidden = namedAfter (shown);
        }
    }

    int right = start;
    for (int i = 0; i < numTagLabels; ++i)
    {
        auto& tag = tagLabels[(size_t) i];
        if (i >= shown)
        {
            // Moved out of view instead of made invisible, because showFullNotes switches the
            // visibility of all tag labels together and would bring them back.
            tag.setBounds (2 * W, 2 * H, 0, 0);
            continue;
        }
        tag.setBounds (right, tagY, juce::jmax (0, juce::jmin (widths[(size_t) i], W - right)), tagH);
        right = tag.getRight();
    }

    tagsOverflow = ! hidden.isEmpty();
    moreTags.setVisible (tagsOverflow && ! fullNotes.isVisible());
    moreTags.setTooltip (hidden.joinIntoString (", "));
    if (! hidden.isEmpty())
        moreTags.setBounds (right, tagY, juce::jmax (0, juce::jmin ((int) (moreTags.getRequiredWidth() + 10.0f), W - right)), tagH);
}

void MetadataDisplay::patchSelected (juce::ValueTree& entry)
{
    if ((bool) entry.getProperty ("selected", false))
        showEntry (entry);
}

void MetadataDisplay::patchRemoved (juce::ValueTree&)
{
    clearDisplay();
}

void MetadataDisplay::showEntry (const juce::ValueTree& entry)
{
    // Clearing first matters: setTags writes just as many labels as it is given tags, so a patch
    // with 5 tags would otherwise keep the rest of an earlier patch's 12.
    clearDisplay();
    nameValue.setText (entry.getProperty ("name").toString(), juce::dontSendNotification);
    authorValue.setText (entry.getProperty ("author").toString(), juce::dontSendNotification);

    const auto notes = entry.getProperty ("notes").toString();
    setNotes (notes);
    fullNotes.setText (notes, false);

    juce::StringArray tags;
    tags.add (entry.getProperty ("category").toString());
    tags.add (entry.getProperty ("types").toString());
    // Category and "types" always take the first two slots, empty or not. The numbered keys can
    // add twenty more, 22 in total, of which setTags shows the first 20.
    for (const char* base : { "types", "timbres" })
        for (int i = 0; i < 10; ++i)
        {
            const juce::Identifier key (juce::String (base) + juce::String (i));
            if (entry.hasProperty (key))
                tags.add (entry.getProperty (key).toString());
        }
    setTags (tags);
}

void MetadataDisplay::clearDisplay()
{
    nameValue.setText ({}, juce::dontSendNotification);
    authorValue.setText ({}, juce::dontSendNotification);
    setNotes ({});
    fullNotes.setText ({}, false);
    showFullNotes (false);
    for (auto& tag : tagLabels)
        tag.setText ({}, juce::dontSendNotification);
}

void MetadataDisplay::setNotes (const juce::String& notes)
{
    juce::StringArray lines;
    lines.addLines (notes);
    // Empty notes yield no lines at all, hence the test before taking the first.
    notesValue.setText (lines.isEmpty() ? juce::String() : lines[0], juce::dontSendNotification);
}

void MetadataDisplay::setTags (const juce::StringArray& tags)
{
    for (int i = 0; i < juce::jmin (tags.size(), numTagLabels); ++i)
        tagLabels[(size_t) i].setText (tags[i].removeCharacters (",").trim(), juce::dontSendNotification);
    // New texts mean new widths, so the row is measured again.
    resized();
}

bool MetadataDisplay::notesNeedExpanding() const
{
    const auto notes = fullNotes.getText();
    if (notes.isEmpty())
        return false;
    // Line breaks at the end do not count as more text: "Soft pad" followed by an empty line stays
    // closed, unless that one line is wider than its label.
    return notes.trimEnd() != notesValue.getText()
           || notesValue.getTextWidth() > (float) (notesValue.getWidth() - notesValue.getBorderSize().getRight());
}

void MetadataDisplay::showFullNotes (bool expand)
{
    expand = expand && notesNeedExpanding();
    if (expand == fullNotes.isVisible())
        return;

    if (expand)
    {
        // Laid out before it is shown, and moved to the top so that earlier scrolling does not
        // carry over.
        layOutFullNotes();
        fullNotes.moveCaretToTop (false);
    }
    fullNotes.setVisible (expand);
    notesValue.barOnly = expand;
    notesValue.repaint();
    // The open notes can reach down over the tag row, so its heading, tags and mark give way and
    // return when the notes close.
    tagsHeader.setVisible (! expand);
    for (auto& tag : tagLabels)
        tag.setVisible (! expand);
    moreTags.setVisible (! expand && tagsOverflow);
}

void MetadataDisplay::mouseEnter (const juce::MouseEvent& e) { followPointer (e); }
void MetadataDisplay::mouseMove (const juce::MouseEvent& e) { followPointer (e); }
void MetadataDisplay::mouseExit (const juce::MouseEvent& e) { followPointer (e); }

void MetadataDisplay::followPointer (const juce::MouseEvent& e)
{
    // Events of every child arrive here; where the pointer is decides, not which
    // child reported it (leaving the first line for the notes over it keeps them).
    const auto p = e.getEventRelativeTo (this).position.toInt();
    // The area of the notes counts just while they are open; otherwise resting on the tags beneath
    // would unfold them.
    const bool overNotes = fullNotes.isVisible() && fullNotes.getBounds().contains (p);
    showFullNotes (getLocalBounds().contains (p) && (notesValue.getBounds().contains (p) || overNotes));
}
}
