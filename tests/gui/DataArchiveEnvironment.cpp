// Every GUI test runs with the built data archive where the product looks for it,
// below the test process's own data root, so the editors draw their real bitmaps.

#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

namespace
{
    struct DataArchiveEnvironment : public ::testing::Environment
    {
        void SetUp() override
        {
            const juce::File built (TVX_DATA_ARCHIVE_FILE);
            ASSERT_TRUE (built.existsAsFile()) << built.getFullPathName();

            const auto target = varnek::getDataArchiveFile();
            ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (built.copyFileTo (target)) << target.getFullPathName();
        }
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new DataArchiveEnvironment);
}
