/*
 * Builds the product's file and folder paths from three pieces: a base folder, the maker and
 * product names, and a tail. The base comes from the override variable when that is set, otherwise
 * from the system's special locations. Each getter at the end fixes one pair of base and tail.
 * Nothing is cached, so a changed variable takes effect at the next call.
 */
#include "DataFolders.h"

namespace varnek
{
namespace DataFolders
{
    juce::String getBasePath (Base base)
    {
        const auto root = juce::SystemStats::getEnvironmentVariable (dataRootVariable, {});

        // A variable that is set but empty counts as unset, and the system's folders are used.
        if (root.isNotEmpty())
        {
            const juce::File rootFolder (root);
            switch (base)
            {
                case Base::userApplicationData:   return rootFolder.getChildFile ("UserAppData").getFullPathName();
                case Base::commonApplicationData: return rootFolder.getChildFile ("CommonAppData").getFullPathName();
                case Base::userDocuments:         return rootFolder.getChildFile ("Documents").getFullPathName();
            }
        }

        auto special = juce::File::userApplicationDataDirectory;
        switch (base)
        {
            case Base::userApplicationData:   special = juce::File::userApplicationDataDirectory; break;
            case Base::commonApplicationData: special = juce::File::commonApplicationDataDirectory; break;
            case Base::userDocuments:         special = juce::File::userDocumentsDirectory; break;
        }

        const auto folder = juce::File::getSpecialLocation (special);
        // An empty File means the system gave no such folder; it becomes the empty string that
        // hasBasePath tests for.
        return folder == juce::File() ? juce::String() : folder.getFullPathName();
    }

    bool hasBasePath (Base base)
    {
        return getBasePath (base).isNotEmpty();
    }

    juce::File composeProductPath (const juce::String& basePath, const juce::String& tail)
    {
        // The pieces are joined as text, so a tail without its leading slash would run into the
        // product name: "Patches" would give ".../Tarnovex3Patches".
        const auto path = basePath + "/" + makerName + "/" + productName + tail;

        // Without a base the path starts with the separator: the root of the current
        // drive. (A base such as "C:\\Users\\..." must not get a leading slash.)
        return juce::File (path);
    }

    juce::File getProductPath (Base base, const juce::String& tail)
    {
        // An empty base is passed on unchecked, so a caller about to write asks hasBasePath first.
        return composeProductPath (getBasePath (base), tail);
    }
}

juce::File getUserDataFile()        { return DataFolders::getProductPath (DataFolders::Base::userApplicationData, "/Data/data.varnek"); }
juce::File getMetadataLibraryFile() { return DataFolders::getProductPath (DataFolders::Base::userApplicationData, "/Data/LYX_md_lib.varnek"); }
juce::File getDataArchiveFile()     { return DataFolders::getProductPath (DataFolders::Base::commonApplicationData, "/data.cpt5"); }
// juce::File drops the trailing slash, so this names the same folder as "/Images" would.
juce::File getImagesFolder()        { return DataFolders::getProductPath (DataFolders::Base::commonApplicationData, "/Images/"); }
juce::File getFactoryPatchFolder()  { return DataFolders::getProductPath (DataFolders::Base::commonApplicationData, "/Patches"); }
juce::File getUserPatchFolder()     { return DataFolders::getProductPath (DataFolders::Base::userDocuments, "/User Patches"); }
juce::File getTableFolder()         { return DataFolders::getProductPath (DataFolders::Base::commonApplicationData, "/Wavetables/"); }
juce::File getPersonalTableFolder() { return DataFolders::getProductPath (DataFolders::Base::userDocuments, "/User Wavetables"); }
}
