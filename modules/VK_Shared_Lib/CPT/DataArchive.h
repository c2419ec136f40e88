#pragma once

#include "CPTFile.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

// The read-only holder of the data archive "data.cpt5" through which the editors
// get their control bitmaps by relative path ("3D/knobs/knob_pointer.png").
//
// A holder is usable when its archive opened, unusable otherwise (no file, a
// folder in its place, a damaged or enciphered archive). It never throws: an
// unusable holder, or a request it cannot serve, yields a null image and the editor
// draws without that bitmap. Used on the message thread only.
class DataArchive
{
public:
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
    juce::Image getImage (const juce::String& relativePath);

    bool isUsable() const noexcept { return ! unusable; }

    // Images come from the archive unless this is cleared; then they are loaded from
    // the loose files under getImagesFolder() (a development aid).
    void setUseArchive (bool shouldUseArchive) noexcept { useArchive = shouldUseArchive; }

    // The folder of loose bitmaps, Varnek/Tarnovex3/Images/ under the common data
    // folder, with a trailing slash.
    static juce::String getImagesFolder();

    const varnek::vkl::CPTFile* getArchive() const noexcept { return archive.get(); }

private:
    juce::int64 getCacheKey (const juce::String& relativePath) const;

    bool useArchive = true;
    bool unusable = false;
    std::unique_ptr<varnek::vkl::CPTFile> archive;
    juce::String imagesFolder;

    JUCE_DECLARE_NON_COPYABLE (DataArchive)
};
