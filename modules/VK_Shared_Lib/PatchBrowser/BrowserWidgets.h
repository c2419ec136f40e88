#pragma once

#include "BrowserLookAndFeel.h"

#include <functional>
#include <memory>
#include <vector>

namespace varnek::lyx
{
    // Gives every item of a menu and of its sub-menus, in order, the ids 1, 2, 3 ...
    void numberPopupItems (juce::PopupMenu& menu);

    // A list row's component as a ListBoxModel hands it back: none for a row that does
    // not exist, the existing one brought up to date when it is of the list's own kind,
    // otherwise a new one in its place.
    template <typename RowComponent, typename Update, typename Create>
    juce::Component* reuseRowComponent (bool rowExists, juce::Component* existing, Update&& update, Create&& create)
    {
        if (! rowExists)
        {
            delete existing;
            return nullptr;
        }

        if (auto* rowComponent = dynamic_cast<RowComponent*> (existing))
        {
            update (*rowComponent);
            return rowComponent;
        }

        delete existing;
        return create();
    }

    // A popup menu held by a widget: it shows with its owner's look-and-feel, ticks
    // the item chosen last and answers asynchronously.
    class TransformablePopup
    {
    public:
        TransformablePopup() = default;
        ~TransformablePopup();
        juce::PopupMenu menu;
        juce::Component* owner = nullptr;
        // The standard item height; 0 leaves it to the look-and-feel.
        float itemHeight = 0.0f;
        // The id shown ticked; 0 leaves the items' ticks as they are.
        int currentItem = 0;
        std::function<void (int)> callback;

        // Shows the menu at the mouse and later calls back with the chosen id, or 0
        // when the menu was dismissed.
        void showPopupMenu (std::function<void (int)> resultCallback);

        // The ticks as showPopupMenu sets them, without showing anything.
        void applyCurrentItemTicks();

    private:
        std::function<void (int)> resultHandler;
        // An answer arriving after the holder is gone goes nowhere.
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    };

    // A text box with a placeholder and an optional length limit, shown by a counter
    // ("12/30") in its bottom right corner; its look comes from the browser
    // look-and-feel. The limit holds what the user types or pastes; text the owner
    // sets (a patch's notes) is kept whole, and the counter shows when it is over.
    // Text, placeholder and counter never overlap, nor meet what the owner puts at
    // the box's right edge (setRightReserve). Text wider than the box is marked
    // "..." while the box is not being edited, and shown whole in its tooltip.
    class TextBar : public GUI_Base, public juce::TextEditor
    {
    public:
        TextBar();

        // Stored with one leading blank, which keeps it clear of the box's edge.
        void setPlaceholderText (const juce::String& text);
        // Pixels at the right edge covered by a control of the owner's (an add button).
        void setRightReserve (int pixels);
        // One line that scrolls sideways instead of wrapping (a name, a label).
        void setSingleRow();
        // In a one-line box: a text wider than the line is drawn smaller until it
        // fits, down to this share of the look-and-feel's plain text height at 100 %,
        // and from there goes on to a second line above the counter (a name of its
        // whole limit is seen whole before it is saved).
        void setShrinkToFit (float smallestShareOfPlainHeight);

        void refresh() override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;
        void focusLost (FocusChangeType) override;
        void insertTextAtCaret (const juce::String& text) override;

        // Where the counter, the placeholder and the text are drawn, in the box's own
        // coordinates; the counter's area is empty without a limit.
        juce::Rectangle<int> getCounterArea() const;
        juce::Rectangle<int> getPlaceholderArea() const;
        juce::Rectangle<int> getTextArea() const;
        // Where the text's line is drawn: in a one-line box the top of the text area,
        // which runs over the counter when the line ends above it.
        juce::Rectangle<int> getLineArea() const;
        bool isCounterBesideText() const;
        juce::String getCounterText() const;
        juce::Font getCounterFont() const;
        juce::Font getPlaceholderFont() const;
        bool isOverLimit() const { return maxLength > 0 && getTotalNumChars() > maxLength; }
        // The text runs past what the box shows (and no scroll bar says so).
        bool isTextCut() const;

        std::function<void()> onChange;
        bool isEmpty = true;
        juce::String placeholder;
        // The largest number of characters; 0 means no limit.
        int maxLength = 0;

    protected:
        void handleTextChange();

    private:
        void updateBorder();
        void updateTooltip();
        void updateFont();
        bool layOutLines (const juce::Font&, bool besideCounter);
        bool isShrinking() const { return singleRow && smallestShare > 0.0f; }
        int getLineBottom() const;
        int getLinesBottom() const;

        int rightReserve = 0;
        bool singleRow = false;
        float smallestShare = 0.0f;
        bool counterBeside = false, fitting = false;
    };

    // A button drawn from a black SVG icon, recoloured for its normal, hover and
    // pressed states; the name becomes the tooltip.
    class IconButton : public GUI_Base, public juce::Button
    {
    public:
        IconButton (const char* svgText, size_t svgSize, const juce::String& name);

        void setColours (juce::Colour normal, juce::Colour over, juce::Colour down);
        juce::Colour getNormalColour() const { return colours[0]; }
        juce::Colour getOverColour() const { return colours[1]; }
        juce::Colour getDownColour() const { return colours[2]; }

        void refresh() override;
        void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    private:
        std::unique_ptr<juce::Drawable> source;
        std::unique_ptr<juce::Drawable> states[3];
        juce::Colour colours[3];
    };

    // The search box of a list header: a clear button and a menu choosing which field
    // is searched ("Name", "Author", "Notes").
    class SearchBar : public TextBar
    {
    public:
        SearchBar();

        void paint (juce::Graphics&) override;
        void resized() override;

        std::function<void (int)> onSearchOption;
        IconButton clearButton;
        IconButton optionsButton;
        TransformablePopup optionsPopup;

        // What the options button does; reachable for callers that answer the menu
        // themselves (tests, keyboard handling).
        void handleSearchOption (int itemId);
    };

    // A list's title bar, optionally with a search box in its middle.
    class ListHeader : public GUI_Base, public juce::Component
    {
    public:
        explicit ListHeader (const juce::String& title);

        void paint (juce::Graphics&) override;
        void resized() override;

        // The title as drawn ("   " before it beside the search box) and its font:
        // the title font, smaller where its room would not hold it.
        juce::String getTitleText() const;
        juce::Font getTitleFontToDraw() const;

        // The room the title is centred in: the header, less the search box and
        // the controls its owner lays over it (iconsOver), with a small gap.
        juce::Rectangle<int> getTitleArea() const;
        // Where the title's text itself is drawn, within getTitleArea.
        juce::Rectangle<int> getTitleTextBounds() const;

        // Sibling controls placed over the header (a folder or refresh button): the
        // title keeps clear of those that are visible.
        std::vector<juce::Component::SafePointer<juce::Component>> iconsOver;

        bool searchEnabled = false;
        SearchBar searchBar;
        juce::String title;
        bool useCustomFont = false;
        juce::Font customFont;
    };

    // A label on a bar as wide as its text; cut with "..." when too long.
    class InfoLabel : public GUI_Base, public juce::Label
    {
    public:
        InfoLabel();

        float getTextWidth() const;
        float getRequiredWidth() const;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        std::function<void()> onMouseEnter, onMouseExit;
        bool hoverCallbacksEnabled = false;
        bool multiLine = false;
        bool barOnly = false;
    };

    // A label underlined over its first four fifths.
    class UnderlinedLabel : public juce::Label
    {
    public:
        UnderlinedLabel();
        void paint (juce::Graphics&) override;
    };

    // A white triangle pointing up or, with pointsDown, down.
    class TriangleButton : public juce::ShapeButton
    {
    public:
        TriangleButton();

        // The path of the current fields; owners that change them call setShape with it.
        juce::Path createTrianglePath() const;

        bool pointsDown = false;
        float x = 10.0f, y = 25.0f, width = 45.0f, height = 20.0f;
    };

    // A thin white vertical line at the right edge, between panels.
    class WhiteBorder : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };
}
