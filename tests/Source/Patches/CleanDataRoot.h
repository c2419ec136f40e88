#pragma once

#include "VK_Shared_Lib/Files/DataFolders.h"

namespace tvxtest
{
    // Removes the patch folders, the user data file and the metadata library, so a
    // patch manager built next starts from nothing on disk.
    inline void cleanDataRoot()
    {
        varnek::getFactoryPatchFolder().deleteRecursively();
        varnek::getUserPatchFolder().deleteRecursively();
        varnek::getUserDataFile().deleteFile();
        varnek::getMetadataLibraryFile().deleteFile();
    }
}
