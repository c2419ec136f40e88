#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace varnek::gui { class AlertThreadJob; }

namespace varnek::lyx
{
    class MDL_Manager;

    // Collection files (".cpt2") carry every patch of one user collection between
    // installations: the zlib-compressed binary value tree "VARNEK_COLLECTION" with the
    // collection's "name", the "instrument" and one "patch" child per exported patch.
    namespace Collections
    {
        constexpr const char* rootType = "VARNEK_COLLECTION";
        constexpr const char* fileExtension = ".cpt2";

        // Limits of the import reader. A collection of a thousand patches with full
        // tables is a few tens of megabytes inflated; anything beyond these is refused
        // before it is read, inflated or built into a tree.
        constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;
        constexpr size_t maxInflatedBytes = 128 * 1024 * 1024;
        constexpr int maxTreeDepth = 32;

        // What importCollection returns.
        enum ImportResult
        {
            processed = 0,        // the counters tell what happened (also after a stop)
            otherInstrument = 1,  // "instrument" is not ours; nothing written
            notACollection = 2,   // unreadable, or the root is not "VARNEK_COLLECTION"
            noUserFolder = 3,     // the user patch folder is unset, missing or not a folder
            collectionExists = 4  // the library already has a collection of that name
        };

        struct ImportCounters
        {
            int imported = 0;    // written as new patch files
            int invalid = 0;     // not a usable patch (or a name that gives no file name)
            int duplicates = 0;  // already in the library, or earlier in the same file
            int notWritten = 0;  // acceptable, but the file could not be written
        };

        // The collection's name as stored at export: the file name without its last
        // extension; a name whose only dot is its first character is kept whole.
        juce::String collectionNameFromPath (const juce::String& path);

        // The existing patch files of one collection, in library order.
        juce::Array<juce::File> collectCollectionFiles (const juce::ValueTree& library, const juce::String& collection);

        // Builds the collection tree from patch files. A file that no longer reads as a
        // patch is left out.
        juce::ValueTree createCollectionTree (const juce::String& name, const juce::Array<juce::File>& patchFiles);

        // Writes the collection file (replacing one that the user chose to overwrite).
        // The name is taken from the target's file name. False when nothing was written.
        bool exportCollection (const juce::Array<juce::File>& patchFiles, const juce::File& target);

        // Reads a collection file with hard limits on the file size, the inflated size,
        // nesting, counts and value sizes: a hostile file gives an invalid tree, never a
        // huge allocation or deep recursion. Any tree type is returned; the caller
        // tests the root. A stream that inflates beyond `inflatedLimit` is refused.
        juce::ValueTree readCollectionFile (const juce::File& file, size_t inflatedLimit = maxInflatedBytes);

        // The same for a binary value tree already inflated.
        juce::ValueTree readBinaryTree (const void* data, size_t numBytes);

        // Imports the patches of a collection file into the top of `userFolder` as
        // patch files. `library` is the "MD_LIB" tree (or a copy of it) used for the
        // collection-name and duplicate tests; it is only read. With a job, progress
        // goes to it and a stop request ends the loop (result 0, counters so far); on
        // results 1 to 4 the job is told to exit.
        //
        // Every patch name becomes one safe file name inside `userFolder`; an existing
        // file is never replaced: a free name "Name (2).xml" ... is chosen instead.
        int importCollection (const juce::ValueTree& library, const juce::File& userFolder,
                              gui::AlertThreadJob* job, const juce::File& collectionFile,
                              ImportCounters& counters);

        // The user folder of the library's folder list (entry 1), or an empty File.
        juce::File getUserFolder (const MDL_Manager& library);

        // Message thread: the job to run on the alert's worker thread. It imports from a
        // copy of the library taken now (so the worker never reads the live tree) into
        // the library's user folder, and hands the result and counters to `onDone` on
        // the message thread once the job has ended.
        using ImportDone = std::function<void (int result, ImportCounters counters)>;
        std::function<void (gui::AlertThreadJob*)> createImportJob (const MDL_Manager& library,
                                                                    const juce::File& collectionFile,
                                                                    ImportDone onDone);
    }

    // The library's side of collections, holding the files gathered for an export so
    // the browser can collect them when the user picks the collection and write them
    // when the file chooser returns.
    class CollectionExporter
    {
    public:
        explicit CollectionExporter (const MDL_Manager& libraryToUse) : library (libraryToUse) {}
        virtual ~CollectionExporter() = default;

        // Refills exportFiles with the existing patch files of the collection.
        void collectCollectionFiles (const juce::String& collection);

        // Writes the collection file from exportFiles; false when nothing was written.
        virtual bool exportCollection (const juce::String& path);

        juce::Array<juce::File> exportFiles;

    private:
        const MDL_Manager& library;
    };
}
