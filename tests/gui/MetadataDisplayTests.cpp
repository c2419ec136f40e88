/*
 * Checks a panel that shows the metadata of the patch selected in a library: name, author, notes
 * and up to twenty tags. The fixture gives each test a scratch folder, a library, the display and
 * a window to hold it. Most tests add an entry with its file, select it by path and then read the
 * display's labels, while the tag tests also hand tags to the display directly. They cover which
 * tags fit in the row, notes that expand under the pointer, and clearing after a removal.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "Scratch.h"

#include "VK_Shared_Lib/PatchBrowser/MetadataDisplay.h"

#include <gtest/gtest.h>

using namespace varnek::lyx;
using tvxtest::pumpMessagesUntil;

namespace
{
    using Window = tvxtest::gui::DarkWindow;

    class MetadataDisplayTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = tvxtest::makeScratchFolder ("metadata-display");
            library = std::make_unique<MDL_Manager> (folder.getChildFile ("library.mdl"), nullptr);
            display = std::make_unique<MetadataDisplay> (library.get());
            // The look and feel is set twice, through the pointer in GUI_Base and through JUCE's
            // own setter. Both refer to the fixture's object, which therefore has to outlive the
            // display.
            display->GUI_Base::lookAndFeel = &lf;
            display->setLookAndFeel (&lf);
            display->propagateLookAndFeel (*display);
            display->refresh();
            // The 1000 pixels are the right-hand limit that the tag tests measure against.
            window.setSize (1000, 150);
            display->setBounds (0, 0, 1000, 150);
            window.addAndMakeVisible (*display);
        }

        void TearDown() override
        {
            window.removeFromDesktop();
            // JUCE wants no component to use a look and feel when that is destroyed, so it is
            // detached first. The display was given a plain pointer to the library and goes before
            // it, and the folder with the library's file goes last.
            display->setLookAndFeel (nullptr);
            display.reset();
            library.reset();
            folder.deleteRecursively();
        }

        juce::ValueTree add (const juce::String& name, const juce::NamedValueSet& properties)
        {
            // Only an entry whose file exists can be selected.
            const auto file = folder.getChildFile (name + ".xml");
            EXPECT_TRUE (file.create());
            juce::ValueTree entry ("Patch", { { "name", name }, { "path", file.getFullPathName() } });
            // Set after the name and path, so a property with one of those names would replace the
            // value given above.
            for (const auto& p : properties)
                entry.setProperty (p.name, p.value, nullptr);
            library->addEntry (entry);
            // A ValueTree is a handle to shared data, so the caller gets the same node that went
            // to the library and can use it for a removal later.
            return entry;
        }

        // Builds the path just as add() does, so the name has to be one that was added before.
        void select (const juce::String& name) { library->setSelectedPatch (folder.getChildFile (name + ".xml").getFullPathName()); }

        // Joins the texts of all labels, used or not, so empty ones show up as neighbouring bars.
        juce::String tags() const
        {
            juce::StringArray texts;
            for (const auto& t : display->tagLabels)
                texts.add (t.getText());
            return texts.joinIntoString ("|");
        }

        juce::File folder;
        LookAndFeel lf;
        std::unique_ptr<MDL_Manager> library;
        std::unique_ptr<MetadataDisplay> display;
        Window window;
    };

    // Types and timbres are added in turn (T0, M0, T1, M1), so a display that lists the types
    // before the timbres must have grouped them itself.
    juce::NamedValueSet tenAndTen()
    {
        juce::NamedValueSet set;
        set.set ("category", "Pad");
        set.set ("author", "Studio A");
        set.set ("notes", "Soft");
        for (int i = 0; i < 10; ++i)
        {
            set.set ("types" + juce::String (i), "T" + juce::String (i));
            set.set ("timbres" + juce::String (i), "M" + juce::String (i));
        }
        return set;
    }
}

TEST_F (MetadataDisplayTest, ShowsTheSelectedPatchAndTwentyOfItsTags)
{
    EXPECT_EQ (display->nameHeader.getText(), "Patch Name");
    EXPECT_EQ (display->authorHeader.getText(), "Patch Author");
    EXPECT_EQ (display->notesHeader.getText(), "Patch Notes");
    EXPECT_EQ (display->tagsHeader.getText(), "Patch Tags");

    add ("Full", tenAndTen());
    select ("Full");
    EXPECT_EQ (display->nameValue.getText(), "Full");
    // That makes 1 + 1 + 10 + 8 = 20 labels, so M8 and M9 are left out.
    EXPECT_EQ (display->authorValue.getText(), "Studio A");
    // Category, the (split away) "types" text, ten types, then the timbres up to twenty.
    EXPECT_EQ (tags(), "Pad||T0|T1|T2|T3|T4|T5|T6|T7|T8|T9|M0|M1|M2|M3|M4|M5|M6|M7");

    // Commas go and blanks are trimmed.
    display->setTags ({ " a,b ", "c" });
    EXPECT_EQ (display->tagLabels[0].getText(), "ab");
}

TEST_F (MetadataDisplayTest, TagsThatDoNotFitLeaveTheViewFromTheFirstOnwardAndAreCounted)
{
    // "placed" counts the labels that are in the row, including ones without a tag, and "mark" is
    // the text for those left out, empty if there are none.
    struct Case { juce::StringArray tags; int placed; const char* mark; };
    // Labels without a tag stay in the row as well, so three short tags still give 20. In the
    // third case the wide tag is the misfit: "Pad" and "Bass" stay, and "+2" stands for the wide
    // one and "Lead", even though "Lead" is short.
    const Case cases[] = {
        { { "", "" }, 20, "" },    // empty labels take 10 pixels each
        { { "Pad", "Bass", "Lead" }, 20, "" },
        { { "Pad", "Bass", juce::String::repeatedString ("Wide ", 40), "Lead" }, 2, "+2" },   // nothing after the first misfit
        { { "Pad", juce::String::repeatedString ("Wide ", 40), "Bass" }, 1, "+2" },
        { { juce::String::repeatedString ("Wide ", 60), "Short" }, 1, "+1" },   // tag 0 is always placed
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tags.joinIntoString ("|"));
        // Starts from a cleared display, so positions and the mark from the case before can't
        // carry over.
        display->clearDisplay();
        display->setTags (c.tags);

        int placed = 0;
        // A label that is left out is parked at (2000, 300) with no size, outside the 1000 by 150
        // display. Any other bounds count as placed.
        for (const auto& tag : display->tagLabels)
            placed += tag.getBounds() == juce::Rectangle<int> (2000, 300, 0, 0) ? 0 : 1;
        EXPECT_EQ (placed, c.placed);

        const auto& first = display->tagLabels[0];
        EXPECT_EQ (first.getX(), 300);
        EXPECT_EQ (first.getY(), 105);
        if (c.tags[0].isEmpty())
        {
            // An empty label takes 10 pixels, so the second starts at 300 + 10 = 310.
            EXPECT_EQ (first.getWidth(), 10);
            EXPECT_EQ (display->tagLabels[1].getX(), 310);
        }
        // Starts at 1 because each label is compared with the one before it: they touch, without a
        // gap.
        for (int i = 1; i < c.placed; ++i)
            EXPECT_EQ (display->tagLabels[(size_t) i].getX(), display->tagLabels[(size_t) i - 1].getRight());

        // What does not fit is said: "+N" after the last tag shown, inside the row.
        const juce::String mark (c.mark);
        ASSERT_EQ (display->moreTags.isVisible(), mark.isNotEmpty());
        if (mark.isEmpty())
            continue;
        EXPECT_EQ (display->moreTags.getText(), mark);
        // Together with the two limits below, this means that even an overlong first tag has to
        // end early enough to leave room for the mark.
        EXPECT_EQ (display->moreTags.getX(), display->tagLabels[(size_t) c.placed - 1].getRight());
        EXPECT_LE (display->moreTags.getRight(), display->getWidth());
        EXPECT_LE (display->tagLabels[(size_t) c.placed - 1].getRight(), display->getWidth());
    }
}

TEST_F (MetadataDisplayTest, NotesLongerThanTheirFirstLineExpandOnHoverOnly)
{
    // The pointer can only hover over a window that is showing.
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (window));
    struct Case { const char* notes; bool expands; };
    const Case cases[] = {
        { "", false },
        // A second line is more than the first line shows: it expands too.
        { "Fits.\nA second line that is much longer than the notes label could ever show in one go, really.", true },
        { "Fits.", false },
        { "A first line that is much longer than the notes label could ever show in one go, really, truly long.", true },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        // The notes text names the failing case in the output.
        SCOPED_TRACE (c.notes);
        // A fresh name for each case, N0, N1 and so on, gives it a file, an entry and a selection
        // of its own.
        const auto name = "N" + juce::String (n++);
        add (name, { { "notes", c.notes } });
        select (name);

        tvxtest::gui::Mouse mouse;
        // Starts on another label, so that the next move really enters the notes.
        mouse.move (display->nameValue, { 5.0f, 5.0f });
        mouse.move (display->notesValue, { 5.0f, 5.0f });
        // The expanded notes and the tags header take turns: exactly one of them is visible.
        EXPECT_EQ (display->fullNotes.isVisible(), c.expands);
        EXPECT_EQ (display->tagsHeader.isVisible(), ! c.expands);
        // The full text is filled in even when it doesn't expand.
        EXPECT_EQ (display->fullNotes.getText(), c.notes);

        // The pointer may go on from the first line to read (and scroll) the notes.
        if (c.expands)
        {
            // Aims 4 pixels above the lower edge, away from the first line, so the expanded notes
            // have to stay open by themselves.
            mouse.move (display->fullNotes, { 20.0f, (float) display->fullNotes.getHeight() - 4.0f });
            EXPECT_TRUE (display->fullNotes.isVisible());
        }

        // Leaving both the first line and the expanded notes closes them and brings the tags
        // header back.
        mouse.move (display->nameValue, { 5.0f, 5.0f });
        EXPECT_FALSE (display->fullNotes.isVisible());
        EXPECT_TRUE (display->tagsHeader.isVisible());
    }
}

TEST_F (MetadataDisplayTest, AnyRemovalClearsAndOtherEntriesChangeNothing)
{
    add ("Shown", tenAndTen());
    auto other = add ("Other", { { "author", "Crew" } });
    select ("Shown");

    // Calls the display directly with an entry other than the library's selected one, which it
    // must ignore.
    display->patchSelected (other);
    EXPECT_EQ (display->nameValue.getText(), "Shown");

    library->getLibrary().removeChild (other, nullptr);
    // The entry is already out of the tree when the display hears of it. It isn't the one shown,
    // yet the display clears all the same.
    library->notifyPatchRemoved (other);
    EXPECT_EQ (display->nameValue.getText(), "");
    EXPECT_EQ (display->authorValue.getText(), "");
    // Twenty empty labels joined by bars leave 19 bars.
    EXPECT_EQ (tags(), juce::String::repeatedString ("|", 19));
}

TEST_F (MetadataDisplayTest, Snapshot)
{
    auto set = tenAndTen();
    // Replaces the "Soft" notes of the common set with two lines.
    set.set ("notes", "A warm evolving pad with a slow filter sweep.\nTry the mod wheel.");
    add ("Warm Evolving Pad", set);
    select ("Warm Evolving Pad");
    tvxtest::gui::saveSnapshot (*display, "metadata-display-20-tags");
}
