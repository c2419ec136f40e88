/*
 * Tests the built artwork archive against the manifest and draws pictures from it for a person to
 * judge. The fixture copies the archive to where the product looks for it, and its tests read
 * images through the shared DataArchive. They check sizes, distinct frames, the angle of the knob
 * pointers and the refusal of damaged copies, while a separate test makes the archive again and
 * compares the bytes. The last test paints an instrument preview, a contact sheet and a table
 * editor page. Throughout, an image is a vertical strip in which frame f starts at row f * height.
 */
#include <gtest/gtest.h>

#include "Manifest.h"
#include "Scratch.h"
#include "StandInProcessor.h"

#include "Editor/PanelPositions.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <cmath>
#include <set>

namespace
{
    const juce::File builtArchive { TVX_DATA_ARCHIVE };
    const juce::File artworkOutput { TVX_ARTWORK_OUTPUT };

    // Puts the built archive where the product looks for it, below this test
    // process's own data root, and opens it as the editors do.
    struct ArchiveFixture : public ::testing::Test
    {
        // GoogleTest runs this once, before it constructs the first fixture object, so the copy is
        // in place by the time the holder member asks for the shared archive.
        static void SetUpTestSuite()
        {
            ASSERT_TRUE (builtArchive.existsAsFile()) << builtArchive.getFullPathName();
            const auto target = varnek::getDataArchiveFile();
            ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (builtArchive.copyFileTo (target));
        }

        static void TearDownTestSuite()
        {
            // JUCE's image cache outlives the suite, so images that nothing refers to any more are
            // dropped here.
            juce::ImageCache::releaseUnusedImages();
        }

        DataArchive& holder = DataArchive::getShared();
    };

    // Compares two frames pixel by pixel and stops at the first difference. Both frames must lie
    // inside the strip, since the rows are not checked: with a height of 103, frame 2 covers rows
    // 206 to 308.
    bool framesDiffer (const juce::Image& strip, int height, int a, int b)
    {
        const juce::Image::BitmapData data (strip, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < strip.getWidth(); ++x)
                if (data.getPixelColour (x, a * height + y) != data.getPixelColour (x, b * height + y))
                    return true;
        return false;
    }

    const ArtManifest::Entry& entryFor (const juce::String& path)
    {
        for (const auto& e : ArtManifest::entries)
            if (path == e.path)
                return e;
        // An unknown path marks the test as failed but does not end it. The first entry is
        // returned only so that the caller still gets a valid reference, which means the manifest
        // must not be empty.
        ADD_FAILURE() << "not in the manifest: " << path;
        return ArtManifest::entries[0];
    }

    // Frames come first, then the size of one frame: 127 frames of 90 by 103 pixels read as the
    // path followed by 127x90x103.
    juce::String describe (const ArtManifest::Entry& e)
    {
        return juce::String (e.path) + " " + juce::String (e.frames) + "x" + juce::String (e.width) + "x" + juce::String (e.height);
    }
}

//==============================================================================
TEST_F (ArchiveFixture, EveryManifestEntryDecodesAtItsSizeWithDistinctFrames)
{
    // Has to be fatal, because the archive pointer is dereferenced just below.
    ASSERT_TRUE (holder.isUsable());

    // Folder entries are left out, as the manifest is compared by image path alone.
    std::set<juce::String> archived;
    for (const auto& entry : holder.getArchive()->getEntries())
        if (! entry.isFolder)
            archived.insert (entry.path);

    std::set<juce::String> listed;
    for (const auto& e : ArtManifest::entries)
    {
        SCOPED_TRACE (describe (e).toStdString());
        // The set would swallow a repeated path silently, so the result of the insertion is
        // checked.
        EXPECT_TRUE (listed.insert (e.path).second) << "listed twice";

        const auto image = holder.getImage (e.path);
        // Ends the whole test at the first image that does not decode, because the frame
        // comparison needs its pixels. A wrong size is only recorded, and the loop goes on.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.frames * e.height);

        // Only neighbours are compared, so two equal frames further apart would pass. An image
        // with a single frame makes no pass at all.
        for (int f = 0; f + 1 < e.frames; ++f)
            EXPECT_TRUE (framesDiffer (image, e.height, f, f + 1)) << "frames " << f << " and " << f + 1 << " are alike";
    }

    // Equal sets catch both directions: a file missing from the archive and a file the manifest
    // does not know.
    EXPECT_EQ (archived, listed) << "the archive holds exactly the manifest";
    // The number is fixed on purpose of the check, so adding or removing a manifest entry means
    // changing it here too.
    EXPECT_EQ (listed.size(), 81u);
}

// Finds the pointer from the pixels alone: the offsets of the bright pixels from the knob's centre
// are added up, and the direction of the sum is compared with the angle the frame number stands
// for.
TEST_F (ArchiveFixture, KnobFramesKeepToTheCapAndPointWhereTheValueIs)
{
    // The cap stays inside radius 21 of (45, 33), where the macro rings can sit
    // around it; the pointer's bright pixels lie at 225 + 270 * k / 126 degrees.
    for (const auto* path : { "3D/knobs/tarnovex3_knob_v4.png", "3D/knobs/knob_pointer.png" })
    {
        SCOPED_TRACE (path);
        const auto strip = holder.getImage (path);
        ASSERT_TRUE (strip.isValid());
        const juce::Image::BitmapData data (strip, juce::Image::BitmapData::readOnly);

        // Steps of 7 take in both ends of the travel, because 126 is 18 * 7.
        for (int frame = 0; frame < 127; frame += 7)
        {
            double sx = 0.0, sy = 0.0;
            int outside = 0;

            for (int y = 0; y < 103; ++y)
                for (int x = 0; x < 90; ++x)
                {
                    const auto c = data.getPixelColour (x, frame * 103 + y);
                    // The half pixel moves the measurement to the pixel's centre, so the offsets
                    // are not biased towards the top left.
                    const auto dx = (double) x + 0.5 - 45.0, dy = (double) y + 0.5 - 33.0;
                    if (std::hypot (dx, dy) > 21.0 && c.getAlpha() > 0)
                        ++outside;

                    // Only nearly opaque, bright pixels more than 8 pixels from the centre count
                    // as pointer. Closer in, a bright pixel says little about the direction.
                    if (c.getAlpha() > 200 && c.getPerceivedBrightness() > 0.75f && std::hypot (dx, dy) > 8.0)
                    {
                        // A plain sum is enough, as only the direction is used and dividing by the
                        // number of pixels would not change it.
                        sx += dx;
                        sy += dy;
                    }
                }

            EXPECT_EQ (outside, 0) << "frame " << frame;

            // Angles run clockwise from straight up: frame 0 gives 225 degrees, frame 63 gives 360
            // (upright) and frame 126 gives 495, which is 135.
            const auto expected = juce::degreesToRadians (225.0 + 270.0 * frame / 126.0);
            // Image rows grow downwards, so sy is negated, and x goes first to measure from the
            // top. A pointer straight up gives 0 and one to the right gives 90 degrees.
            const auto measured = std::atan2 (sx, -sy);
            // atan2 answers within -180 to 180 degrees while the expected angle runs up to 495, so
            // whole turns are removed. At frame 0 a measured -135 against 225 differs by -360,
            // which becomes 0.
            auto difference = std::remainder (measured - expected, juce::MathConstants<double>::twoPi);
            // One frame turns the pointer by 270 / 126, about 2.14 degrees, so the tolerance is a
            // little under three frames.
            EXPECT_LT (std::abs (difference), juce::degreesToRadians (6.0)) << "frame " << frame;
        }
    }
}

// Each damaged copy has to be constructed without an exception, report itself unusable and answer
// a request for an image with a null one.
TEST_F (ArchiveFixture, TruncatedOrForeignCopiesAreRefusedWithoutThrowing)
{
    auto folder = tvxtest::makeScratchFolder ("damaged-archive");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (builtArchive.loadFileAsData (bytes));
    // With more than 100000 bytes each of the cuts below really shortens the file, and half of it
    // lies well beyond the 4200 bytes of the index case.
    ASSERT_GT (bytes.getSize(), 100000u);

    struct Case { const char* name; size_t keep; };
    for (const auto& c : { Case { "cut in the index", 4200 }, Case { "cut in the data", bytes.getSize() / 2 },
                           Case { "last byte missing", bytes.getSize() - 1 }, Case { "page 0 only", 4096 } })
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name).replace (" ", "-") + ".cpt5");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), c.keep));

        std::unique_ptr<DataArchive> copy;
        ASSERT_NO_THROW (copy = std::make_unique<DataArchive> (file.getFullPathName()));
        EXPECT_FALSE (copy->isUsable());
        EXPECT_TRUE (copy->getImage ("3D/knobs/tarnovex3_knob_v4.png").isNull());
    }

    // Another file under the archive's name: one of the archive's own pictures.
    const auto foreign = folder.getChildFile ("foreign.cpt5");
    // Checked before the block below, which dereferences a newly opened stream for the same path.
    ASSERT_TRUE (holder.getArchive()->openInput ("3D/misc/led.png") != nullptr);
    {
        auto input = holder.getArchive()->openInput ("3D/misc/led.png");
        juce::MemoryBlock png ((size_t) input->getSize());
        input->read (png.getData(), (int) png.getSize());
        // The content is intact but is a PNG, so this case tests the recognition of the format and
        // not of a cut.
        ASSERT_TRUE (foreign.replaceWithData (png.getData(), png.getSize()));
    }
    std::unique_ptr<DataArchive> copy;
    ASSERT_NO_THROW (copy = std::make_unique<DataArchive> (foreign.getFullPathName()));
    EXPECT_FALSE (copy->isUsable());

    // Reached only when no assertion ended the test early. Otherwise the folder stays until the
    // data root around it is removed.
    folder.deleteRecursively();
}

// Runs the generator and then the archive writer again in a scratch folder and expects the same
// bytes as the built archive. Anything that varies from run to run, such as a time stamp or an
// unstable file order, would fail it if it reached the output.
TEST (ArtworkGenerator, TwoRunsMakeTheSameArchive)
{
    auto folder = tvxtest::makeScratchFolder ("artgen-again");
    const auto images = folder.getChildFile ("images");
    const auto archive = folder.getChildFile ("data.cpt5");

    juce::ChildProcess artgen;
    ASSERT_TRUE (artgen.start (juce::StringArray { TVX_ARTGEN, "images", images.getFullPathName(), TVX_ROBOTO_FONT_DIR, TVX_LATO_FONT_DIR }));
    // Reads until the process has ended, so its output pipe cannot fill up and block it, and the
    // exit code asked for next is final.
    const auto artgenOutput = artgen.readAllProcessOutput();
    ASSERT_EQ (artgen.getExitCode(), 0u) << artgenOutput;

    juce::ChildProcess writer;
    ASSERT_TRUE (writer.start (juce::StringArray { TVX_CPTWRITER, images.getFullPathName(), archive.getFullPathName(), "Tarnovex3 artwork" }));
    const auto writerOutput = writer.readAllProcessOutput();
    ASSERT_EQ (writer.getExitCode(), 0u) << writerOutput;

    juce::MemoryBlock built, again;
    ASSERT_TRUE (builtArchive.loadFileAsData (built));
    ASSERT_TRUE (archive.loadFileAsData (again));
    // MemoryBlock compares the size as well as the content.
    EXPECT_TRUE (built == again) << "the archive differs between runs";

    folder.deleteRecursively();
}

//==============================================================================
namespace
{
    // The instrument as the editor will show it before anything is touched: the
    // background with every control's default frame in place.
    class Preview
    {
    public:
        explicit Preview (DataArchive& archiveToUse)
            : archive (archiveToUse),
              state (processor, nullptr, "parameter_data", Tvx_ValueTreeState::createParameterLayout (nullptr))
        {
        }

        // The painting order matters: the keyboard and controls go over the background, and
        // controls listed later cover earlier ones where they overlap.
        juce::Image render()
        {
            using namespace PanelPositions;
            juce::Image image (juce::Image::ARGB, instrumentWidth, instrumentHeight, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            g.drawImageAt (archive.getImage ("3D/backgrounds/tarnovex3_background_lfo_sync_screen_version.jpg"), 0, 0);

            drawKeyboard (g);

            for (const auto& panel : panels)
                for (int i = 0; i < panel.numControls; ++i)
                    drawControl (g, panel.controls[i]);

            return image;
        }

    private:
        // Gives the default on the 0 to 1 scale. An id without a parameter gives 0, so such a
        // control is still drawn, with a low frame.
        float normalised (const juce::String& id)
        {
            auto* p = state.getParameter (id);
            return p != nullptr ? p->getDefaultValue() : 0.0f;
        }

        // The same default converted to the parameter's own range, for strips that have a frame
        // for each value and not for each fraction of the travel.
        float realValue (const juce::String& id)
        {
            auto* p = state.getParameter (id);
            return p != nullptr ? p->convertFrom0to1 (p->getDefaultValue()) : 0.0f;
        }

        void drawFrame (juce::Graphics& g, const juce::String& imagePath, int frame, juce::Rectangle<int> target)
        {
            const auto& e = entryFor (imagePath);
            const auto strip = archive.getImage (imagePath);
            EXPECT_TRUE (strip.isValid()) << imagePath;
            // Keeps the source rectangle inside the strip when a default works out to a frame the
            // strip does not have.
            frame = juce::jlimit (0, e.frames - 1, frame);
            // A target without a size means the frame's natural size at that position. Callers
            // pass zero width and height for this.
            if (target.isEmpty())
                target = { target.getX(), target.getY(), e.width, e.height };
            g.drawImage (strip, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                         0, frame * e.height, e.width, e.height);
        }

        // Chooses the frame that shows the control's default. The rounding differs between the
        // kinds, so the frame calculations cannot simply be merged.
        void drawControl (juce::Graphics& g, const PanelPositions::Control& c)
        {
            using namespace PanelPositions;
            const auto path = juce::String ("3D/") + c.image;
            const juce::String id (c.id);

            switch (c.kind)
            {
                case Kind::knob:
                case Kind::macroKnob:
                {
                    auto p = normalised (id);
                    // Squeezes the travel into 0.19 to 0.81 around an unchanged middle: 0 becomes
                    // 0.19, 0.5 stays 0.5 and 1 becomes 0.81, so the frames run from 23 to 102.
                    if (id == "Osc2Octave")
                        p = (1.0f - 2.0f * 0.19f) * p + 0.19f;
                    const auto a = knobArea (c.x, c.y);
                    // The cast cuts off the fraction: a value of 0.25 gives 31.5 and so frame 31.
                    drawFrame (g, path, (int) (126.0f * p), { a.x, a.y, a.width, a.height });
                    break;
                }
                case Kind::display:
                {
                    const auto a = displayArea (c.x, c.y);
                    auto* p = state.getParameter (id);
                    // Frames count whole units from the start of the range: in a range from -24 to
                    // 24 a default of 0 shows frame 24. Rounding absorbs the small error of
                    // converting to 0 to 1 and back.
                    const auto frame = p != nullptr ? (int) std::lround (realValue (id) - p->getNormalisableRange().start) : 0;
                    drawFrame (g, path, frame, { a.x, a.y, a.width, a.height });
                    break;
                }
                case Kind::switchStrip:
                {
                    const auto& e = entryFor (path);
                    // Adding a half rounds to the nearest position: with three frames, 0.5 gives
                    // 1.5 and so the middle frame 1.
                    drawFrame (g, path, (int) ((float) (e.frames - 1) * normalised (id) + 0.5f), { c.x, c.y, 0, 0 });
                    break;
                }
                case Kind::button:
                case Kind::led:
                    drawFrame (g, path, normalised (id) >= 0.5f ? 1 : 0, { c.x, c.y, 0, 0 });
                    break;
                case Kind::waveEdit:
                    // Only the very top of the range counts as on, with a little room for float
                    // error, unlike the buttons above, which switch at 0.5.
                    drawFrame (g, path, normalised (id) >= 0.999f ? 1 : 0, { c.x, c.y, c.width, c.height });
                    break;
                case Kind::lock:
                    drawFrame (g, path, 0, { c.x, c.y, 0, 0 });
                    break;
                case Kind::wheel:
                    // Rounds to the nearest frame where the knobs cut off: 0.25 gives frame 32
                    // here.
                    drawFrame (g, path, (int) (126.0f * normalised (id) + 0.5f), { c.x, c.y, c.width, c.height });
                    break;
                case Kind::macroDisplay:
                    // Spreads the value over frames 0 to 32, and only a full 1.0 reaches the last.
                    drawFrame (g, path, (int) (32.0f * normalised (id)), { c.x, c.y, c.width, c.height });
                    break;
                case Kind::macroHandle:
                    // Handles are left out of the picture. The case stands here so that the switch
                    // names the kind.
                    break;
            }
        }

        // Draws in two passes, because a black key overlaps the white keys on both sides and would
        // be covered by the one drawn after it.
        void drawKeyboard (juce::Graphics& g)
        {
            using namespace PanelPositions;
            const auto whiteWidth = (float) keyboard.width / (float) keyboardWhiteKeys;
            const auto white = archive.getImage ("3D/keys/white_key_up.png");
            const auto whiteDown = archive.getImage ("3D/keys/white_key_down.png");
            const auto black = archive.getImage ("3D/keys/black_key_up.png");
            const auto blackDown = archive.getImage ("3D/keys/black_key_down.png");

            // A C major chord held in the middle shows the pressed images as well.
            const std::set<int> held { 60, 64, 67, 70 };
            // Indexed by the note number modulo 12, where 0 is C. Note 70 gives 10, a black key,
            // so the held notes include one of those as well.
            const bool isBlack[12] = { false, true, false, true, false, false, true, false, true, false, true, false };

            int whiteIndex = 0;
            // The loop counts white keys, not notes: black notes are passed over without moving
            // whiteIndex.
            for (int note = keyboardLowestNote; whiteIndex < keyboardWhiteKeys; ++note)
            {
                if (isBlack[note % 12])
                    continue;
                const auto x = (float) keyboard.x + whiteWidth * (float) whiteIndex++;
                g.drawImage (held.count (note) ? whiteDown : white, juce::Rectangle<float> (x, (float) keyboard.y, whiteWidth, (float) keyboard.height));
            }

            whiteIndex = 0;
            // Here whiteIndex is the number of white keys already passed, which is also the
            // boundary the next black key sits on. The loop ends with the last white key, so no
            // black key is drawn beyond it.
            for (int note = keyboardLowestNote; whiteIndex < keyboardWhiteKeys; ++note)
            {
                if (! isBlack[note % 12])
                {
                    ++whiteIndex;
                    continue;
                }
                const auto w = whiteWidth * 0.62f;
                // Centres the key on the boundary: with white keys 40 wide, a black key is 24.8
                // wide and the first boundary puts its left edge at 40 - 12.4 = 27.6.
                const auto x = (float) keyboard.x + whiteWidth * (float) whiteIndex - w * 0.5f;
                g.drawImage (held.count (note) ? blackDown : black, juce::Rectangle<float> (x, (float) keyboard.y, w, (float) keyboard.height * 0.66f));
            }
        }

        DataArchive& archive;
        // Must stay declared before state, which is constructed with a reference to it and has to
        // be destroyed first.
        tvxtest::StandInProcessor processor;
        juce::AudioProcessorValueTreeState state;
    };

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // JUCE's FileOutputStream continues at the end of an existing file, so an old picture has
        // to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // Takes every tenth frame and adds the last if the steps missed it: 127 frames give 0, 10 and
    // so on to 120, then 126, while 11 give just 0 and 10. The count must be at least 1, or back()
    // would read an empty vector.
    std::vector<int> sampleFrames (int count)
    {
        std::vector<int> frames;
        for (int f = 0; f < count; f += 10)
            frames.push_back (f);
        if (frames.back() != count - 1)
            frames.push_back (count - 1);
        return frames;
    }

    // Every image, every tenth frame of a strip (and its last), with its path.
    juce::Image makeContactSheet (DataArchive& archive)
    {
        const int sheetWidth = 2400, gap = 14, labelHeight = 20;
        // The sheet's height is known only when everything has been placed, so the first loop
        // records positions here and the second one draws.
        struct Placed { juce::String label; juce::Image strip; const ArtManifest::Entry* entry; float scale; juce::Point<int> at; int width, height; };
        std::vector<Placed> placed;

        int x = gap, y = gap, rowHeight = 0;
        for (const auto& e : ArtManifest::entries)
        {
            const auto frames = sampleFrames (e.frames);

            // Large pictures are shown reduced; everything else at 100 %.
            const auto scale = juce::jmin (1.0f, 1200.0f / (float) e.width, 600.0f / (float) e.height);
            // Rounding up keeps a very thin picture at least one pixel wide and high after
            // reduction.
            const auto fw = (int) std::ceil ((float) e.width * scale), fh = (int) std::ceil ((float) e.height * scale);
            // For a frame 90 wide this is 2372 / 94 = 25 cells, so the 14 sampled frames of a
            // 127-frame strip fit in one row.
            auto perRow = juce::jmax (1, (sheetWidth - 2 * gap) / (fw + 4));
            const auto columns = juce::jmin ((int) frames.size(), perRow);
            const auto rows = ((int) frames.size() + perRow - 1) / perRow;
            // Small images still reserve 340 pixels, to leave room for their label.
            const auto width = juce::jmax (columns * (fw + 4), 340);
            const auto height = labelHeight + rows * (fh + 4);

            // Starts a new row when the block would pass the right margin. The row is as tall as
            // its tallest block.
            if (x + width > sheetWidth - gap)
            {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }

            // The label drops the first folder, so 3D/knobs/knob_pointer.png reads
            // knobs/knob_pointer.png. The entry pointer stays valid because it points into the
            // manifest's own table.
            placed.push_back ({ juce::String (e.path).fromFirstOccurrenceOf ("/", false, false), archive.getImage (e.path), &e, scale, { x, y }, width, height });
            x += width + gap;
            rowHeight = juce::jmax (rowHeight, height);
        }

        // y is the top of the last row, which no wrap has added yet, so its height is added here.
        juce::Image sheet (juce::Image::RGB, sheetWidth, y + rowHeight + gap, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff3a3838));

        for (const auto& p : placed)
        {
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.setFont (13.0f);
            g.drawText (p.label, p.at.x, p.at.y, p.width + 400, labelHeight, juce::Justification::centredLeft, false);

            const auto& e = *p.entry;
            const auto fw = (int) std::ceil ((float) e.width * p.scale), fh = (int) std::ceil ((float) e.height * p.scale);
            // The cell size and the number per row must follow the same formulas as in the first
            // loop, or the frames would leave the space reserved for them.
            const auto perRow = juce::jmax (1, (sheetWidth - 2 * gap) / (fw + 4));
            int index = 0;
            for (const auto f : sampleFrames (e.frames))
            {
                const auto cx = p.at.x + (index % perRow) * (fw + 4);
                const auto cy = p.at.y + labelHeight + (index / perRow) * (fh + 4);
                // A dark cell behind each frame makes its transparent parts and its outline
                // visible.
                g.setColour (juce::Colour (0xff1f201f));
                g.fillRect (cx, cy, fw, fh);
                g.drawImage (p.strip, cx, cy, fw, fh, 0, f * e.height, e.width, e.height);
                ++index;
            }
        }

        return sheet;
    }
}

namespace
{
    // The table editor's first page with its pictures at the places its layout gives
    // them (in the editor's own design pixels, which are the background's).
    juce::Image renderTableEditorPreview (DataArchive& archive)
    {
        juce::Image image (juce::Image::ARGB, 1940, 1110, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (archive.getImage ("Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg"), 0, 0);

        // Draws one frame scaled to the given rectangle. Unlike drawFrame it does not limit the
        // frame number, so callers must name one that the strip has.
        const auto put = [&] (const char* path, int frame, juce::Rectangle<int> r)
        {
            const auto& e = entryFor (path);
            const auto strip = archive.getImage (path);
            EXPECT_TRUE (strip.isValid()) << path;
            g.drawImage (strip, r.getX(), r.getY(), r.getWidth(), r.getHeight(), 0, frame * e.height, e.width, e.height);
        };

        // Of the four page buttons only this one is drawn with frame 1, matching the page being
        // shown.
        put ("Wavetable-3D/buttons/button-page-selection-osc1.png", 1, { 238, 65, 168, 66 });
        put ("Wavetable-3D/buttons/button-page-selection-osc2.png", 0, { 395, 65, 168, 66 });
        put ("Wavetable-3D/buttons/button-page-selection-lfo1.png", 0, { 554, 65, 168, 66 });
        put ("Wavetable-3D/buttons/button-page-selection-lfo2.png", 0, { 713, 65, 168, 66 });
        put ("Wavetable-3D/buttons/button-save.png", 0, { 1326, 63, 66, 66 });
        put ("Wavetable-3D/buttons/button-revert.png", 0, { 1411, 64, 137, 69 });
        put ("Wavetable-3D/buttons/button-get-osc2.png", 0, { 1575, 64, 166, 69 });
        g.setColour (juce::Colour (0xfff8ee9b));
        g.setFont (40.0f);
        g.drawText ("Basic Shapes", 909, 60, 391, 67, juce::Justification::centred, false);

        put ("Wavetable-3D/screen/wavetable-position-bar.png", 0, { 351, 301, 1344, 15 });
        put ("Wavetable-3D/screen/position-pointer-fluid-blue.png", 60, { 358, 316, 1330, 40 });
        for (const auto frame : { 0, 128, 255 })
            put ("Wavetable-3D/screen/position-window-fluid-blue.png", frame, { 328, 197, 1389, 52 });

        put ("Wavetable-3D/screen/grids-x.png", 3, { 327, 378, 1375, 451 });
        put ("Wavetable-3D/screen/grids-y.png", 2, { 327, 378, 1375, 451 });
        put ("Wavetable-3D/screen/waveform-editor-frame.png", 0, { 322, 373, 1385, 461 });
        put ("Wavetable-3D/screen/x-division-buttons.png", 3, { 416, 848, 251, 34 });
        put ("Wavetable-3D/screen/y-division-buttons.png", 2, { 267, 551, 43, 195 });
        put ("Wavetable-3D/screen/2d-3d-buttons.png", 0, { 1616, 848, 86, 34 });

        for (int h = 1; h <= 48; ++h)
        {
            // The level falls by half the scale for each factor of ten in h: harmonic 1 gives 1.0
            // and frame 126, harmonic 10 gives 0.5 and frame 63, and harmonic 48 gives about 0.16
            // and frame 20.
            const auto level = juce::jlimit (0.0f, 1.0f, 1.0f + 0.5f * std::log10 (1.0f / (float) h));
            // Harmonics 40 to 48 use the greyed-out strip. The integer division adds 8 pixels
            // after each group of four faders: the fifth starts at 323 + 108 + 8 = 439.
            put (h < 40 ? "Wavetable-3D/screen/harmonic-fader-blue.png" : "Wavetable-3D/screen/harmonic-fader-greyed-out.png",
                 (int) (126.0f * level), { 323 + (h - 1) * 27 + ((h - 1) / 4) * 8, 898, 27, 178 });
        }

        put ("Wavetable-3D/buttons/button-waveform.png", 0, { 1815, 334, 124, 645 });
        put ("Wavetable-3D/buttons/button-morph-mode.png", 0, { 1815, 168, 124, 85 });
        for (const auto& [y, frame] : { std::pair<int, int> { 341, 40 }, { 597, 63 }, { 864, 90 } })
            put ("Wavetable-3D/waveform-editor-knob.png", frame, { 124 - 82, y - 60, 165, 258 });
        put ("3D/buttons/user_wave_lfo_button.png", 0, { 40, 710, 175, 43 });

        // A sawtooth in the drawing area, as the page outlines the current frame.
        juce::Path saw;
        // Starts at half the height of the drawing area, 378 + 451 / 2 = 603.5, climbs to 20
        // pixels below its top at the right edge and drops straight back to the middle.
        saw.startNewSubPath (327.0f, 603.5f);
        saw.lineTo (327.0f + 1375.0f, 378.0f + 20.0f);
        saw.lineTo (327.0f + 1375.0f, 603.5f);
        g.setColour (juce::Colour (0xff48f0ef));
        g.strokePath (saw, juce::PathStrokeType (2.0f));
        return image;
    }
}

// Mostly makes pictures to look at. It still fails when an image the previews check is invalid, a
// path is not in the manifest or a file cannot be written.
TEST_F (ArchiveFixture, WritesAContactSheetAndAnInstrumentPreview)
{
    ASSERT_TRUE (holder.isUsable());

    Preview preview (holder);
    const auto full = preview.render();
    writePng (full, artworkOutput.getChildFile ("instrument-preview.png"));
    // 1560 by 720 is 60 % of the 2600 by 1200 pixels that the four quarters below cover together.
    writePng (full.rescaled (1560, 720, juce::Graphics::highResamplingQuality), artworkOutput.getChildFile ("instrument-preview-60.png"));
    writePng (makeContactSheet (holder), artworkOutput.getChildFile ("contact-sheet.png"));

    // The four quarters at 100 %, to judge edges and type as they are drawn.
    for (int q = 0; q < 4; ++q)
        writePng (full.getClippedImage ({ (q % 2) * 1300, (q / 2) * 600, 1300, 600 }),
                  artworkOutput.getChildFile ("instrument-preview-quarter-" + juce::String (q + 1) + ".png"));

    writePng (renderTableEditorPreview (holder), artworkOutput.getChildFile ("table-editor-preview.png"));
    // A failed assertion inside writePng returns only from that function, so the test gets here
    // even then.
    EXPECT_TRUE (artworkOutput.getChildFile ("instrument-preview.png").existsAsFile());
}
