/*
 * Tests DataArchive, which serves images by path from a packed archive, or from a loose images
 * folder when told to. The fixture gives each test a scratch folder and an archive path in it; the
 * file itself exists once writeArchive() has packed two PNGs and a text file with CPTWriter. Tests
 * that need a good or damaged archive prepare it first and construct the holder afterwards,
 * because whether it is usable is settled at construction. They then ask for images or transformed
 * copies, where a refusal shows as a null image.
 */
#include <gtest/gtest.h>

#include "CPTTestSupport.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

namespace
{
    // A solid colour in known, unequal dimensions lets a test tell from the width, the height or
    // one pixel which entry it was given.
    juce::MemoryBlock makePng (int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    struct DataArchiveFixture : public ::testing::Test
    {
        juce::File folder = cpttest::makeScratchFolder ("holder");
        juce::File archiveFile = folder.getChildFile ("data.cpt5");

        void TearDown() override
        {
            // The holder is a local of the test body and is gone by now, so images that only
            // JUCE's process-wide cache still holds can be dropped before the next test.
            juce::ImageCache::releaseUnusedImages();
            folder.deleteRecursively();
        }

        // Keeps just the first size bytes. The size must be below the present length, so a case
        // that would cut nothing fails here instead of passing as truncated.
        void truncateTo (juce::int64 size)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (archiveFile.loadFileAsData (bytes));
            ASSERT_LT (size, (juce::int64) bytes.getSize());
            ASSERT_TRUE (archiveFile.replaceWithData (bytes.getData(), (size_t) size));
        }

        // The text entry is well formed but holds no image, so asking for it tests a failure in
        // decoding rather than in lookup.
        void writeArchive()
        {
            varnek::vkl::CPTWriter writer;
            ASSERT_TRUE (writer.addFile ("3D/knobs/knob_pointer.png", makePng (12, 7, juce::Colours::red)).wasOk());
            ASSERT_TRUE (writer.addFile ("3D/back.png", makePng (3, 4, juce::Colours::blue)).wasOk());
            ASSERT_TRUE (writer.addFile ("notes.txt", cpttest::bytesOf ("not an image")).wasOk());
            ASSERT_TRUE (writer.writeTo (archiveFile).wasOk());
        }
    };
}

TEST_F (DataArchiveFixture, ServesImagesFromTheArchiveAndCachesThem)
{
    writeArchive();
    DataArchive holder (archiveFile.getFullPathName());
    ASSERT_TRUE (holder.isUsable());

    const auto knob = holder.getImage ("3D/knobs/knob_pointer.png");
    ASSERT_TRUE (knob.isValid());
    EXPECT_EQ (knob.getWidth(), 12);
    EXPECT_EQ (knob.getHeight(), 7);
    EXPECT_EQ (knob.getPixelAt (5, 3), juce::Colours::red);

    // Image equality compares the shared pixel data, not the colours, so this passes only if both
    // calls gave the same underlying image.
    EXPECT_TRUE (holder.getImage ("3D/knobs/knob_pointer.png") == knob) << "one path, one cached image";
    EXPECT_FALSE (holder.getImage ("3D/back.png") == knob);
    EXPECT_EQ (holder.getImage ("3D/back.png").getWidth(), 3);

    // Requests it cannot serve give null images.
    for (const auto* path : { "missing.png", "notes.txt", "3D", "", "../data.cpt5", "/3D/back.png", "3D/./back.png" })
        EXPECT_TRUE (holder.getImage (path).isNull()) << path;
}

TEST_F (DataArchiveFixture, MissingOrBadArchivesLeaveTheHolderUnusable)
{
    struct Case { const char* name; std::function<void()> make; };
    // A FileOutputStream on an existing file starts at its end, so setPosition() is what makes
    // these cases overwrite bytes instead of appending. By firstRecordOffset() with no information
    // text, the first entry record starts at 4096 + 12 + 8 + 0 + 12 = 4128; the cut at 4096 + 40 =
    // 4136 therefore leaves 8 bytes of it.
    const Case cases[] = {
        { "no file",          [] {} },
        { "a folder instead", [this] { archiveFile.createDirectory(); } },
        { "not an archive",   [this] { archiveFile.replaceWithText ("hello"); } },
        { "enciphered",       [this] { writeArchive(); juce::FileOutputStream out (archiveFile); out.setPosition (0); out.writeByte (1); } },
        { "wrong version",    [this] { writeArchive(); juce::FileOutputStream out (archiveFile); out.setPosition (4100); out.writeShort (4); } },
        { "damaged index",    [this] { writeArchive(); juce::FileOutputStream out (archiveFile); out.setPosition (4112); out.writeInt (-1); } },
        // A copy cut short, as an interrupted download or installation leaves it.
        { "truncated in the index", [this] { writeArchive(); truncateTo (4096 + 40); } },
        { "truncated in the data",  [this] { writeArchive(); truncateTo (archiveFile.getSize() - 10); } },
    };

    for (const auto& c : cases)
    {
        // Clears what the case before left, which may be a folder, so that "no file" really has
        // none and writeArchive() does not meet a directory at its path.
        archiveFile.deleteRecursively();
        c.make();

        std::unique_ptr<DataArchive> holder;
        ASSERT_NO_THROW (holder = std::make_unique<DataArchive> (archiveFile.getFullPathName())) << c.name;
        EXPECT_FALSE (holder->isUsable()) << c.name;
        EXPECT_EQ (holder->getArchive(), nullptr) << c.name;
        EXPECT_TRUE (holder->getImage ("3D/knobs/knob_pointer.png").isNull()) << c.name;
    }

    EXPECT_FALSE (DataArchive (juce::String()).isUsable());
}

TEST_F (DataArchiveFixture, ARemovedArchiveGivesNoMoreImages)
{
    writeArchive();
    DataArchive holder (archiveFile.getFullPathName());
    const auto kept = holder.getImage ("3D/back.png");
    ASSERT_TRUE (kept.isValid());

    ASSERT_TRUE (archiveFile.deleteFile());
    EXPECT_TRUE (holder.getImage ("3D/back.png").isNull()) << "also a path served before";
    EXPECT_TRUE (holder.getImage ("3D/knobs/knob_pointer.png").isNull());
    EXPECT_TRUE (kept.isValid()) << "images already handed out stay valid";
    EXPECT_TRUE (holder.isUsable()) << "the state is fixed when the holder is made";
}

// A copy at a view's scale stays with the kept image: the view's next request, and a
// later view's at the same transform, get that copy; another transform or size gets
// a new one, made ahead on a worker when asked to be.
TEST_F (DataArchiveFixture, TransformedCopiesAreKeptWithTheirImage)
{
    writeArchive();
    DataArchive holder (archiveFile.getFullPathName());
    // The 12 x 7 picture shrinks to 6 x 3.5 and moves down by 0.75, so it covers y from 0.75 to
    // 4.25. Row 0 is a quarter covered, row 2 fully and row 5 not at all, which the pixel checks
    // below rely on.
    const auto half = juce::AffineTransform::scale (0.5f).translated (0.0f, 0.75f);
    EXPECT_TRUE (holder.getTransformedCopy ("3D/knobs/knob_pointer.png", half, 6, 6).isNull()) << "nothing is kept without a keeper";

    DataArchive::Keeper keeper;
    const auto copy = holder.getTransformedCopy ("3D/knobs/knob_pointer.png", half, 6, 6);
    ASSERT_TRUE (copy.isValid());
    EXPECT_EQ (copy.getBounds(), juce::Rectangle<int> (0, 0, 6, 6));
    EXPECT_EQ (copy.getPixelAt (3, 2), juce::Colours::red);
    EXPECT_LT (copy.getPixelAt (3, 0).getAlpha(), 255) << "the row the picture covers in part";
    EXPECT_EQ (copy.getPixelAt (3, 5).getAlpha(), 0) << "below the picture";
    EXPECT_TRUE (holder.getTransformedCopy ("3D/knobs/knob_pointer.png", half, 6, 6) == copy) << "the same copy again";

    const auto twice = juce::AffineTransform::scale (2.0f);
    holder.prepareTransformedCopy ("3D/back.png", twice, 6, 8);
    // Asked for at once, without waiting for the preparation: the copy must be valid whether or
    // not the worker has finished it. Scaling 3 x 4 by two fills the 6 x 8 copy.
    const auto larger = holder.getTransformedCopy ("3D/back.png", twice, 6, 8);
    ASSERT_TRUE (larger.isValid());
    EXPECT_EQ (larger.getPixelAt (3, 4), juce::Colours::blue);
    EXPECT_FALSE (holder.getTransformedCopy ("3D/back.png", twice, 7, 8) == larger) << "another size";
    EXPECT_FALSE (holder.getTransformedCopy ("3D/back.png", half, 6, 8) == larger) << "another transform";

    for (const auto* path : { "missing.png", "notes.txt", "../data.cpt5" })
    {
        holder.prepareTransformedCopy (path, half, 6, 6);
        EXPECT_TRUE (holder.getTransformedCopy (path, half, 6, 6).isNull()) << path;
    }
}

TEST_F (DataArchiveFixture, LooseImagesFolderWhenNotUsingTheArchive)
{
    const auto images = juce::File (DataArchive::getImagesFolder());
    EXPECT_TRUE (DataArchive::getImagesFolder().endsWith ("/Varnek/Tarnovex3/Images/"));
    const auto png = makePng (5, 6, juce::Colours::green);
    ASSERT_TRUE (images.getChildFile ("3D/loose.png").create());
    ASSERT_TRUE (images.getChildFile ("3D/loose.png").replaceWithData (png.getData(), png.getSize()));

    DataArchive holder (archiveFile.getFullPathName()); // no archive: unusable
    EXPECT_TRUE (holder.getImage ("3D/loose.png").isNull());

    holder.setUseArchive (false);
    EXPECT_EQ (holder.getImage ("3D/loose.png").getWidth(), 5);
    // This path leads back to the very file just served, so a null image shows that the path
    // itself is refused and not that the file is missing.
    EXPECT_TRUE (holder.getImage ("../Images/3D/loose.png").isNull());
    images.deleteRecursively();
}

TEST_F (DataArchiveFixture, SharedHolderOpensTheArchiveOfTheDataFolder)
{
    archiveFile = varnek::getDataArchiveFile();
    writeArchive();

    // The archive has to be in place before this call, since a holder made without one would stay
    // unusable.
    auto& shared = DataArchive::getShared();
    EXPECT_EQ (&shared, &DataArchive::getShared());
    ASSERT_TRUE (shared.isUsable());
    EXPECT_EQ (shared.getImage ("3D/back.png").getHeight(), 4);
}
