#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The names shared by the patch files, the metadata library, the patch browser's
// stored state, the table sources and MIDI learning. Each is built once when the
// module loads (an Identifier is a pooled name compared by pointer), so the many
// places that read and write these trees never rebuild or misspell them.
//
// Spellings are part of the files users already have: "QsConfimationState" is
// stored that way and must stay that way.
namespace varnek::IDs
{
    //==============================================================================
    // Macro display and macro state
    inline constexpr const char* macroDataType = "macro_data"; // the tree the macro manager returns
    inline const juce::Identifier id ("id");
    inline const juce::Identifier amount ("amount");
    inline const juce::Identifier coronasAreVisible ("coronasAreVisible");

    //==============================================================================
    // Patch file and metadata
    inline const juce::Identifier metadata ("metadata");
    inline const juce::Identifier parameter_data ("parameter_data");
    inline const juce::Identifier macro_data ("macro_data");
    inline const juce::Identifier name ("name");
    inline const juce::Identifier author ("author");
    inline const juce::Identifier collection ("collection");
    inline const juce::Identifier notes ("notes");
    inline const juce::Identifier category ("category");
    inline const juce::Identifier types ("types");
    inline const juce::Identifier timbres ("timbres");
    inline const juce::Identifier instrument ("instrument");
    inline const juce::Identifier favourite ("favourite");
    inline const juce::Identifier alpha ("alpha");
    inline const juce::Identifier macro_label1 ("macro_label1");
    inline const juce::Identifier macro_label2 ("macro_label2");
    inline const juce::Identifier macro_label3 ("macro_label3");
    inline const juce::Identifier macro_label4 ("macro_label4");
    inline const juce::Identifier path ("path");
    inline const juce::Identifier selected ("selected");
    inline const juce::Identifier assigned_patch ("assigned_patch");

    // The four macro labels in order, for walking a patch's labels.
    inline const std::array<juce::Identifier, 4> macroLabels { macro_label1, macro_label2, macro_label3, macro_label4 };

    //==============================================================================
    // Metadata library and lists
    inline const juce::Identifier MD_LIB ("MD_LIB");
    inline const juce::Identifier Patch ("Patch");
    inline const juce::Identifier VARNEK_COLLECTION ("VARNEK_COLLECTION");
    inline const juce::Identifier ListData ("ListData");
    inline const juce::Identifier SaveMenuListItem ("SaveMenuListItem");
    inline const juce::Identifier PatchLibraryListItem ("PatchLibraryListItem");
    inline const juce::Identifier ExportListItem ("ExportListItem");
    inline const juce::Identifier Col_VT ("Col_VT");
    inline const juce::Identifier Cat_VT ("Cat_VT");
    inline const juce::Identifier Type_VT ("Type_VT");
    inline const juce::Identifier Timbre_VT ("Timbre_VT");
    inline const juce::Identifier Patch_VT ("Patch_VT");
    inline const juce::Identifier Col_FVT ("Col_FVT");
    inline const juce::Identifier Cat_FVT ("Cat_FVT");
    inline const juce::Identifier Type_FVT ("Type_FVT");
    inline const juce::Identifier Timbre_FVT ("Timbre_FVT");
    inline const juce::Identifier Edit_Col_VT ("Edit_Col_VT");
    inline const juce::Identifier Edit_Cat_VT ("Edit_Cat_VT");
    inline const juce::Identifier Edit_Type_VT ("Edit_Type_VT");
    inline const juce::Identifier Edit_Timbre_VT ("Edit_Timbre_VT");
    inline const juce::Identifier expVT ("expVT");
    inline const juce::Identifier multidrag ("multidrag");
    inline const juce::Identifier multidragVT ("multidragVT");
    inline const juce::Identifier colOrder ("colOrder");

    // List entry texts: the first entry of the library lists (all patches) and the
    // entry that means no tag is chosen.
    inline constexpr const char* allEntry = "ALL";
    inline constexpr const char* noTagEntry = "NO TAG";

    //==============================================================================
    // The patch browser's stored state: the "LYX_Props" tree and its children
    inline const juce::Identifier LYX_Props ("LYX_Props");
    inline const juce::Identifier ProgChangeSlots ("ProgChangeSlots");
    inline const juce::Identifier AndOrStates ("AndOrStates");
    inline const juce::Identifier QsConfimationState ("QsConfimationState");
    inline const juce::Identifier ProgChangeOverwriteState ("ProgChangeOverwriteState");
    inline const juce::Identifier PatchSortState ("PatchSortState");
    inline const juce::Identifier SearchBarState ("SearchBarState");
    inline const juce::Identifier LastDirectorySaved ("LastDirectorySaved");
    inline const juce::Identifier GlobalDirectoryList ("GlobalDirectoryList");

    //==============================================================================
    // The patch browser's view state
    inline const juce::Identifier saveMenuVisible ("saveMenuVisible");
    inline const juce::Identifier addCollectionVisible ("addCollectionVisible");
    inline const juce::Identifier showProgChange ("showProgChange");
    inline const juce::Identifier auditionModeActive ("auditionModeActive");
    inline const juce::Identifier searchBarText ("searchBarText");
    inline const juce::Identifier colLBState ("colLBState");
    inline const juce::Identifier catLBState ("catLBState");
    inline const juce::Identifier typLBState ("typLBState");
    inline const juce::Identifier timLBState ("timLBState");
    inline const juce::Identifier patchLBState ("patchLBState");
    inline const juce::Identifier colEditLBState ("colEditLBState");
    inline const juce::Identifier catEditLBState ("catEditLBState");
    inline const juce::Identifier typEditLBState ("typEditLBState");
    inline const juce::Identifier timEditLBState ("timEditLBState");

    // Component names of the header's previous-patch and next-patch buttons.
    inline const juce::Identifier PrevPatch ("PrevPatch");
    inline const juce::Identifier NextPatch ("NextPatch");

    //==============================================================================
    // Table sources: wave sources and the points of line sources
    inline const juce::Identifier position ("position");
    inline const juce::Identifier data ("data");
    inline const juce::Identifier Point ("Point");
    inline const juce::Identifier x ("x");
    inline const juce::Identifier y ("y");
    inline const juce::Identifier power ("power");
    inline const juce::Identifier linePosition ("position"); // a line source's frame position

    //==============================================================================
    // MIDI learning: the "MIDICC" tree
    inline const juce::Identifier MIDICC ("MIDICC");
    inline const juce::Identifier MAPPING ("MAPPING");
    inline const juce::Identifier learn ("learn");
    inline const juce::Identifier param ("param");
    inline const juce::Identifier cc ("cc");
    inline const juce::Identifier modWheelSensitivity ("modWheelSensitivity");

    //==============================================================================
    // Settings named by the parts that read them
    inline const juce::Identifier activeMidiChannel ("activeMidiChannel");
    inline const juce::Identifier macroAmountAdjustmentModifier ("macroAmountAdjustmentModifier");
    inline const juce::Identifier steppedVcoTuneModifier ("steppedVcoTuneModifier");
    inline const juce::Identifier isBrowserVisible ("isBrowserVisible");
    inline const juce::Identifier lyxFontSize ("lyxFontSize");
    inline const juce::Identifier TimeoutLength ("TimeoutLength");
    inline const juce::Identifier allowTailOffOnTransportStop ("allowTailOffOnTransportStop");
    inline const juce::Identifier pluginWidth ("pluginWidth");
    inline const juce::Identifier pluginHeight ("pluginHeight");
    inline const juce::Identifier reverbPreset ("reverbPreset");
    inline const juce::Identifier tableEditorWidth ("tableEditorWidth");
    inline const juce::Identifier tableEditorHeight ("tableEditorHeight");

    // The settings a host's state keeps per instance, and their lock flags: a locked
    // group of parameters keeps its values when a patch loads.
    inline const juce::Identifier PerInstanceSettings ("PerInstanceSettings");
    inline const juce::Identifier delayLock ("delayLock");
    inline const juce::Identifier chorusLock ("chorusLock");
    inline const juce::Identifier reverbLock ("reverbLock");
    inline const juce::Identifier arpLock ("arpLock");
    inline const juce::Identifier chordLock ("chordLock");

    //==============================================================================
    // The base64 alphabet (RFC 4648) the readers of older patch files decode with.
    inline constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}
