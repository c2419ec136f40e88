#pragma once

#include "CPTFile.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The read-only holder of the data archive "data.cpt5" through which the editors
// get their control bitmaps by relative path ("3D/knobs/knob_pointer.png").
//
// A holder is usable when its archive opened, unusable otherwise (no file, a
// folder in its place, a damaged or enciphered archive). It never throws: an
// unusable holder, or a request it cannot serve, yields a null image and the editor
// draws without that bitmap. Used on the message thread only, except for the
// decoding it hands to its own worker threads (prefetch()).
class DataArchive
{
public:
    // While at least one Keeper exists (each open editor holds one), the images asked
    // for with Retention::keep stay decoded: every editor in the process shares that
    // one copy, and an editor opened while another is open decodes nothing. It is
    // dropped when the last Keeper goes. Keepers come and go on the message thread
    // (the host makes and deletes editors there); they never decode anything themselves.
    class Keeper
    {
    public:
        Keeper();
        ~Keeper();

    private:
        JUCE_DECLARE_NON_COPYABLE (Keeper)
    };

    // keep: held by the module's store while a Keeper exists (the instrument editor's
    // bitmaps, about 48 MB decoded); whileInUse: held only while something shows it, as
    // the framework's image cache does (the table editor's, over 200 MB decoded, which
    // most sessions never open).
    enum class Retention { keep, whileInUse };

    explicit DataArchive (const juce::String& archivePath);
    ~DataArchive();

    // The module's own holder, on the archive named by varnek::getDataArchiveFile().
    // It is opened on first use rather than while the module is being loaded, so a
    // host's scan never waits on the file and the data root is known by then.
    static DataArchive& getShared();

    // Message thread: replaces the module's holder with one opened anew on the file
    // getDataArchiveFile() names now (a test that moved the data root, or an archive
    // installed while the module runs). References to the old holder become invalid.
    static void reopenShared();

    // The image for an archive entry, decoded from the archive in memory and kept in
    // the framework's image cache: two requests for one path give the same image
    // while it is in use. A null image when the holder is unusable, the archive file
    // has gone since, the entry is missing or it is not an image.
    juce::Image getImage (const juce::String& relativePath, Retention retention = Retention::keep);

    // The kept image at relativePath drawn through `transform` (from its pixels to the
    // copy's) into a transparent picture of width x height. For a view that draws a
    // large image at one scale over and over: drawing this copy at whole pixels is a
    // plain copy of pixels, where drawing the image itself resamples each one every
    // time. The latest copy of each image is kept with it, so a later editor at the
    // same scale finds it made; another transform or size replaces it. A null image
    // where the image itself would be null, or is not kept (no Keeper exists).
    juce::Image getTransformedCopy (const juce::String& relativePath, const juce::AffineTransform& transform,
                                    int width, int height);

    // Makes that copy on a worker thread, decoding the image first if nobody has, so
    // that an editor about to open at a known scale finds it made. Ask before
    // prefetch() so that the worker takes this image first. Does nothing where
    // prefetch() would do nothing.
    void prepareTransformedCopy (const juce::String& relativePath, const juce::AffineTransform& transform,
                                 int width, int height);

    // Starts decoding, on worker threads, the kept images of every archive entry whose
    // path begins with folderPrefix ("3D/"), largest first, so that an editor being
    // built finds them decoded or waits only for the one it needs next; an image no
    // worker has started yet is decoded by the thread asking for it. Does nothing when
    // no Keeper exists, the holder is unusable or the images come from loose files.
    void prefetch (const juce::String& folderPrefix);

    // For a view that shows itself before a large bitmap is at hand: hands the image
    // getImage (relativePath, Retention::whileInUse) would give to `onDecoded`, on the
    // message thread. At once when the framework's image cache holds it (in use, or
    // used a moment ago), otherwise after a worker thread has decoded it, on a later
    // message; requests for an image under way share its decoding. The caller sees to
    // it that `onDecoded` finds what it refers to (a SafePointer). On the message thread,
    // or a thread holding its lock (a state restored by the host rebuilds pages so).
    void getImageLater (const juce::String& relativePath, std::function<void (const juce::Image&)> onDecoded);

    // The images asked for with getImageLater() not handed over yet. Message thread.
    int getPendingCount() const noexcept;

    // Images decoded from any archive since the process started: a later editor that
    // finds everything kept adds none.
    static int getDecodeCount() noexcept;

    bool isUsable() const noexcept { return ! unusable; }

    // Images come from the archive unless this is cleared; then they are loaded from
    // the loose files under getImagesFolder() (a development aid).
    void setUseArchive (bool shouldUseArchive) noexcept { useArchive = shouldUseArchive; }

    // The folder of loose bitmaps, Varnek/Tarnovex3/Images/ under the common data
    // folder, with a trailing slash.
    static juce::String getImagesFolder();

    const varnek::vkl::CPTFile* getArchive() const noexcept { return archive.get(); }

private:
    struct KeptImage
    {
        std::once_flag decoded;
        juce::Image image;

        std::mutex copyLock;
        juce::AffineTransform copyTransform;
        juce::Image copy;
    };

    // The requests of getImageLater() waiting for their image, by path. Held through a
    // weak pointer by the messages that hand the images over, so that a message
    // arriving after its holder has gone does nothing.
    struct LateImages
    {
        std::map<juce::String, std::vector<std::function<void (const juce::Image&)>>> waiting;
    };

    static juce::Image makeCopy (KeptImage&, const juce::AffineTransform&, int width, int height);
    // Queues a job for the decoding workers of `pool`, started on first use. The caller
    // holds keptLock.
    static void addJob (std::unique_ptr<juce::ThreadPool>& pool, std::function<void()> job);

    juce::int64 getCacheKey (const juce::String& relativePath) const;
    juce::Image decode (const juce::String& relativePath) const;
    juce::Image decode (varnek::vkl::Input& entry) const;
    std::shared_ptr<KeptImage> keptSlot (const juce::String& relativePath);
    // Whoever comes first decodes (from an entry's path or an entry already open); a
    // second caller waits for that one's result, so an image is never decoded twice
    // however the workers and the editor meet.
    template <typename Source>
    void decodeInto (KeptImage& slot, Source& source) const
    {
        std::call_once (slot.decoded, [&] { slot.image = decode (source); });
    }
    void releaseKept();

    static std::atomic<int> keepers;
    static std::atomic<int> decodes;

    std::mutex keptLock;
    std::map<juce::String, std::shared_ptr<KeptImage>> kept;
    std::unique_ptr<juce::ThreadPool> decoders;
    // Apart from the kept images' workers, which go with the last Keeper: a view
    // waiting for its image may outlive them.
    std::unique_ptr<juce::ThreadPool> lateDecoders;
    std::shared_ptr<LateImages> late = std::make_shared<LateImages>();

    bool useArchive = true;
    bool unusable = false;
    std::unique_ptr<varnek::vkl::CPTFile> archive;
    juce::String imagesFolder;

    JUCE_DECLARE_NON_COPYABLE (DataArchive)
};
