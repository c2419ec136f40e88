#include "MetadataDisplay.h"

namespace varnek::lyx
{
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

    notesValue.hoverCallbacksEnabled = true;
    notesValue.onMouseEnter = [this] { showFullNotes (true); };
    notesValue.onMouseExit = [this] { showFullNotes (false); };

    addChildComponent (fullNotes);
    fullNotes.setInterceptsMouseClicks (false, true);
    fullNotes.multiLine = true;
    fullNotes.setJustificationType (juce::Justification::topLeft);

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
    for (auto* label : { &nameValue, &authorValue, &notesValue, &fullNotes })
    {
        label->GUI_Base::lookAndFeel = GUI_Base::lookAndFeel;
        label->setFont (text);
    }
    for (auto& tag : tagLabels)
    {
        tag.GUI_Base::lookAndFeel = GUI_Base::lookAndFeel;
        tag.setFont (text);
    }
}

void MetadataDisplay::fitHeadings()
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    // A heading grows with the font scale only as far as its row holds it; its
    // underline takes the row's bottom fifth.
    for (auto* heading : { &nameHeader, &authorHeader, &notesHeader, &tagsHeader })
    {
        const auto area = heading->getBorderSize().subtractedFrom (heading->getLocalBounds());
        heading->setFont (LookAndFeel::fitFont (GUI_Base::lookAndFeel->getTitleFont(), heading->getText(), (float) area.getWidth(),
                                                0.8f * (float) area.getHeight()));
    }
}

void MetadataDisplay::refreshLayout()
{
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
    stack (nullptr, (int) (0.05f * h));
    stack (&authorHeader, (int) (0.2f * h));
    stack (&authorValue, (int) (0.25f * h));

    const int half = (int) (0.3f * w * 0.5f);
    const int wn = (W - x0) - juce::jmin (W - x0, half);
    const int wh = wn - juce::jmin (wn, half);
    const int headerH = juce::jmin (H, (int) (0.2f * h));

    notesHeader.setBounds (x0, 0, wh, headerH);
    notesValue.setBounds (x0, (int) (0.2f * h), wn, (int) (0.25f * h));
    fullNotes.setBounds (x0, (int) (0.1f * h), wn, (int) (0.95f * h));
    const int tagsY = (int) (0.2f * h) + (int) (0.3f * h);
    tagsHeader.setBounds (x0, tagsY, wh, juce::jmax (0, juce::jmin (H - tagsY, headerH)));

    const int tagY = (int) (0.7f * h), tagH = (int) (0.25f * h);
    int right = (int) (0.3f * w);
    bool outOfView = false;
    for (int i = 0; i < numTagLabels; ++i)
    {
        auto& tag = tagLabels[(size_t) i];
        const float tagW = tag.getRequiredWidth() + 10.0f;

        if (i > 0 && (outOfView || (float) right + tagW > w))
        {
            // The first tag that does not fit and every tag after it leave the view.
            outOfView = true;
            tag.setBounds (2 * W, 2 * H, 0, 0);
            continue;
        }

        tag.setBounds (right, tagY, (int) tagW, tagH);
        right = tag.getRight();
    }

    fitHeadings();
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
    clearDisplay();
    nameValue.setText (entry.getProperty ("name").toString(), juce::dontSendNotification);
    authorValue.setText (entry.getProperty ("author").toString(), juce::dontSendNotification);

    const auto notes = entry.getProperty ("notes").toString();
    setNotes (notes);
    fullNotes.setText (notes, juce::dontSendNotification);

    juce::StringArray tags;
    tags.add (entry.getProperty ("category").toString());
    tags.add (entry.getProperty ("types").toString());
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
    for (auto& tag : tagLabels)
        tag.setText ({}, juce::dontSendNotification);
}

void MetadataDisplay::setNotes (const juce::String& notes)
{
    juce::StringArray lines;
    lines.addLines (notes);
    notesValue.setText (lines.isEmpty() ? juce::String() : lines[0], juce::dontSendNotification);
}

void MetadataDisplay::setTags (const juce::StringArray& tags)
{
    for (int i = 0; i < juce::jmin (tags.size(), numTagLabels); ++i)
        tagLabels[(size_t) i].setText (tags[i].removeCharacters (",").trim(), juce::dontSendNotification);
    resized();
}

void MetadataDisplay::showFullNotes (bool expand)
{
    if (notesValue.getTextWidth() <= (float) (notesValue.getWidth() - notesValue.getBorderSize().getRight()))
        return;

    fullNotes.setVisible (expand);
    notesValue.barOnly = expand;
    notesValue.repaint();
    tagsHeader.setVisible (! expand);
    for (auto& tag : tagLabels)
        tag.setVisible (! expand);
}
}
