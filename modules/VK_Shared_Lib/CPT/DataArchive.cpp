#include "DataArchive.h"
#include "VK_Shared_Lib/Files/SafePaths.h"

#include "VK_Shared_Lib/Files/DataFolders.h"

#include <algorithm>

DataArchive::DataArchive (const juce::String& archivePath)
    : imagesFolder (getImagesFolder())
{
    const auto file = archivePath.isEmpty() ? juce::File()
                                            : juce::File::getCurrentWorkingDirectory().getChildFile (archivePath);

    if (file == juce::File() || ! file.existsAsFile())
    {
        unusable = true;
        return;
    }

    // The holder may be created while the plug-in is being loaded: nothing thrown by
    // a damaged archive may reach the host.
    try
    {
        archive = std::make_unique<varnek::vkl::CPTFile> (file.getFullPathName());
    }
    catch (const varnek::vkl::Exception& e)
    {
        DBG ("Data archive refused: " << e.message << " (" << e.code << ")");
        unusable = true;
    }
    catch (...)
    {
        unusable = true;
    }
}

namespace
{
    // Jobs not started are dropped; one under way finishes, however long it takes: a
    // decoding cannot be interrupted, and a worker killed in it would leave the heap
    // in an unknown state.
    void stopWorkers (std::unique_ptr<juce::ThreadPool> pool)
    {
        if (pool != nullptr)
            pool->removeAllJobs (false, -1);
    }

    // Takes the pool out under the lock that guards adding jobs to it, then stops it
    // outside the lock, so that nobody asking for an image waits on a decode.
    void stopWorkers (std::unique_ptr<juce::ThreadPool>& pool, std::mutex& lock)
    {
        std::unique_ptr<juce::ThreadPool> workers;
        {
            std::lock_guard<std::mutex> guard (lock);
            workers = std::move (pool);
        }
        stopWorkers (std::move (workers));
    }
}

DataArchive::~DataArchive()
{
    // The workers write into this holder's slots: they stop before the slots go.
    stopWorkers (std::move (decoders));
    stopWorkers (std::move (lateDecoders));
}

namespace
{
    std::unique_ptr<DataArchive>& sharedHolder()
    {
        static std::unique_ptr<DataArchive> holder;
        return holder;
    }
}

DataArchive& DataArchive::getShared()
{
    auto& holder = sharedHolder();
    if (holder == nullptr)
        holder = std::make_unique<DataArchive> (varnek::getDataArchiveFile().getFullPathName());
    return *holder;
}

void DataArchive::reopenShared()
{
    sharedHolder() = std::make_unique<DataArchive> (varnek::getDataArchiveFile().getFullPathName());
}

juce::String DataArchive::getImagesFolder()
{
    auto path = varnek::getImagesFolder().getFullPathName();
    return path.endsWithChar ('/') ? path : path + "/";
}

juce::int64 DataArchive::getCacheKey (const juce::String& relativePath) const
{
    // Keyed by archive and entry, so two holders on different archives never share
    // an image, and never collide with images the cache holds by file.
    return ("varnek-data-archive:" + archive->getArchivePath() + "\n" + relativePath).hashCode64();
}

juce::Image DataArchive::decode (const juce::String& relativePath) const
{
    try
    {
        auto input = archive->openInputIfArchivePresent (relativePath);
        return input != nullptr ? decode (*input) : juce::Image();
    }
    catch (...)
    {
        return {};
    }
}

juce::Image DataArchive::decode (varnek::vkl::Input& input) const
{
    try
    {
        // The entry's size was checked against the archive's when the index was read.
        juce::MemoryBlock data ((size_t) input.getSize());
        if (input.read (data.getData(), (int) data.getSize()) != (int) data.getSize())
            return {};

        ++decodes;
        return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    }
    catch (...)
    {
        return {};
    }
}

std::shared_ptr<DataArchive::KeptImage> DataArchive::keptSlot (const juce::String& relativePath)
{
    std::lock_guard<std::mutex> guard (keptLock);
    auto& slot = kept[relativePath];
    if (slot == nullptr)
        slot = std::make_shared<KeptImage>();
    return slot;
}

juce::Image DataArchive::getImage (const juce::String& relativePath, Retention retention)
{
    if (! varnek::isPlainRelativePath (relativePath))
        return {};

    if (! useArchive)
        return juce::ImageCache::getFromFile (juce::File (imagesFolder + relativePath));

    if (unusable || archive == nullptr)
        return {};

    // Asking for the archive's presence first means a removed archive gives no more
    // images, kept, cached or not, as it would give no more entries. The entry opened
    // for that question is the one decoded when this request is the first.
    std::unique_ptr<varnek::vkl::Input> input;
    try
    {
        input = archive->openInputIfArchivePresent (relativePath);
    }
    catch (...)
    {
    }

    if (input == nullptr)
        return {};

    if (retention == Retention::keep && keepers.load() > 0)
    {
        const auto slot = keptSlot (relativePath);
        decodeInto (*slot, *input);
        return slot->image;
    }

    const auto key = getCacheKey (relativePath);
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    auto image = decode (*input);
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);

    return image;
}

juce::Image DataArchive::makeCopy (KeptImage& slot, const juce::AffineTransform& transform, int width, int height)
{
    std::lock_guard<std::mutex> guard (slot.copyLock);
    if (slot.copy.isValid() && slot.copy.getWidth() == width && slot.copy.getHeight() == height
        && slot.copyTransform == transform)
        return slot.copy;

    if (! slot.image.isValid() || width <= 0 || height <= 0)
        return {};

    juce::Image copy (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (copy);
        g.drawImageTransformed (slot.image, transform);
    }

    slot.copy = copy;
    slot.copyTransform = transform;
    return copy;
}

juce::Image DataArchive::getTransformedCopy (const juce::String& relativePath, const juce::AffineTransform& transform,
                                             int width, int height)
{
    if (keepers.load() == 0 || ! useArchive)
        return {};

    // Answers as getImage() does, and decodes the image if nobody has yet.
    if (! getImage (relativePath).isValid())
        return {};

    return makeCopy (*keptSlot (relativePath), transform, width, height);
}

void DataArchive::prepareTransformedCopy (const juce::String& relativePath, const juce::AffineTransform& transform,
                                          int width, int height)
{
    if (keepers.load() == 0 || ! useArchive || unusable || archive == nullptr
        || ! varnek::isPlainRelativePath (relativePath))
        return;

    const auto& entries = archive->getEntries();
    if (std::none_of (entries.begin(), entries.end(), [&] (const auto& e) { return ! e.isFolder && e.path == relativePath; }))
        return;

    auto slot = keptSlot (relativePath);
    std::lock_guard<std::mutex> guard (keptLock);
    addJob (decoders, [this, slot, relativePath, transform, width, height]
    {
        decodeInto (*slot, relativePath);
        makeCopy (*slot, transform, width, height);
    });
}

void DataArchive::addJob (std::unique_ptr<juce::ThreadPool>& pool, std::function<void()> job)
{
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (juce::jlimit (1, 4, juce::SystemStats::getNumCpus() - 1));

    pool->addJob (std::move (job));
}

void DataArchive::getImageLater (const juce::String& relativePath, std::function<void (const juce::Image&)> onDecoded)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const bool decodable = useArchive && ! unusable && archive != nullptr && varnek::isPlainRelativePath (relativePath);
    if (! decodable || juce::ImageCache::getFromHashCode (getCacheKey (relativePath)).isValid())
    {
        onDecoded (getImage (relativePath, Retention::whileInUse));
        return;
    }

    auto& waiting = late->waiting[relativePath];
    waiting.push_back (std::move (onDecoded));
    if (waiting.size() > 1)
        return; // its decoding is under way

    std::lock_guard<std::mutex> guard (keptLock);
    addJob (lateDecoders, [this, relativePath, key = getCacheKey (relativePath), requests = std::weak_ptr<LateImages> (late)]
    {
        auto image = decode (relativePath);
        juce::MessageManager::callAsync ([this, requests, relativePath, key, image]
        {
            // The requests live as long as this holder: while they can be reached,
            // so can it.
            auto state = requests.lock();
            if (state == nullptr)
                return;

            // Held as any image of the table editor is: while something shows it.
            if (image.isValid())
                juce::ImageCache::addImageToCache (image, key);

            const auto found = state->waiting.find (relativePath);
            if (found == state->waiting.end())
                return;
            const auto callbacks = std::move (found->second);
            state->waiting.erase (found);
            for (const auto& callback : callbacks)
                callback (image);

            // The workers live only while requests wait (a callback may have made a
            // new one): an editor's images arrive in one burst, and threads kept
            // after it would idle for the rest of the session, or outlive a plug-in
            // module that is unloaded. The last job only has its tail to finish.
            if (state->waiting.empty())
                stopWorkers (lateDecoders, keptLock);
        });
    });
}

int DataArchive::getPendingCount() const noexcept
{
    return (int) late->waiting.size();
}

void DataArchive::prefetch (const juce::String& folderPrefix)
{
    if (keepers.load() == 0 || ! useArchive || unusable || archive == nullptr)
        return;

    std::vector<const varnek::vkl::CPTFile::Entry*> wanted;
    for (const auto& entry : archive->getEntries())
        if (! entry.isFolder && entry.path.startsWith (folderPrefix) && varnek::isPlainRelativePath (entry.path))
            wanted.push_back (&entry);

    // The slowest start first and are done by the time the editor reaches them, while
    // the small ones fill the gaps. A JPEG costs several times a PNG of its size.
    auto cost = [] (const varnek::vkl::CPTFile::Entry* e)
    {
        const bool jpeg = e->path.endsWithIgnoreCase (".jpg") || e->path.endsWithIgnoreCase (".jpeg");
        return (juce::int64) e->size * (jpeg ? 8 : 1);
    };
    std::stable_sort (wanted.begin(), wanted.end(), [&] (auto* a, auto* b) { return cost (a) > cost (b); });

    std::lock_guard<std::mutex> guard (keptLock);
    for (const auto* entry : wanted)
    {
        auto& slot = kept[entry->path];
        if (slot != nullptr)
            continue; // decoded, queued, or being decoded by the editor

        slot = std::make_shared<KeptImage>();
        addJob (decoders, [this, slot, path = entry->path] { decodeInto (*slot, path); });
    }
}

void DataArchive::releaseKept()
{
    // One under way finishes into its slot first.
    stopWorkers (decoders, keptLock);

    std::map<juce::String, std::shared_ptr<KeptImage>> dropped;
    {
        std::lock_guard<std::mutex> guard (keptLock);
        dropped.swap (kept);
    }
}

int DataArchive::getDecodeCount() noexcept
{
    return decodes.load();
}

std::atomic<int> DataArchive::keepers { 0 };
std::atomic<int> DataArchive::decodes { 0 };

DataArchive::Keeper::Keeper()
{
    ++keepers;
}

DataArchive::Keeper::~Keeper()
{
    // Editors are made and deleted by the host on its message thread, as is the shared
    // holder; the last one out frees the decoded images.
    if (--keepers == 0)
        if (auto& holder = sharedHolder(); holder != nullptr)
            holder->releaseKept();
}
