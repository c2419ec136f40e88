/*
 * Pins the text of the shared identifiers and constants, because stored data is looked up by exact
 * name and a changed spelling would no longer match it. The tests compare each identifier with a
 * literal, use some of them on small value trees, and rebuild a Base64 encoding by hand to check
 * the order of the alphabet.
 */
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace IDs = varnek::IDs;

// Every shared name, spelled as the files and trees already carry it.
TEST (Identifiers, SpellingsAreTheStoredOnes)
{
    // Literals are written out instead of being derived from the identifiers, so a rename on one
    // side shows up as a failure. Odd spellings such as QsConfimationState are deliberate here and
    // must not be tidied. linePosition is the one entry whose text differs from its C++ name: it
    // shares "position" with IDs::position.
    const std::pair<const juce::Identifier*, const char*> table[] = {
        { &IDs::id, "id" }, { &IDs::amount, "amount" }, { &IDs::coronasAreVisible, "coronasAreVisible" },
        { &IDs::metadata, "metadata" }, { &IDs::parameter_data, "parameter_data" }, { &IDs::macro_data, "macro_data" },
        { &IDs::name, "name" }, { &IDs::author, "author" }, { &IDs::collection, "collection" }, { &IDs::notes, "notes" },
        { &IDs::category, "category" }, { &IDs::types, "types" }, { &IDs::timbres, "timbres" },
        { &IDs::instrument, "instrument" }, { &IDs::favourite, "favourite" }, { &IDs::alpha, "alpha" },
        { &IDs::macro_label1, "macro_label1" }, { &IDs::macro_label2, "macro_label2" },
        { &IDs::macro_label3, "macro_label3" }, { &IDs::macro_label4, "macro_label4" },
        { &IDs::path, "path" }, { &IDs::selected, "selected" }, { &IDs::assigned_patch, "assigned_patch" },
        { &IDs::MD_LIB, "MD_LIB" }, { &IDs::Patch, "Patch" }, { &IDs::VARNEK_COLLECTION, "VARNEK_COLLECTION" },
        { &IDs::ListData, "ListData" }, { &IDs::SaveMenuListItem, "SaveMenuListItem" },
        { &IDs::PatchLibraryListItem, "PatchLibraryListItem" }, { &IDs::ExportListItem, "ExportListItem" },
        { &IDs::Col_VT, "Col_VT" }, { &IDs::Cat_VT, "Cat_VT" }, { &IDs::Type_VT, "Type_VT" },
        { &IDs::Timbre_VT, "Timbre_VT" }, { &IDs::Patch_VT, "Patch_VT" },
        { &IDs::Col_FVT, "Col_FVT" }, { &IDs::Cat_FVT, "Cat_FVT" }, { &IDs::Type_FVT, "Type_FVT" },
        { &IDs::Timbre_FVT, "Timbre_FVT" },
        { &IDs::Edit_Col_VT, "Edit_Col_VT" }, { &IDs::Edit_Cat_VT, "Edit_Cat_VT" },
        { &IDs::Edit_Type_VT, "Edit_Type_VT" }, { &IDs::Edit_Timbre_VT, "Edit_Timbre_VT" },
        { &IDs::expVT, "expVT" }, { &IDs::multidrag, "multidrag" }, { &IDs::multidragVT, "multidragVT" },
        { &IDs::colOrder, "colOrder" },
        { &IDs::LYX_Props, "LYX_Props" }, { &IDs::ProgChangeSlots, "ProgChangeSlots" },
        { &IDs::AndOrStates, "AndOrStates" }, { &IDs::QsConfimationState, "QsConfimationState" },
        { &IDs::ProgChangeOverwriteState, "ProgChangeOverwriteState" }, { &IDs::PatchSortState, "PatchSortState" },
        { &IDs::SearchBarState, "SearchBarState" }, { &IDs::LastDirectorySaved, "LastDirectorySaved" },
        { &IDs::GlobalDirectoryList, "GlobalDirectoryList" },
        { &IDs::saveMenuVisible, "saveMenuVisible" }, { &IDs::addCollectionVisible, "addCollectionVisible" },
        { &IDs::showProgChange, "showProgChange" }, { &IDs::auditionModeActive, "auditionModeActive" },
        { &IDs::searchBarText, "searchBarText" },
        { &IDs::colLBState, "colLBState" }, { &IDs::catLBState, "catLBState" }, { &IDs::typLBState, "typLBState" },
        { &IDs::timLBState, "timLBState" }, { &IDs::patchLBState, "patchLBState" },
        { &IDs::colEditLBState, "colEditLBState" }, { &IDs::catEditLBState, "catEditLBState" },
        { &IDs::typEditLBState, "typEditLBState" }, { &IDs::timEditLBState, "timEditLBState" },
        { &IDs::PrevPatch, "PrevPatch" }, { &IDs::NextPatch, "NextPatch" },
        { &IDs::position, "position" }, { &IDs::data, "data" }, { &IDs::Point, "Point" },
        { &IDs::x, "x" }, { &IDs::y, "y" }, { &IDs::power, "power" }, { &IDs::linePosition, "position" },
        { &IDs::MIDICC, "MIDICC" }, { &IDs::MAPPING, "MAPPING" }, { &IDs::learn, "learn" }, { &IDs::param, "param" },
        { &IDs::cc, "cc" }, { &IDs::modWheelSensitivity, "modWheelSensitivity" },
        { &IDs::activeMidiChannel, "activeMidiChannel" },
        { &IDs::macroAmountAdjustmentModifier, "macroAmountAdjustmentModifier" },
        { &IDs::steppedVcoTuneModifier, "steppedVcoTuneModifier" }, { &IDs::isBrowserVisible, "isBrowserVisible" },
        { &IDs::lyxFontSize, "lyxFontSize" }, { &IDs::TimeoutLength, "TimeoutLength" },
    };

    for (const auto& [identifier, text] : table)
    {
        EXPECT_EQ (identifier->toString(), text);
        EXPECT_EQ (*identifier, juce::Identifier (text)); // pooled: equal to any identifier of that text
    }

    // These are C strings, so the characters are compared; EXPECT_EQ would compare the pointers.
    EXPECT_STREQ (IDs::macroDataType, "macro_data");
    EXPECT_STREQ (IDs::allEntry, "ALL");
    EXPECT_STREQ (IDs::noTagEntry, "NO TAG");

    // Asserted first, because the loop below indexes four entries and must not run past a shorter
    // array.
    ASSERT_EQ (IDs::macroLabels.size(), 4u);
    // The array counts from 0 and the names from 1, so index 0 must hold "macro_label1" and index
    // 3 "macro_label4".
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (IDs::macroLabels[i].toString(), "macro_label" + juce::String ((int) i + 1));
}

TEST (Identifiers, TheTwoPositionsAreInterchangeableAndStoredNamesAreExact)
{
    juce::ValueTree source ("Wave");
    source.setProperty (IDs::position, 12, nullptr);
    // Written under one identifier and read through the other: both carry the same text, so they
    // reach the same property.
    EXPECT_EQ ((int) source[IDs::linePosition], 12);
    EXPECT_EQ (IDs::position, IDs::linePosition);

    juce::ValueTree props (IDs::LYX_Props);
    // A child with the ordinary spelling must not be found: the lookup matches the whole name and
    // returns an invalid tree when nothing fits. Only the child added next, spelled as stored, is
    // found.
    props.appendChild (juce::ValueTree ("QsConfirmationState"), nullptr);
    EXPECT_FALSE (props.getChildWithName (IDs::QsConfimationState).isValid());
    props.appendChild (juce::ValueTree ("QsConfimationState"), nullptr);
    EXPECT_TRUE (props.getChildWithName (IDs::QsConfimationState).isValid());
}

TEST (Identifiers, Base64AlphabetDecodesWhatTheFrameworkEncodes)
{
    const juce::String alphabet (IDs::base64Alphabet);
    ASSERT_EQ (alphabet.length(), 64);
    const std::string text (IDs::base64Alphabet);
    // A set drops duplicates, so a size of 64 means no letter repeats and each six-bit value has
    // its own.
    EXPECT_EQ (std::set<char> (text.begin(), text.end()).size(), 64u);

    // Three bytes become four letters of the alphabet, six bits each, high bits first.
    const juce::uint8 bytes[] = { 0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8b, 0xfb, 0xef, 0xbf };
    // The array holds 12 bytes, a multiple of three, so the encoder adds no padding and the loop
    // below can read bytes i + 1 and i + 2 without passing the end.
    const auto encoded = juce::Base64::toBase64 (bytes, sizeof (bytes));
    juce::String expected;
    for (int i = 0; i < (int) sizeof (bytes); i += 3)
    {
        // The bytes are promoted to int before shifting, so the first one fits in bits 16 to 23 of
        // a 24-bit word.
        const int word = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        // Shifts of 18, 12, 6 and 0 take the four groups from the top down, and the mask keeps
        // each index within 0 to 63. A word of 0x041041, for example, gives index 1 four times.
        for (int shift = 18; shift >= 0; shift -= 6)
            expected << alphabet[(word >> shift) & 63];
    }
    // Equality shows that the alphabet's order, not just its set of letters, agrees with the
    // framework for the values these bytes use.
    EXPECT_EQ (encoded, expected);
}
