#pragma once

#include "VK_Shared_Lib/Files/ProductNames.h"

#include <juce_core/juce_core.h>

namespace varnek
{
    // The maker's data folders. Every build of the plug-in names the same folders,
    // so all formats share settings, patches and tables on one machine.
    //
    // Setting the environment variable TARNOVEX_DATA_ROOT moves every root below
    // that folder ("UserAppData", "CommonAppData", "Documents"), so tests and tools
    // never touch a real user's files.
    namespace DataFolders
    {
        constexpr const char* dataRootVariable = ProductNames::dataRootVariable;
        constexpr const char* makerName = ProductNames::maker;
        constexpr const char* productName = ProductNames::product;

        enum class Base
        {
            userApplicationData,   // per-user, roaming
            commonApplicationData, // shared by all users
            userDocuments
        };

        // The base folder's path, or an empty string when it cannot be obtained.
        juce::String getBasePath (Base base);

        // True when the base folder is known. Without it a product path falls back to
        // the filesystem root, where nothing of ours should be written.
        bool hasBasePath (Base base);

        // base + "/Varnek/Tarnovex3" + tail (tail starts with '/'). An empty base
        // gives the appended text alone, a path from the root.
        juce::File composeProductPath (const juce::String& basePath, const juce::String& tail);

        juce::File getProductPath (Base base, const juce::String& tail);
    }

    juce::File getUserDataFile();         // .../Varnek/Tarnovex3/Data/data.varnek
    juce::File getMetadataLibraryFile();  // .../Varnek/Tarnovex3/Data/LYX_md_lib.varnek
    juce::File getDataArchiveFile();      // common data: .../Varnek/Tarnovex3/data.cpt5
    juce::File getImagesFolder();         // common data: .../Varnek/Tarnovex3/Images/
    juce::File getFactoryPatchFolder();   // common data: .../Varnek/Tarnovex3/Patches
    juce::File getUserPatchFolder();      // documents:   .../Varnek/Tarnovex3/User Patches
    juce::File getTableFolder();          // common data: .../Varnek/Tarnovex3/Wavetables/
    juce::File getPersonalTableFolder();  // documents:   .../Varnek/Tarnovex3/User Wavetables
}
