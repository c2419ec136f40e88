#pragma once

#include "Settings/UserDataFile.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <juce_data_structures/juce_data_structures.h>

// Program slots for a hosted Tarnovex3, set up the way a user leaves them: patch
// files in the factory folder of the data root (TARNOVEX_DATA_ROOT), program p
// assigned to the p-th of them in the per-user data file. The metadata library is
// removed, so the next instance lists the folder anew. For the tests and the
// benchmark; the product's own code is not linked.
namespace tvxhost
{
    // Writes each (name, patch) into the factory folder, named by the patch's own
    // name, and assigns programs 0, 1, ... to them in that order; the other slots
    // stay empty. Returns false when a file could not be written. The files written
    // are added to `written` when given.
    inline bool assignProgramSlots (const juce::Array<juce::XmlElement*>& patches,
                                    juce::Array<juce::File>* written = nullptr)
    {
        const auto folder = varnek::getFactoryPatchFolder();
        if (! folder.createDirectory())
            return false;

        juce::ValueTree slots ("ProgChangeSlots");
        for (int n = 0; n < 128; ++n)
        {
            juce::ValueTree slot ("Slot" + juce::String (n + 1));
            slot.setProperty ("assigned_patch", "Empty", nullptr);
            slot.setProperty ("path", juce::String(), nullptr);

            if (n < patches.size())
            {
                const auto name = patches[n]->getChildByName ("metadata")->getStringAttribute ("name");
                const auto file = folder.getChildFile (name + ".xml");
                if (! patches[n]->writeTo (file))
                    return false;
                if (written != nullptr)
                    written->add (file);
                slot.setProperty ("assigned_patch", name, nullptr);
                slot.setProperty ("path", file.getFullPathName(), nullptr);
            }
            slots.appendChild (slot, nullptr);
        }

        juce::ValueTree properties ("LYX_Props");
        properties.appendChild (slots, nullptr);

        varnek::getMetadataLibraryFile().deleteFile();
        UserDataFile file (varnek::getUserDataFile());
        return file.save (juce::ValueTree ("user"), properties, {});
    }

    // Undoes assignProgramSlots: no slots, no library listing the patches, and the
    // files it wrote removed.
    inline void clearProgramSlots (const juce::Array<juce::File>& written = {})
    {
        for (const auto& file : written)
            file.deleteFile();
        varnek::getUserDataFile().deleteFile();
        varnek::getMetadataLibraryFile().deleteFile();
    }
}
