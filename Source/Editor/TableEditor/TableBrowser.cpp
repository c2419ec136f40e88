/*
 * Lists saved wavetable and LFO table files beside a waveform preview and the notes of the
 * selected one. Each list view owns a row model that is built on first use, and hands clicks and
 * arrow keys to the browser through callbacks. The browser sends both down one path: scroll the
 * row into view, preview the file, call loadCallback. selectTable() and rescan() stop before the
 * callback, so they change what is shown without loading a table. Everything works on currentList,
 * so showList() has to run before selecting in the other list.
 */
#include "TableBrowser.h"

#include "TableStorage/TableFiles.h"
#include "VK_Shared_Lib/GUI/KitFonts.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

namespace
{
    juce::Colour timesPointEight (juce::Colour c)
    {
        // The casts truncate: 255 becomes 204 and 1 becomes 0. Alpha passes through, so a
        // translucent colour keeps its opacity.
        return juce::Colour ((juce::uint8) (0.8f * c.getRed()), (juce::uint8) (0.8f * c.getGreen()),
                             (juce::uint8) (0.8f * c.getBlue()), c.getAlpha());
    }

    struct TextBarOutline : juce::FocusOutline::OutlineWindowProperties
    {
        TextBarOutline (bool visible, float cornerSize) : isTextBar (visible), corner (cornerSize) {}

        // The bounds are not expanded, so the outline window lies exactly over the component and
        // the line must be drawn inside its edges.
        juce::Rectangle<int> getOutlineBounds (juce::Component& c) override { return c.getScreenBounds(); }

        void drawOutline (juce::Graphics& g, int w, int h) override
        {
            // Other components still get an outline window, which simply stays empty.
            if (! isTextBar)
                return;
            g.setColour (juce::Colour (0xffcccccc));
            // With a 3 px inset the 3 px stroke runs from 1.5 to 4.5 px inside the edge. The jmax
            // calls keep the size from going negative in a component under 6 px.
            g.drawRoundedRectangle (3.0f, 3.0f, (float) juce::jmax (0, w - 6), (float) juce::jmax (0, h - 6), corner, 3.0f);
        }

        bool isTextBar;
        float corner;
    };

    constexpr juce::uint32 lineColour = 0xff83babe;
}

//==============================================================================
TableBrowser_LF::TableBrowser_LF()
{
    // The base wrote its scheme with its own accent; this one's goes in again.
    applyColourScheme();
}

std::unique_ptr<juce::FocusOutline> TableBrowser_LF::createFocusOutlineForComponent (juce::Component& c)
{
    // The component's name decides, and it must match "textbar" exactly.
    return std::make_unique<juce::FocusOutline> (std::make_unique<TextBarOutline> (c.getName() == "textbar", getCornerSize()));
}

void TableBrowser_LF::drawInfoLabel (juce::Graphics& g, juce::Label& label, float, bool multiLine, bool barOnly)
{
    const int W = label.getWidth(), H = label.getHeight();
    g.setColour (getPanelColour());
    // The bar fills the middle 70% of the height and ends 10 px before the right edge: a label 40
    // high gets it from y 6 to y 34.
    g.fillRoundedRectangle (0.0f, 0.15f * (float) H, (float) juce::jmax (0, W - 10), 0.7f * (float) H, getCornerSize());
    if (barOnly)
        return;

    const auto font = getTextFont();
    g.setFont (font);
    g.setColour (label.findColour (juce::Label::textColourId));

    auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    auto text = label.getText();
    if (multiLine)
        area = area.removeFromBottom (juce::jmin (area.getHeight(), (int) (0.85f * (float) H)));
    else
        text = cutToWidth (text, (int) std::ceil (font.getStringWidthFloat (text)), W);

    // The line limit is what fits in whole lines, at least one: an area 100 high with a font of 35
    // allows two. A minimum scale of 1.0 keeps the text from being squeezed.
    g.drawFittedText (text, area, label.getJustificationType(), juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), 1.0f);
    g.setColour (label.findColour (juce::Label::outlineColourId));
    g.drawRect (0, 0, W, H, 1);
}

//==============================================================================
TablePresetListView::TablePresetListView (const juce::String& wildcardToUse, juce::Array<juce::File> foldersToScan)
    : wildcard (wildcardToUse), folders (std::move (foldersToScan))
{
    // Without this the focus grabbed in visibilityChanged() would not land here, and keyPressed()
    // would miss the arrow keys.
    setWantsKeyboardFocus (true);
}

TablePresetList& TablePresetListView::getModel()
{
    if (model == nullptr)
    {
        // updateSize() reads the row count from the model, so the model has to exist first.
        model = std::make_unique<TablePresetList> (wildcard, folders);
        updateSize();
    }
    return *model;
}

void TablePresetListView::refresh()
{
    // Building the model already counts as a scan, so a first refresh does not scan twice.
    if (model == nullptr)
        getModel();
    else
        model->refresh();
    updateSize();
    repaint();
}

void TablePresetListView::updateSize()
{
    // The height is what gives the viewport something to scroll: 20 rows make 900 px. Without a
    // model it is 0, and the width is left alone.
    setSize (getWidth(), (model != nullptr ? model->getNumRows() : 0) * rowHeight);
}

void TablePresetListView::paint (juce::Graphics& g)
{
    if (model == nullptr)
        return;

    auto* lf = dynamic_cast<varnek::lyx::LookAndFeel*> (&getLookAndFeel());
    const auto accent = lf != nullptr ? lf->getAccentColour() : juce::Colour (0xff48f0ef);
    const auto clip = g.getClipBounds();

    // Only rows touching the clip are drawn: a clip from y 100 to 200 starts at row 2 (y 90) and
    // ends with row 4 (y 180).
    for (int i = juce::jmax (0, clip.getY() / rowHeight); i < model->getNumRows() && i * rowHeight < clip.getBottom(); ++i)
    {
        const int y = i * rowHeight;
        const int h = juce::jmin (rowHeight, getHeight() - y);
        const auto w = (float) getWidth();
        // For a full 45 px row the body starts 2.35 px down and is 42.3 px high, which leaves a
        // gap between neighbours. It begins at x -1, just outside the left edge.
        const juce::Rectangle<float> body (-1.0f, (float) y + 0.05f * (float) (h + 2), 0.975f * (w + 2.0f), 0.9f * (float) (h + 2));
        const auto name = model->getRowName (i);
        juce::Font font (varnek::gui::sintonyTypefaceName, (float) (int) (0.8f * (float) h), juce::Font::plain);

        if (model->isCategoryRow (i))
        {
            g.setColour (juce::Colour (0xff2b2b2b));
            g.fillRoundedRectangle (body, 8.0f);
            g.setColour (accent);
            g.setFont (font.boldened());
            g.drawText (name, 5, y, getWidth() - 5, h, juce::Justification::centredLeft, true);
            continue;
        }

        const bool selected = model->getSelectedRow() == i;
        g.setColour (juce::Colour (0xff383838));
        g.fillRoundedRectangle (body, 8.0f);
        if (selected)
        {
            g.setColour (juce::Colours::white);
            g.fillRoundedRectangle (body, 8.0f);
        }
        g.setColour (selected ? juce::Colours::black : findColour (juce::ListBox::textColourId));
        g.setFont (font);
        g.drawText (name, 40, y, juce::jmax (0, getWidth() - 40), h, juce::Justification::centredLeft, true);
    }
}

void TablePresetListView::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double click is dropped here, so the callback runs once; the browser
    // handles the double click itself.
    if (model == nullptr || e.getNumberOfClicks() > 1)
        return;

    const int row = e.y / rowHeight;
    // Read before selectRow(), which may change the selected row. The row >= 0 test keeps a press
    // above the list, such as y -50 giving row -1, from matching a negative "no selection" index.
    const bool alreadySelected = row >= 0 && row == model->getSelectedRow();
    if (model->selectRow (row) || alreadySelected)
    {
        repaint();
        if (onUserSelection)
            onUserSelection();
    }
}

bool TablePresetListView::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent. An arrow with a modifier held is
    // not equal to the plain key, so it passes on too.
    if (key != juce::KeyPress::upKey && key != juce::KeyPress::downKey)
        return false;
    if (onStep)
        onStep (key == juce::KeyPress::upKey ? -1 : 1);
    return true;
}

//==============================================================================
TableBrowser::TableBrowser (juce::Array<juce::File> folders)
    : wavetableList ("*.vkwv", folders), lfoList ("*.vkln", folders)
{
    lf.setColour (juce::ScrollBar::thumbColourId, lf.getAccentColour());
    lf.setColour (juce::ScrollBar::backgroundColourId, timesPointEight (lf.findColour (juce::ResizableWindow::backgroundColourId)));
    setLookAndFeel (&lf);

    for (auto* list : { &wavetableList, &lfoList })
    {
        list->onUserSelection = [this] { selectionChangedByUser(); };
        list->onStep = [this] (int direction) { step (direction); };
        // The browser listens to both lists so that a double click on either reaches
        // mouseDoubleClick().
        list->addMouseListener (this, true);
    }

    viewport.setScrollBarsShown (true, false);
    // False means the viewport does not own the list; both lists are members here and must not be
    // deleted by it.
    viewport.setViewedComponent (currentList, false);
    addAndMakeVisible (viewport);
    addAndMakeVisible (tableHeader);
    addAndMakeVisible (notesHeader);
    addAndMakeVisible (previewDisplay);
    addAndMakeVisible (notes);
    addAndMakeVisible (initButton);
    addAndMakeVisible (closeButton);
    notes.multiLine = true;
    notes.setJustificationType (juce::Justification::topLeft);

    GUI_Base::lookAndFeel = &lf;
    rootComponent = this;
    propagateLookAndFeel (*this);
    setWantsKeyboardFocus (true);
}

TableBrowser::~TableBrowser()
{
    // The look and feel is a member that is destroyed before the Component base, so it has to be
    // detached here.
    for (auto* list : { &wavetableList, &lfoList })
        list->removeMouseListener (this);
    setLookAndFeel (nullptr);
}

void TableBrowser::showList (bool lfo)
{
    currentList = lfo ? &lfoList : &wavetableList;
    // A hidden browser with an unscanned list leaves the scan to visibilityChanged(). For a
    // scanned list getModel() just returns the model.
    if (isShowing() || currentList->hasScanned())
        currentList->getModel();
    // The width comes first because updateSize() keeps it and sets only the height.
    currentList->setSize (viewport.getWidth(), currentList->getHeight());
    currentList->updateSize();
    viewport.setViewedComponent (currentList, false);
    tableHeader.title = lfo ? "LFO Table" : "Wavetable";
    tableHeader.repaint();
}

void TableBrowser::selectTable (const juce::String& name)
{
    // Selecting by name needs the rows, so this scans the folder even while the browser is hidden.
    currentList->getModel().selectByName (name);
    currentList->repaint();
    scrollSelectedIntoView();
    preview();
}

juce::String TableBrowser::getSelectedPath()
{
    // Asking for the path must not trigger a scan, so an unscanned list answers with an empty
    // string.
    return currentList->hasScanned() ? currentList->getModel().getSelectedPath() : juce::String();
}

void TableBrowser::preview()
{
    const auto path = getSelectedPath();
    previewDisplay.showFile (path);
    // With no file selected the tree is invalid, its property reads as empty, and the notes of the
    // previous file are cleared.
    const auto tree = path.isNotEmpty() ? varnek::loadGzippedValueTree (juce::File (path), TableFiles::getReadLimits())
                                        : juce::ValueTree();
    notes.setText (tree.getProperty ("notes").toString(), juce::dontSendNotification);
    notes.repaint();
}

void TableBrowser::rescan()
{
    currentList->refresh();
    // The refresh may have dropped the selected file, so preview and notes are read again from
    // whatever is selected now.
    preview();
}

void TableBrowser::selectionChangedByUser()
{
    scrollSelectedIntoView();
    preview();
    if (loadCallback)
        loadCallback();
}

void TableBrowser::scrollSelectedIntoView()
{
    if (! currentList->hasScanned())
        return;
    const int row = currentList->getModel().getSelectedRow();
    if (row < 0)
        return;
    // The whole row comes into view, at the edge it was beyond.
    const int top = row * TablePresetListView::rowHeight, bottom = top + TablePresetListView::rowHeight;
    // In a view 400 high at position 0, row 10 spans 450 to 495, so the view moves to 95. A row
    // already fully inside causes no scrolling.
    const auto view = viewport.getViewArea();
    if (top < view.getY())
        viewport.setViewPosition (view.getX(), top);
    else if (bottom > view.getBottom())
        viewport.setViewPosition (view.getX(), bottom - view.getHeight());
}

void TableBrowser::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The browser's own double clicks arrive here as well, so the component is checked. On a
    // preset row the first press has already loaded the file, and closing is all that is left.
    if (e.eventComponent == currentList)
        setVisible (false);
}

void TableBrowser::visibilityChanged()
{
    if (! isVisible())
        return;

    // The first showing is when the folder is read, not the editor's construction.
    if (! currentList->hasScanned())
    {
        // The scan sets the row count, so the layout and the preview follow it.
        currentList->getModel();
        resized();
        preview();
    }
    // A visible browser may still sit in a hidden parent, and focus can only be grabbed by a
    // component that is on screen.
    if (isShowing())
        currentList->grabKeyboardFocus();
}

void TableBrowser::paint (juce::Graphics& g)
{
    g.setColour (timesPointEight (lf.findColour (juce::ResizableWindow::backgroundColourId)));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 11.0f);
    g.fillRoundedRectangle (bottomBar.toFloat(), 11.0f);
    g.setColour (juce::Colour (lineColour));
    g.drawLine ((float) bottomBar.getX(), (float) bottomBar.getY(), (float) bottomBar.getRight(), (float) bottomBar.getY(), 3.0f);
}

bool TableBrowser::keyPressed (const juce::KeyPress& key)
{
    // Catches the arrows when the focus is in the browser but outside the list, which handles its
    // own.
    if (key == juce::KeyPress::upKey)
        step (-1);
    else if (key == juce::KeyPress::downKey)
        step (1);
    else
        return false;
    return true;
}

void TableBrowser::step (int direction)
{
    // When the model reports no move, the current file is neither previewed nor loaded again.
    if (currentList->getModel().moveSelection (direction))
    {
        currentList->repaint();
        selectionChangedByUser();
    }
}

void TableBrowser::resized()
{
    // At 1000 by 600 the bottom bar is 72 high, the left column 400 wide and the right one 580.
    // The content height is 508, the header 50, and both columns end at y 518, 10 px above the
    // bar.
    const int W = getWidth(), H = getHeight();
    const int c = juce::jmin (H, juce::roundToInt (0.12f * (float) H));
    bottomBar = { 0, H - c, W, c };

    const int L = juce::jmax (0, juce::jmin (W - 20, juce::roundToInt (0.4f * (float) W)));
    const int R = juce::jmax (0, W - 20 - L);
    const int ch = juce::jmax (0, H - c - 20);
    const int hh = juce::jmin (ch, (int) (0.1f * (float) ch));
    tableHeader.setBounds (10, 10, L, hh);

    // Both lists get the width, so the one not on view is ready when showList() swaps it in.
    for (auto* list : { &wavetableList, &lfoList })
    {
        list->setSize (L, list->getHeight());
        list->updateSize();
    }
    viewport.setBounds (10, 10 + hh, L, ch - hh);

    const int g = juce::jmin (ch, (int) (0.8f * (float) hh));
    int rest = ch - g;
    // The preview takes 60% of what is left under the gap g: in the example 280 of 468, with the
    // notes header and text sharing the other 188.
    const int v = juce::jmin (rest, (int) (0.6f * (float) rest));
    previewDisplay.setBounds (L + 10, g + 10, R, v);
    rest -= v;
    const int n = juce::jmin (rest, hh);
    notesHeader.setBounds (L + 10, g + v + 20, R, n);
    notes.setBounds (L + 10, g + v + 10 + n, R, juce::jmax (0, rest - n));

    const int t = juce::jmin (W, juce::roundToInt (0.15f * (float) W));
    initButton.setBounds (6, bottomBar.getY() + 12, juce::jmax (t - 12, 0), juce::jmax (c - 24, 0));
    const int closeWidth = juce::jmax (juce::jmin (W - t, juce::roundToInt (0.15f * (float) W)) - 12, 0);
    closeButton.setBounds (juce::Rectangle<int> (closeWidth, juce::jmax (c - 24, 0)).withCentre (bottomBar.getCentre()));
}
