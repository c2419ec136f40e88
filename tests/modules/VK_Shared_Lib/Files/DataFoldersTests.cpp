/*
 * Checks where the product's data files and folders are placed, with and without the environment
 * variable that redirects them. One table pairs each path function with its base folder and the
 * tail expected below it; both path tests walk that table and differ in how a base becomes a real
 * folder. The run has to start with TARNOVEX_DATA_ROOT naming an existing directory, which the
 * second test lifts for a while and then restores.
 */
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    struct PathCase
    {
        const char* what;
        juce::File (*function)();
        varnek::DataFolders::Base base;
        const char* tail;
    };

    using Base = varnek::DataFolders::Base;

    // One row here puts a path function under both path tests. The tails have no leading slash
    // because getChildFile() would take such a tail as an absolute path and drop the base.
    const PathCase pathCases[] = {
        { "user data file",  varnek::getUserDataFile,        Base::userApplicationData,   "Varnek/Tarnovex3/Data/data.varnek" },
        { "metadata library", varnek::getMetadataLibraryFile, Base::userApplicationData,  "Varnek/Tarnovex3/Data/LYX_md_lib.varnek" },
        { "data archive",    varnek::getDataArchiveFile,     Base::commonApplicationData, "Varnek/Tarnovex3/data.cpt5" },
        { "images",          varnek::getImagesFolder,        Base::commonApplicationData, "Varnek/Tarnovex3/Images" },
        { "factory patches", varnek::getFactoryPatchFolder,  Base::commonApplicationData, "Varnek/Tarnovex3/Patches" },
        { "user patches",    varnek::getUserPatchFolder,     Base::userDocuments,         "Varnek/Tarnovex3/User Patches" },
        { "tables",          varnek::getTableFolder,         Base::commonApplicationData, "Varnek/Tarnovex3/Wavetables" },
        { "personal tables", varnek::getPersonalTableFolder, Base::userDocuments,         "Varnek/Tarnovex3/User Wavetables" },
    };

    // Runs the body with the data-root switch off, and puts it back afterwards.
    template <typename Body>
    void withoutDataRoot (Body&& body)
    {
        const auto saved = juce::SystemStats::getEnvironmentVariable (varnek::DataFolders::dataRootVariable, {});
        ::unsetenv (varnek::DataFolders::dataRootVariable);
        // The variable belongs to the whole process, so it must be back before later tests use the
        // data folders. A failed ASSERT in the body returns from the body alone, and the restore
        // still runs.
        body();
        ::setenv (varnek::DataFolders::dataRootVariable, saved.toRawUTF8(), 1);
    }
}

TEST (DataFolders, PathsLieUnderTheTestRootWhenTheSwitchIsSet)
{
    const juce::File root (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {}));
    ASSERT_TRUE (root.isDirectory());

    const std::map<Base, const char*> baseFolders {
        { Base::userApplicationData, "UserAppData" },
        { Base::commonApplicationData, "CommonAppData" },
        { Base::userDocuments, "Documents" },
    };

    // For example, the user patches are expected at root/Documents/Varnek/Tarnovex3/User Patches.
    for (const auto& c : pathCases)
        EXPECT_EQ (c.function(), root.getChildFile (baseFolders.at (c.base)).getChildFile (c.tail)) << c.what;
}

TEST (DataFolders, PathsLieUnderTheSystemFoldersOtherwise)
{
    withoutDataRoot ([]
    {
        const std::map<Base, juce::File::SpecialLocationType> special {
            { Base::userApplicationData, juce::File::userApplicationDataDirectory },
            { Base::commonApplicationData, juce::File::commonApplicationDataDirectory },
            { Base::userDocuments, juce::File::userDocumentsDirectory },
        };

        for (const auto& c : pathCases)
        {
            EXPECT_EQ (c.function(), juce::File::getSpecialLocation (special.at (c.base)).getChildFile (c.tail)) << c.what;
            EXPECT_FALSE (c.function().getFullPathName().endsWithChar ('/')) << c.what;
        }

        EXPECT_TRUE (varnek::getUserDataFile().getFullPathName().endsWith ("/Varnek/Tarnovex3/Data/data.varnek"));
        EXPECT_TRUE (varnek::DataFolders::hasBasePath (Base::userApplicationData));
    });

    // With the variable restored the path moves back under the test root, so the base cannot have
    // been fixed by an earlier call.
    EXPECT_TRUE (varnek::getUserDataFile().isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {}))));
}

TEST (DataFolders, AnUnknownBaseGivesTheAppendedTextAlone)
{
    // An empty base yields a path that starts in the filesystem root. The ValueTreeFiles tests
    // check that saving to such a path is refused.
    EXPECT_EQ (varnek::DataFolders::composeProductPath ({}, "/Data/data.varnek").getFullPathName(),
               juce::String ("/Varnek/Tarnovex3/Data/data.varnek"));
    EXPECT_EQ (varnek::DataFolders::composeProductPath ("/home/u/.config", "/Data/data.varnek").getFullPathName(),
               juce::String ("/home/u/.config/Varnek/Tarnovex3/Data/data.varnek"));
}
