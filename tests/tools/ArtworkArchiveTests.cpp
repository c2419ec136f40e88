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
        static void SetUpTestSuite()
        {
            ASSERT_TRUE (builtArchive.existsAsFile()) << builtArchive.getFullPathName();
            const auto target = varnek::getDataArchiveFile();
            ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (builtArchive.copyFileTo (target));
        }

        static void TearDownTestSuite()
        {
            juce::ImageCache::releaseUnusedImages();
        }

        DataArchive& holder = DataArchive::getShared();
    };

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
        ADD_FAILURE() << "not in the manifest: " << path;
        return ArtManifest::entries[0];
    }

    juce::String describe (const ArtManifest::Entry& e)
    {
        return juce::String (e.path) + " " + juce::String (e.frames) + "x" + juce::String (e.width) + "x" + juce::String (e.height);
    }
}

//==============================================================================
TEST_F (ArchiveFixture, EveryManifestEntryDecodesAtItsSizeWithDistinctFrames)
{
    ASSERT_TRUE (holder.isUsable());

    std::set<juce::String> archived;
    for (const auto& entry : holder.getArchive()->getEntries())
        if (! entry.isFolder)
            archived.insert (entry.path);

    std::set<juce::String> listed;
    for (const auto& e : ArtManifest::entries)
    {
        SCOPED_TRACE (describe (e).toStdString());
        EXPECT_TRUE (listed.insert (e.path).second) << "listed twice";

        const auto image = holder.getImage (e.path);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.frames * e.height);

        for (int f = 0; f + 1 < e.frames; ++f)
            EXPECT_TRUE (framesDiffer (image, e.height, f, f + 1)) << "frames " << f << " and " << f + 1 << " are alike";
    }

    EXPECT_EQ (archived, listed) << "the archive holds exactly the manifest";
    EXPECT_EQ (listed.size(), 80u);
}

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

        for (int frame = 0; frame < 127; frame += 7)
        {
            double sx = 0.0, sy = 0.0;
            int outside = 0;

            for (int y = 0; y < 103; ++y)
                for (int x = 0; x < 90; ++x)
                {
                    const auto c = data.getPixelColour (x, frame * 103 + y);
                    const auto dx = (double) x + 0.5 - 45.0, dy = (double) y + 0.5 - 33.0;
                    if (std::hypot (dx, dy) > 21.0 && c.getAlpha() > 0)
                        ++outside;

                    if (c.getAlpha() > 200 && c.getPerceivedBrightness() > 0.75f && std::hypot (dx, dy) > 8.0)
                    {
                        sx += dx;
                        sy += dy;
                    }
                }

            EXPECT_EQ (outside, 0) << "frame " << frame;

            const auto expected = juce::degreesToRadians (225.0 + 270.0 * frame / 126.0);
            const auto measured = std::atan2 (sx, -sy);
            auto difference = std::remainder (measured - expected, juce::MathConstants<double>::twoPi);
            EXPECT_LT (std::abs (difference), juce::degreesToRadians (6.0)) << "frame " << frame;
        }
    }
}

TEST_F (ArchiveFixture, TruncatedOrForeignCopiesAreRefusedWithoutThrowing)
{
    auto folder = tvxtest::makeScratchFolder ("damaged-archive");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (builtArchive.loadFileAsData (bytes));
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
    ASSERT_TRUE (holder.getArchive()->openInput ("3D/misc/led.png") != nullptr);
    {
        auto input = holder.getArchive()->openInput ("3D/misc/led.png");
        juce::MemoryBlock png ((size_t) input->getSize());
        input->read (png.getData(), (int) png.getSize());
        ASSERT_TRUE (foreign.replaceWithData (png.getData(), png.getSize()));
    }
    std::unique_ptr<DataArchive> copy;
    ASSERT_NO_THROW (copy = std::make_unique<DataArchive> (foreign.getFullPathName()));
    EXPECT_FALSE (copy->isUsable());

    folder.deleteRecursively();
}

TEST (ArtworkGenerator, TwoRunsMakeTheSameArchive)
{
    auto folder = tvxtest::makeScratchFolder ("artgen-again");
    const auto images = folder.getChildFile ("images");
    const auto archive = folder.getChildFile ("data.cpt5");

    juce::ChildProcess artgen;
    ASSERT_TRUE (artgen.start (juce::StringArray { TVX_ARTGEN, "images", images.getFullPathName(), TVX_ROBOTO_FONT_DIR, TVX_LATO_FONT_DIR }));
    const auto artgenOutput = artgen.readAllProcessOutput();
    ASSERT_EQ (artgen.getExitCode(), 0u) << artgenOutput;

    juce::ChildProcess writer;
    ASSERT_TRUE (writer.start (juce::StringArray { TVX_CPTWRITER, images.getFullPathName(), archive.getFullPathName(), "Tarnovex3 artwork" }));
    const auto writerOutput = writer.readAllProcessOutput();
    ASSERT_EQ (writer.getExitCode(), 0u) << writerOutput;

    juce::MemoryBlock built, again;
    ASSERT_TRUE (builtArchive.loadFileAsData (built));
    ASSERT_TRUE (archive.loadFileAsData (again));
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
        float normalised (const juce::String& id)
        {
            auto* p = state.getParameter (id);
            return p != nullptr ? p->getDefaultValue() : 0.0f;
        }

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
            frame = juce::jlimit (0, e.frames - 1, frame);
            if (target.isEmpty())
                target = { target.getX(), target.getY(), e.width, e.height };
            g.drawImage (strip, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                         0, frame * e.height, e.width, e.height);
        }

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
                    if (id == "Osc2Octave")
                        p = (1.0f - 2.0f * 0.19f) * p + 0.19f;
                    const auto a = knobArea (c.x, c.y);
                    drawFrame (g, path, (int) (126.0f * p), { a.x, a.y, a.width, a.height });
                    break;
                }
                case Kind::display:
                {
                    const auto a = displayArea (c.x, c.y);
                    auto* p = state.getParameter (id);
                    const auto frame = p != nullptr ? (int) std::lround (realValue (id) - p->getNormalisableRange().start) : 0;
                    drawFrame (g, path, frame, { a.x, a.y, a.width, a.height });
                    break;
                }
                case Kind::switchStrip:
                {
                    const auto& e = entryFor (path);
                    drawFrame (g, path, (int) ((float) (e.frames - 1) * normalised (id) + 0.5f), { c.x, c.y, 0, 0 });
                    break;
                }
                case Kind::button:
                case Kind::led:
                    drawFrame (g, path, normalised (id) >= 0.5f ? 1 : 0, { c.x, c.y, 0, 0 });
                    break;
                case Kind::waveEdit:
                    drawFrame (g, path, normalised (id) >= 0.999f ? 1 : 0, { c.x, c.y, c.width, c.height });
                    break;
                case Kind::lock:
                    drawFrame (g, path, 0, { c.x, c.y, 0, 0 });
                    break;
                case Kind::wheel:
                    drawFrame (g, path, (int) (126.0f * normalised (id) + 0.5f), { c.x, c.y, c.width, c.height });
                    break;
                case Kind::macroDisplay:
                    drawFrame (g, path, (int) (32.0f * normalised (id)), { c.x, c.y, c.width, c.height });
                    break;
                case Kind::macroHandle:
                    break;
            }
        }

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
            const bool isBlack[12] = { false, true, false, true, false, false, true, false, true, false, true, false };

            int whiteIndex = 0;
            for (int note = keyboardLowestNote; whiteIndex < keyboardWhiteKeys; ++note)
            {
                if (isBlack[note % 12])
                    continue;
                const auto x = (float) keyboard.x + whiteWidth * (float) whiteIndex++;
                g.drawImage (held.count (note) ? whiteDown : white, juce::Rectangle<float> (x, (float) keyboard.y, whiteWidth, (float) keyboard.height));
            }

            whiteIndex = 0;
            for (int note = keyboardLowestNote; whiteIndex < keyboardWhiteKeys; ++note)
            {
                if (! isBlack[note % 12])
                {
                    ++whiteIndex;
                    continue;
                }
                const auto w = whiteWidth * 0.62f;
                const auto x = (float) keyboard.x + whiteWidth * (float) whiteIndex - w * 0.5f;
                g.drawImage (held.count (note) ? blackDown : black, juce::Rectangle<float> (x, (float) keyboard.y, w, (float) keyboard.height * 0.66f));
            }
        }

        DataArchive& archive;
        tvxtest::StandInProcessor processor;
        juce::AudioProcessorValueTreeState state;
    };

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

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
        struct Placed { juce::String label; juce::Image strip; const ArtManifest::Entry* entry; float scale; juce::Point<int> at; int width, height; };
        std::vector<Placed> placed;

        int x = gap, y = gap, rowHeight = 0;
        for (const auto& e : ArtManifest::entries)
        {
            const auto frames = sampleFrames (e.frames);

            // Large pictures are shown reduced; everything else at 100 %.
            const auto scale = juce::jmin (1.0f, 1200.0f / (float) e.width, 600.0f / (float) e.height);
            const auto fw = (int) std::ceil ((float) e.width * scale), fh = (int) std::ceil ((float) e.height * scale);
            auto perRow = juce::jmax (1, (sheetWidth - 2 * gap) / (fw + 4));
            const auto columns = juce::jmin ((int) frames.size(), perRow);
            const auto rows = ((int) frames.size() + perRow - 1) / perRow;
            const auto width = juce::jmax (columns * (fw + 4), 180);
            const auto height = labelHeight + rows * (fh + 4);

            if (x + width > sheetWidth - gap)
            {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }

            placed.push_back ({ juce::String (e.path).fromFirstOccurrenceOf ("/", false, false), archive.getImage (e.path), &e, scale, { x, y }, width, height });
            x += width + gap;
            rowHeight = juce::jmax (rowHeight, height);
        }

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
            const auto perRow = juce::jmax (1, (sheetWidth - 2 * gap) / (fw + 4));
            int index = 0;
            for (const auto f : sampleFrames (e.frames))
            {
                const auto cx = p.at.x + (index % perRow) * (fw + 4);
                const auto cy = p.at.y + labelHeight + (index / perRow) * (fh + 4);
                g.setColour (juce::Colour (0xff1f201f));
                g.fillRect (cx, cy, fw, fh);
                g.drawImage (p.strip, cx, cy, fw, fh, 0, f * e.height, e.width, e.height);
                ++index;
            }
        }

        return sheet;
    }
}

TEST_F (ArchiveFixture, WritesAContactSheetAndAnInstrumentPreview)
{
    ASSERT_TRUE (holder.isUsable());

    Preview preview (holder);
    const auto full = preview.render();
    writePng (full, artworkOutput.getChildFile ("instrument-preview.png"));
    writePng (full.rescaled (1560, 720, juce::Graphics::highResamplingQuality), artworkOutput.getChildFile ("instrument-preview-60.png"));
    writePng (makeContactSheet (holder), artworkOutput.getChildFile ("contact-sheet.png"));

    // The four quarters at 100 %, to judge edges and type as they are drawn.
    for (int q = 0; q < 4; ++q)
        writePng (full.getClippedImage ({ (q % 2) * 1300, (q / 2) * 600, 1300, 600 }),
                  artworkOutput.getChildFile ("instrument-preview-quarter-" + juce::String (q + 1) + ".png"));

    // The table editor's backgrounds with their controls in place belong to the table
    // editor's own tests; here its pictures are only listed on the sheet.
    EXPECT_TRUE (artworkOutput.getChildFile ("instrument-preview.png").existsAsFile());
}
