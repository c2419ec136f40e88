/*
 * Checks the complete parameter set as hosts and saved patches meet it. The first tests compare
 * the identifier constants, the name table and a source header with one another; the fixture tests
 * then create a processor, put its parameters at their defaults and look at order, groups, mode
 * ranges, default texts and effect limits. The last test turns name rows and host parameters into
 * text lines and compares them with a stored file, so a changed fact shows up as a differing line.
 * Setting an environment variable makes it write that file first.
 */
#include "PluginProcessor.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "Effects/Echo.h"
#include "Effects/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <set>
#include <typeinfo>

// The facts of every parameter are compared with the published rows at the end of
// this file; the tests before it check what the rows alone do not show.
namespace
{
// The values are written out here and not taken from ParameterLists, so a change to the tables in
// use makes the test fail instead of changing the expectation with it.
struct ExpectedMode
{
    float minimum, maximum;
    int decimals;
    const char* unit;
};

// The position in the list is the mode number, so the order counts as much as the values.
const std::vector<ExpectedMode> auxModes {
    { -7, 7, 2, "semitones" }, { -7, 7, 2, "semitones" }, { -50, 50, 2, "%" }, { -50, 50, 2, "%" }, { -50, 50, 2, "%" },
    { -24, 24, 2, "semitones" }, { -1, 1, 2, "Q" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }
};

// Twenty modes, again in order of their number: index 10, for example, is the first -7..7 entry.
const std::vector<ExpectedMode> modModes {
    { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -24, 24, 2, "semitones" }, { -1, 1, 2, "Q" },
    { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" },
    { -7, 7, 2, "semitones" }, { -100, 100, 0, "%" }, { -7, 7, 2, "semitones" },
    { -50, 50, 2, "%" }, { -50, 50, 2, "%" }, { -50, 50, 2, "%" }, { -24, 24, 2, "semitones" }, { -1, 1, 2, "Q" },
    { -100, 100, 0, "%" }, { -100, 100, 0, "%" }
};


std::string kindOf (const TarnovexParameter& p)
{
    // typeid of a reference gives the object's actual class, and the comparison is exact. A
    // dynamic_cast would also accept a derived class and could report its base instead.
    const auto& t = typeid (p);
// The class name itself becomes the text, which ends up in the stored file, so renaming a class
// changes published lines. A new kind must be added to this list or it is reported as unknown.
#define TVX_KIND(K) if (t == typeid (K)) return #K;
    TVX_KIND (IntParameter) TVX_KIND (MixParameter) TVX_KIND (LfoMixParameter) TVX_KIND (PanModeParameter)
    TVX_KIND (IntSwitchParameter) TVX_KIND (StringParameter) TVX_KIND (BoolParameter) TVX_KIND (FloatParameter)
    TVX_KIND (LogFloatParameter) TVX_KIND (FloatIntParameter) TVX_KIND (Tvx_LfoRateParameter)
    TVX_KIND (VolumeParameter) TVX_KIND (PolyFloatParameter) TVX_KIND (ModalFloatParameter)
    TVX_KIND (Tvx_AuxModParameter)
#undef TVX_KIND
    return "unknown";
}

int decimalsShown (const juce::String& text)
{
    // For "3.50" the point is at index 1, so 4 - 1 - 1 = 2. Whatever follows the point is counted,
    // so this suits only texts without a unit.
    const int dot = text.indexOfChar ('.');
    return dot < 0 ? 0 : text.length() - dot - 1;
}

class ParameterTableTest : public ::testing::Test
{
protected:
    // Every parameter at its own default (a new instance plays the initial patch).
    void SetUp() override
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
    }

    Tarnovex3AudioProcessor processor;
    // Refers into the processor, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    Tvx_ValueTreeState& tree = processor.getTreeState();
};
}

TEST (ParameterNames, IdentifierConstantsAndGroupLists)
{
    // 185 table rows followed by the 4 macros. This is an ASSERT because the loops below index the
    // list up to 188.
    ASSERT_EQ (ParameterIds::all.size(), (size_t) 189);

    std::set<std::string> unique;
    for (size_t i = 0; i < 185; ++i)
    {
        // A constant and its table row must share the same index, since code may reach a parameter
        // by number or by identifier.
        EXPECT_STREQ (ParameterIds::all[i], parameterNameTable[i].identifier);
        unique.insert (ParameterIds::all[i]);
    }
    // A set drops duplicates, so a repeated identifier would leave fewer than 185.
    EXPECT_EQ (unique.size(), (size_t) 185);

    for (int m = 1; m <= 4; ++m)
    {
        const auto macro = "macro" + std::to_string (m);
        // The macros follow the rows at indices 185 to 188 and have no row of their own, so their
        // identifiers must not occur among the others.
        EXPECT_STREQ (ParameterIds::all[(size_t) (184 + m)], macro.c_str());
        EXPECT_EQ (unique.count (macro), (size_t) 0);
    }

    EXPECT_EQ (ParameterIds::macroIds.size(), 4);
    EXPECT_EQ (ParameterIds::delayParameterIds.size(), 15);
    EXPECT_EQ (ParameterIds::chorusParameterIds.size(), 5);
    EXPECT_EQ (ParameterIds::reverbParameterIds.size(), 8);
    EXPECT_EQ (ParameterIds::arpeggioParameterIds.size(), 7);
    EXPECT_EQ (ParameterIds::chordParameterIds.size(), 3);
    EXPECT_TRUE (ParameterIds::chorusParameterIds.contains ("ChorusLevel"));
    // Checks order as well as content: the rate is the seventh and last arpeggio entry.
    EXPECT_EQ (ParameterIds::arpeggioParameterIds[6], juce::String ("ArpeggioRate"));
}

// Core/ParameterNumbers.h names every row where the engine and the effects hear it.
// Its lines are read as written: each name must be its row's identifier (case
// aside), each number that identifier's row, every row named once, and the rows
// marked "name only" exactly those that create no parameter.
TEST (ParameterNames, EveryRowIsNamedAfterItsIdentifier)
{
    // The header is read as text while the test runs, so the source tree has to be present at the
    // path built into the test.
    const auto header = juce::File (TVX_SOURCE_ROOT).getChildFile ("Core/ParameterNumbers.h");
    juce::StringArray lines;
    header.readLines (lines);
    // An unreadable file gives no lines, and the loop would then have nothing to compare.
    ASSERT_GT (lines.size(), 0) << header.getFullPathName();

    std::map<int, juce::String> named;
    std::set<int> nameOnly;
    for (const auto& line : lines)
    {
        const auto text = line.trim();
        // Only constants with a quoted identifier in their comment name a row; other lines, such
        // as counts, are skipped.
        if (! text.startsWith ("constexpr int ") || ! text.contains ("// \""))
            continue;

        // A line such as constexpr int abc = 12; // "Abc", name only is split into the name abc,
        // the number 12 and the identifier Abc, so the spacing and quotes of that form have to be
        // kept in the header.
        const auto name = text.fromFirstOccurrenceOf ("constexpr int ", false, false).upToFirstOccurrenceOf ("=", false, false).trim();
        const int number = text.fromFirstOccurrenceOf ("=", false, false).upToFirstOccurrenceOf (";", false, false).trim().getIntValue();
        const auto comment = text.fromFirstOccurrenceOf ("// \"", false, false);
        const auto identifier = comment.upToFirstOccurrenceOf ("\"", false, false);
        SCOPED_TRACE (text.toStdString());

        // Stops the test before the number is used as an index below. 0 is a valid row and
        // numParameterNumbers is just past the last one.
        ASSERT_TRUE (juce::isPositiveAndBelow (number, numParameterNumbers));
        // Has to come before the assignment, which would make the count 1.
        EXPECT_EQ (named.count (number), (size_t) 0) << "row named twice";
        named[number] = name;
        EXPECT_EQ (identifier, juce::String (parameterNameTable[(size_t) number].identifier));
        EXPECT_TRUE (name.equalsIgnoreCase (identifier));
        if (comment.endsWith (", name only"))
            nameOnly.insert (number);
    }

    // The numbers are in range and are the keys of a map, so reaching the full count means that no
    // row was left out.
    EXPECT_EQ (named.size(), (size_t) numParameterNumbers);
    EXPECT_EQ (nameOnly, std::set<int> (nameOnlyParameterNumbers.begin(), nameOnlyParameterNumbers.end()));
}

TEST_F (ParameterTableTest, HostSees182ParametersInOrder)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 182);

    // The cast result is used without a null check, so this relies on the parameters having an ID,
    // which hosts use to find them again.
    auto idAt = [&] (int i) { return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i])->paramID; };
    EXPECT_EQ (idAt (0), "MasterOctave");
    for (int m = 0; m < 4; ++m)
    {
        // The macros take the last four places, 178 to 181. Hosts may store automation by index,
        // so a parameter inserted before them would shift them.
        EXPECT_EQ (idAt (178 + m), "macro" + juce::String (m + 1));
        EXPECT_EQ (parameters[178 + m]->getName (100), "Macro " + juce::String (m + 1));
        EXPECT_TRUE (parameters[178 + m]->isMetaParameter());
    }

    // With false only the direct subgroups are returned, not nested ones.
    const auto groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);
    const char* ids[] = { "Reverb", "Wavetable", "Macros" };
    // The trailing spaces are part of two of the names and are compared exactly.
    const char* names[] = { "Reverb ", "Wavetable ", "Macro" };
    for (int g = 0; g < 3; ++g)
    {
        EXPECT_EQ (groups[g]->getID(), ids[g]);
        EXPECT_EQ (groups[g]->getName(), names[g]);
        EXPECT_EQ (groups[g]->getSeparator(), " ");
    }

    // Rows that only have a name must be absent from both lookups, by number and by identifier.
    for (int n : nameOnlyParameterNumbers)
    {
        EXPECT_EQ (tree.getTarnovexParameter (n), nullptr) << n;
        EXPECT_EQ (tree.getParameter (parameterNameTable[(size_t) n].identifier), nullptr) << n;
    }
}

// A modulation amount's range, unit and decimals follow its mode.
TEST_F (ParameterTableTest, ModalAmountsFollowTheirModeTables)
{
    for (const auto& [id, modes] : { std::pair { "AuxModAmount", &auxModes }, std::pair { "ModWheelFilterFreqAmount", &modModes } })
    {
        auto* modal = dynamic_cast<ModalFloatParameter*> (tree.getTarnovexParameter (id));
        ASSERT_NE (modal, nullptr) << id;
        // Checked before the loop, so that setMode is not called with a mode the parameter lacks.
        ASSERT_EQ (modal->getModeCount(), (int) modes->size());
        const int start = modal->getMode();

        for (int m = 0; m < (int) modes->size(); ++m)
        {
            SCOPED_TRACE (std::string (id) + " mode " + std::to_string (m));
            modal->setMode (m);
            const auto& expected = (*modes)[(size_t) m];
            EXPECT_FLOAT_EQ (modal->getNormalisableRange().start, expected.minimum);
            EXPECT_FLOAT_EQ (modal->getNormalisableRange().end, expected.maximum);
            EXPECT_EQ (modal->getLabel(), expected.unit);
            // Position 0.75 gives a text with digits to count: "3.50" in -7..7 shows two decimals,
            // "50" in -100..100 none.
            EXPECT_EQ (decimalsShown (modal->getText (0.75f, 100)), expected.decimals);
        }
        modal->setMode (start);
    }
}

TEST_F (ParameterTableTest, DefaultsThatTheTableCallsOut)
{
    // The texts depend on SetUp: without it the parameters would hold the values of the initial
    // patch and not their defaults.
    auto text = [&] (const char* id) { return tree.getTarnovexParameter (id)->getValueText(); };

    EXPECT_EQ (text ("Osc2Detune"), "0");
    EXPECT_EQ (text ("MasterOctave"), "0");
    EXPECT_EQ (text ("RingModulation"), "Half");
    EXPECT_EQ (text ("Osc2Transpose"), "-7");
    EXPECT_EQ (text ("PulseWidth1"), "50");
    // The spaces belong to the text: a mix pads both shares to three places.
    EXPECT_EQ (text ("OscMix"), " 50/ 50");
    EXPECT_EQ (text ("GateTime"), "100");
    EXPECT_EQ (text ("DelayLowpass"), "20.00");
    EXPECT_EQ (text ("Tempo"), "120");
    EXPECT_EQ (text ("Volume"), "-oo");
    EXPECT_EQ (text ("ChorusLevel"), "Off");
    EXPECT_EQ (text ("PanMode"), "1");
    EXPECT_EQ (text ("EnvRepeatRate"), "1");
    EXPECT_EQ (text ("KbdVelToAttack"), "1.00");

    auto* bend = tree.getTarnovexParameter ("PitchBend");
    // Position and real value are pinned separately: at the middle position the real value has to
    // be exactly -1.
    EXPECT_FLOAT_EQ (bend->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (bend->getRealValue().f, -1.0f);
    EXPECT_FLOAT_EQ (bend->getNormalisableRange().end, 16382.0f);
}

// The effects size their lines to what these parameters can ask of them; a range
// widened here without them would clamp the delays it adds.
TEST_F (ParameterTableTest, EffectLinesCoverTheirParametersRanges)
{
    auto end = [&] (const char* id) { return tree.getTarnovexParameter (id)->getNormalisableRange().end; };
    auto start = [&] (const char* id) { return tree.getTarnovexParameter (id)->getNormalisableRange().start; };

    EXPECT_EQ (start ("ReverbSize"), 0.0f);
    // The reverb limits must equal the ends of the ranges, so changing either one alone fails. The
    // echo below only has to be long enough and may allow more than its parameters ask for.
    EXPECT_EQ (end ("ReverbSize"), ReverbTank::maximumSize);
    EXPECT_EQ (start ("ReverbModDepth"), 0.0f);
    EXPECT_EQ (end ("ReverbModDepth"), ReverbTank::maximumModulationDepthMs);
    EXPECT_LE (end ("DelayLengthLeft"), Echo::maxFreeDelayMs);
    EXPECT_LE (end ("DelayLengthRight"), Echo::maxFreeDelayMs);
}

// What hosts and patches rely on, one line per name row and one per host parameter:
// names, number, kind, range, unit, default, texts and order. The stored file was
// written from the build that published them; a change to any of these facts breaks
// projects and patches, so the file changes only on purpose (run the test with
// TVX_WRITE_PUBLISHED_PARAMETERS=1 to write it again, and say why in the commit).
namespace
{
juce::File publishedParametersFile()
{
    // The tests folder lies beside the source root, not inside it.
    return juce::File (TVX_SOURCE_ROOT).getSiblingFile ("tests").getChildFile ("Source/Parameters/published-parameters.tsv");
}

std::string number (double value)
{
    std::ostringstream out;
    // Nine significant digits are enough to tell any two floats apart, so even the smallest change
    // to a range shows. The price is texts like 0.100000001 for 0.1f.
    out << std::setprecision (9) << value;
    return out.str();
}

std::vector<std::string> publishedRows (Tarnovex3AudioProcessor& processor, Tvx_ValueTreeState& tree)
{
    std::vector<std::string> lines;

    // Name rows come first and host parameters after them, both in index order, so moving one
    // changes several lines.
    for (size_t n = 0; n < parameterNameTable.size(); ++n)
    {
        const auto& names = parameterNameTable[n];
        lines.push_back ("row\t" + std::to_string (n) + "\t" + names.identifier + "\t" + names.shortName + "\t" + names.longName
                         + (isNameOnlyParameterNumber ((int) n) ? "\tname only" : ""));
    }

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        // The casts may give null, as a host parameter need not be of these classes. A missing ID
        // is written as a question mark, and the fields of a missing class are left out.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        auto* tvx = dynamic_cast<TarnovexParameter*> (p);
        // A parameter outside the subgroups gives an empty list and so an empty group field.
        const auto groups = processor.getParameterTree().getGroupsForParameter (p);

        std::string line = "host\t" + std::to_string (i) + "\t" + (withId != nullptr ? withId->paramID.toStdString() : "?")
                           + "\t" + p->getName (1024).toStdString() + "\t" + p->getLabel().toStdString()
                           + "\tgroup=" + (groups.isEmpty() ? "" : groups.getFirst()->getID().toStdString())
                           + "\tsteps=" + std::to_string (p->getNumSteps())
                           + "\tdiscrete=" + std::to_string (p->isDiscrete()) + "\tboolean=" + std::to_string (p->isBoolean())
                           + "\tmeta=" + std::to_string (p->isMetaParameter()) + "\tautomatable=" + std::to_string (p->isAutomatable())
                           + "\tversion=" + std::to_string (p->getVersionHint())
                           + "\tdefault=" + number (p->getDefaultValue());
        if (ranged != nullptr)
        {
            const auto& range = ranged->getNormalisableRange();
            // Written as start..end/interval^skew, with an "s" added when the skew is symmetric.
            line += "\trange=" + number (range.start) + ".." + number (range.end) + "/" + number (range.interval)
                    + "^" + number (range.skew) + (range.symmetricSkew ? "s" : "");
        }
        if (tvx != nullptr)
        {
            // The table field is 1 only when looking the number up in the tree returns this same
            // object, which ties the number to the parameter.
            line += "\tnumber=" + std::to_string (tvx->getNumber()) + "\tkind=" + kindOf (*tvx)
                    + "\tshort=" + tvx->name.toStdString() + "\tbipolar=" + std::to_string (tvx->isBipolar())
                    + "\tsendsNormalised=" + std::to_string (tvx->getSendsNormalised())
                    + "\tinPatches=" + std::to_string (tvx->inPatches)
                    + "\ttable=" + std::to_string (tree.getTarnovexParameter (tvx->getNumber()) == tvx);
            if (auto* log = dynamic_cast<LogFloatParameter*> (tvx))
                line += "\tweight=" + number (log->getLinearWeight());
            // The mode belongs in the line because a modal parameter's range, unit and texts
            // depend on it.
            if (auto* modal = dynamic_cast<ModalFloatParameter*> (tvx))
                line += "\tmode=" + std::to_string (modal->getMode()) + "/" + std::to_string (modal->getModeCount());
        }
        line += "\ttexts=";
        // Both ends, some points between them and the default are enough to show a changed curve,
        // rounding or list entry. The limit of 1024 characters keeps the texts from being cut.
        for (float position : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, p->getDefaultValue() })
            line += p->getText (position, 1024).toStdString() + "|";
        line += "\tvalues=" + p->getAllValueStrings().joinIntoString ("|").toStdString();
        lines.push_back (line);
    }

    return lines;
}
}

TEST_F (ParameterTableTest, PublishedParametersAreAsStored)
{
    const auto rows = publishedRows (processor, tree);
    const auto file = publishedParametersFile();

    // Any non-empty value turns writing on. The test then goes on to read the file back, so the
    // comparison also checks what was just written.
    if (juce::SystemStats::getEnvironmentVariable ("TVX_WRITE_PUBLISHED_PARAMETERS", {}).isNotEmpty())
    {
        std::string text;
        for (const auto& row : rows)
            text += row + "\n";
        // The line ending is fixed so that the file comes out the same on each platform.
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }

    juce::StringArray stored;
    file.readLines (stored);
    // Removes the empty entry that a final line break can leave. No row is lost, since each begins
    // with "row" or "host".
    stored.removeEmptyStrings (false);
    // The sizes must agree before the loop uses one index for both lists. The second check keeps a
    // shortened table from passing merely because the file was written from it.
    ASSERT_EQ ((size_t) stored.size(), rows.size()) << file.getFullPathName();
    ASSERT_EQ (rows.size(), (size_t) numParameterNumbers + 182);

    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i], stored[(int) i].toStdString()) << "line " << i + 1;
}
