/*
 * Looks up a preset's embedded text by index through its file name, with the labels kept in the
 * same order as the names.
 */
#include "Resources/ReverbPresets.h"

#include "Resources/EmbeddedResources.h"

namespace ReverbPresets
{
    const char* const fileNames[count] =
    {
        "01 Reverb - Slapback.xml",
        "02 Reverb - Small.xml",
        "03 Reverb - Medium.xml",
        "04 Reverb - Large.xml",
        "05 Reverb - Fucking Large.xml",
    };

    const char* const labels[count] =
    {
        "1 (Slapback)",
        "2 (Small)",
        "3 (Medium)",
        "4 (Large)",
        "5 (Huge)",
    };

    const char* getText (int index) noexcept
    {
        if (index < 0 || index >= count)
            return nullptr;

        // The size is dropped because the text ends at its zero byte.
        int size = 0;
        return EmbeddedResources::getResourceForFile (fileNames[index], size);
    }
}
