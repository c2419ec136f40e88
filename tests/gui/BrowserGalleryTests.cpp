/*
 * Lays out the patch browser's widgets on one gallery sheet and saves a picture of it at font
 * scale 1 and 1.5. buildGallery owns both the look-and-feel and the gallery, derives widget sizes
 * from the scale, and passes the same look-and-feel to two sampler components that call the row
 * and menu drawing routines directly. The look is propagated once the widgets are in place; after
 * that a name is typed, messages are pumped and the snapshot is taken. The checks made here are
 * that the icon resources exist and that the image is valid.
 */
#include "GuiTestSupport.h"

#include "Resources/EmbeddedResources.h"
#include "VK_Shared_Lib/PatchBrowser/BrowserWidgets.h"

#include <gtest/gtest.h>

using namespace varnek::lyx;

namespace
{
    // A missing resource is reported by name but does not end the function, because GoogleTest's
    // fatal ASSERT forms cannot be used where a value is returned. The button is then still built,
    // from a null pointer.
    std::unique_ptr<IconButton> makeIcon (const char* resource, const juce::String& name)
    {
        int size = 0;
        const auto* data = EmbeddedResources::getNamedResource (resource, size);
        EXPECT_NE (data, nullptr) << resource;
        return std::make_unique<IconButton> (data, (size_t) size, name);
    }

    // Rows of every kind the look-and-feel draws, stacked.
    struct RowSampler : juce::Component
    {
        explicit RowSampler (LookAndFeel& l) : lf (l) {}

        void paint (juce::Graphics& g) override
        {
            // The row height is cut to a whole number here and in preferredHeight alike, so the
            // rows fill the component exactly.
            const int w = getWidth(), h = (int) lf.getRowHeight();
            int y = 0;
            // Gives one row its own origin and clip, then moves y down. setOrigin is relative to
            // the current origin, so without the saved state the offsets would add up and the
            // third row would land at h + 2h instead of 2h.
            auto next = [&] (const std::function<void()>& draw)
            {
                juce::Graphics::ScopedSaveState s (g);
                g.setOrigin (0, y);
                g.reduceClipRegion (0, 0, w, h);
                draw();
                y += h;
            };
            next ([&] { lf.drawListRow (0, g, w, h, "List row, marked", false, true); });
            next ([&] { lf.drawListRow (1, g, w, h, "List row, selected", true, false); });
            next ([&] { lf.drawProgramChangeRow (0, g, w, h, "Empty", "12", false); });
            next ([&] { lf.drawProgramChangeRow (1, g, w, h, "Empty", "13", true); });
            next ([&] { lf.drawPatchRow (0, g, w, h, w, "Patch row", false); });
            next ([&] { lf.drawPatchRow (1, g, w, h, w, "Patch row, selected", true); });
            next ([&] { lf.drawDirectoryRow (0, g, w, h, "Factory|/usr/share/tarnovex", false, false); });
            next ([&] { lf.drawDirectoryRow (1, g, w, h, "Missing|/mnt/gone", false, true); });
            next ([&] { lf.drawDropHighlight (g, true, { 4, 4, w - 8, h - 8 }); });
        }

        // Nine is the number of next calls in paint, so the two must change together. With a row
        // height of 36 the sampler is 9 x 36 = 324 high.
        int preferredHeight() const { return 9 * (int) lf.getRowHeight(); }
        // Held by reference, so the look-and-feel must outlive the sampler.
        LookAndFeel& lf;
    };

    struct MenuSampler : juce::Component
    {
        explicit MenuSampler (LookAndFeel& l) : lf (l) {}

        void paint (juce::Graphics& g) override
        {
            g.fillAll (lf.findColour (juce::PopupMenu::backgroundColourId));
            const int w = getWidth(), h = (int) (lf.getRowHeight());
            // The five flags are separator, active, highlighted, ticked and submenu. The calls
            // therefore show a ticked item, a highlighted one with a submenu, a separator, and an
            // inactive one with a shortcut.
            lf.drawPopupMenuItem (g, { 0, 0, w, h }, false, true, false, true, false, "Name", {}, nullptr, nullptr);
            lf.drawPopupMenuItem (g, { 0, h, w, h }, false, true, true, false, true, "Author", {}, nullptr, nullptr);
            // The separator is 10 high whatever the scale; the item below starts at 2 * h + 10 and
            // preferredHeight adds the same 10.
            lf.drawPopupMenuItem (g, { 0, 2 * h, w, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            lf.drawPopupMenuItem (g, { 0, 2 * h + 10, w, h }, false, false, false, false, false, "Notes", "Ctrl+N", nullptr, nullptr);
        }

        int preferredHeight() const { return 3 * (int) lf.getRowHeight() + 10; }
        LookAndFeel& lf;
    };

    void buildGallery (float scale, const juce::String& snapshotName)
    {
        // Declared before the gallery, so it is destroyed after the gallery and the samplers that
        // refer to it.
        LookAndFeel lf;
        lf.fontScale = scale;
        // The unit for widget sizes: 40 at scale 1, 60 at scale 1.5.
        const int u = juce::roundToInt (scale * 40.0f);

        tvxtest::gui::WidgetGallery gallery (1100);
        gallery.setLookAndFeel (&lf);

        auto& bar = gallery.add (std::make_unique<TextBar>(), juce::roundToInt (scale * 320), 2 * u);
        bar.setPlaceholderText ("Name");
        bar.maxLength = 30;

        auto& empty = gallery.add (std::make_unique<TextBar>(), juce::roundToInt (scale * 320), 2 * u);
        empty.setPlaceholderText ("Notes");
        empty.maxLength = 200;

        auto& search = gallery.add (std::make_unique<SearchBar>(), juce::roundToInt (scale * 260), u);
        search.setPlaceholderText ("Search...");

        auto& header = gallery.add (std::make_unique<ListHeader> ("Patches"), juce::roundToInt (scale * 700), juce::roundToInt (scale * 50));
        header.searchEnabled = true;
        // Run by hand so that the header is laid out with the search flag already set.
        header.resized();
        gallery.add (std::make_unique<ListHeader> ("Collections"), juce::roundToInt (scale * 300), juce::roundToInt (scale * 50));

        auto& info = gallery.add (std::make_unique<InfoLabel>(), juce::roundToInt (scale * 300), u);
        info.setText ("Bass", juce::dontSendNotification);
        info.setFont (lf.getTextFont());
        auto& longInfo = gallery.add (std::make_unique<InfoLabel>(), juce::roundToInt (scale * 220), u);
        longInfo.setText ("A much longer text than fits", juce::dontSendNotification);
        longInfo.setFont (lf.getTextFont());
        auto& multi = gallery.add (std::make_unique<InfoLabel>(), juce::roundToInt (scale * 300), 2 * u);
        multi.multiLine = true;
        multi.setText ("Notes over two lines: a bright, slowly opening pad.", juce::dontSendNotification);
        auto& barOnly = gallery.add (std::make_unique<InfoLabel>(), juce::roundToInt (scale * 120), u);
        barOnly.setText ("Hidden", juce::dontSendNotification);
        barOnly.barOnly = true;

        auto& underlined = gallery.add (std::make_unique<UnderlinedLabel>(), juce::roundToInt (scale * 200), u);
        underlined.setText ("Underlined", juce::dontSendNotification);

        const std::pair<const char*, const char*> icons[] = {
            { "sort_svg", "Sort" }, { "refreshclockwise_svg", "Refresh" }, { "folder_svg", "Folder" },
            { "bin_svg", "Delete" }, { "closenocircle_svg", "Close" }, { "hamburger_svg", "Menu" },
            { "add_svg", "Add" }, { "remove_svg", "Remove" },
        };
        for (const auto& [resource, name] : icons)
            gallery.add (makeIcon (resource, name), u, u);

        gallery.add (std::make_unique<TriangleButton>(), u, u);
        auto& down = gallery.add (std::make_unique<TriangleButton>(), u, u);
        down.pointsDown = true;
        // The path is made and handed over after the flag is set, so that it can follow the new
        // direction.
        down.setShape (down.createTrianglePath(), true, true, false);

        gallery.add (std::make_unique<juce::TextButton> ("Init"), juce::roundToInt (scale * 140), juce::roundToInt (scale * 36));
        auto& pressed = gallery.add (std::make_unique<juce::TextButton> ("Close"), juce::roundToInt (scale * 140), juce::roundToInt (scale * 36));
        pressed.setState (juce::Button::buttonDown);
        auto& toggle = gallery.add (std::make_unique<juce::ToggleButton> ("tick"), u, u);
        toggle.setToggleState (true, juce::dontSendNotification);
        toggle.setColour (juce::ToggleButton::tickColourId, lf.getAccentColour());
        auto& knob = gallery.add (std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
                                  juce::roundToInt (scale * 100), juce::roundToInt (scale * 100));
        // Places the knob at 65% of its range, which is 6.5 in JUCE's default range of 0 to 10.
        knob.setValue (knob.getMinimum() + 0.65 * (knob.getMaximum() - knob.getMinimum()));

        auto rows = std::make_unique<RowSampler> (lf);
        // Read before the move, because rows is null once the gallery has taken it.
        const int rowsHeight = rows->preferredHeight();
        gallery.add (std::move (rows), 520, rowsHeight);
        auto menu = std::make_unique<MenuSampler> (lf);
        const int menuHeight = menu->preferredHeight();
        gallery.add (std::move (menu), 300, menuHeight);

        GUI_Base root;
        root.lookAndFeel = &lf;
        // Comes after the last add, so that no widget misses the look.
        root.propagateLookAndFeel (gallery);
        // Typed after the look is in place, as a user would.
        bar.insertTextAtCaret ("Glass Organ");
        // Lets queued messages be handled before the picture is taken.
        tvxtest::pumpMessagesFor (30);

        const auto image = tvxtest::gui::saveSnapshot (gallery, snapshotName);
        EXPECT_TRUE (image.isValid());
        gallery.setLookAndFeel (nullptr);
    }
}

TEST (BrowserGallery, EveryWidgetAtFontScaleOneAndOneAndAHalf)
{
    buildGallery (1.0f, "browser-widgets-scale-1");
    buildGallery (1.5f, "browser-widgets-scale-1.5");
}
