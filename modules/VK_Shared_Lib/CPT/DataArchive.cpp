#include "DataArchive.h"
#include "VK_Shared_Lib/Files/SafePaths.h"

#include "VK_Shared_Lib/Files/DataFolders.h"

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

DataArchive::~DataArchive() = default;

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

juce::Image DataArchive::getImage (const juce::String& relativePath)
{
    if (! varnek::isPlainRelativePath (relativePath))
        return {};

    if (! useArchive)
        return juce::ImageCache::getFromFile (juce::File (imagesFolder + relativePath));

    if (unusable || archive == nullptr)
        return {};

    try
    {
        // Asking for the archive's presence first means a removed archive gives no
        // more images, cached or not, as it would give no more entries.
        auto input = archive->openInputIfArchivePresent (relativePath);
        if (input == nullptr)
            return {};

        const auto key = getCacheKey (relativePath);
        if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
            return cached;

        // The entry's size was checked against the archive's when the index was read.
        juce::MemoryBlock data ((size_t) input->getSize());
        if (input->read (data.getData(), (int) data.getSize()) != (int) data.getSize())
            return {};

        auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);

        return image;
    }
    catch (...)
    {
        return {};
    }
}
