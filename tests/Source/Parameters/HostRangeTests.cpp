#include "PluginProcessor.h"
#include "Parameters/Tvx_ValueTreeState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// A host that speaks real units (LV2) converts through each parameter's range: the
// value it reads for a position must be the value the parameter shows and plays,
// and the value it sets must reach the position showing it. Patches and state
// chunks keep storing values linearly between the range ends.
namespace
{
const float positions[] = { 0.0f, 0.001f, 0.1f, 0.25f, 1.0f / 3.0f, 0.5f, 0.6f, 0.75f, 0.9f, 0.999f, 1.0f };

int decimalsIn (const std::string& text)
{
    const auto dot = text.find ('.');
    return dot == std::string::npos ? 0 : (int) (text.size() - dot - 1);
}

bool isNumber (const std::string& text)
{
    if (text.empty())
        return false;

    for (size_t i = 0; i < text.size(); ++i)
        if (! (std::isdigit ((unsigned char) text[i]) || text[i] == '.' || (i == 0 && text[i] == '-')))
            return false;

    return true;
}

// "-0", "-0.00", "-0 %": a sign on a value that reads as zero.
bool isNegativeZero (const std::string& text)
{
    if (text.empty() || text[0] != '-')
        return false;

    bool digits = false;
    for (size_t i = 1; i < text.size() && (std::isdigit ((unsigned char) text[i]) || text[i] == '.'); ++i)
    {
        if (text[i] != '0' && text[i] != '.')
            return false;
        digits = digits || text[i] == '0';
    }
    return digits;
}

std::string format (const char* pattern, double v)
{
    char buffer[64] {};
    std::snprintf (buffer, sizeof (buffer), pattern, v);
    return buffer;
}

// The text the parameter's own law gives for the real value r: its texts for a
// list, "left/right" for a mix, otherwise r rounded to the decimals the text shows.
std::string ownText (juce::RangedAudioParameter& p, float r, const std::string& shown)
{
    if (auto* list = dynamic_cast<StringParameter*> (&p))
        return list->getAllValueStrings()[(int) r].toStdString();

    if (dynamic_cast<MixParameter*> (&p) != nullptr)
    {
        char buffer[32] {};
        std::snprintf (buffer, sizeof (buffer), "%3d/%3d", 100 - (int) r, (int) r);
        return buffer;
    }

    if (dynamic_cast<Tvx_MacroProcessorParameter*> (&p) != nullptr)
        return varnek::MacroProcessorParameter::percentText (r, 100).toStdString();

    char pattern[16] {};
    std::snprintf (pattern, sizeof (pattern), "%%.%df", decimalsIn (shown));
    return format (pattern, r);
}

// Every position of the table: the real value read, the position it sets, the text
// both show, and the text read back; `context` names the parameter and its form.
void checkAgreement (juce::RangedAudioParameter& p, const std::string& context)
{
    SCOPED_TRACE (context);
    const auto& range = p.getNormalisableRange();
    // The modal amounts read texts as percentages of the full swing, whatever unit
    // their mode shows, so only their real values go through the range.
    const bool textsReadAsShown = dynamic_cast<ModalFloatParameter*> (&p) == nullptr;

    float previous = -1.0e30f;
    for (float n : positions)
    {
        SCOPED_TRACE ("position " + std::to_string (n));
        const auto text = p.getText (n, 100).toStdString();
        const float r = p.convertFrom0to1 (n);

        EXPECT_FALSE (isNegativeZero (text)) << text;
        EXPECT_GE (r, previous) << "the law rises with the position";
        previous = r;
        EXPECT_EQ (range.snapToLegalValue (r), r) << "a legal value";

        // The value read is the value shown...
        if (isNumber (text) || dynamic_cast<StringParameter*> (&p) != nullptr
            || dynamic_cast<MixParameter*> (&p) != nullptr || dynamic_cast<Tvx_MacroProcessorParameter*> (&p) != nullptr)
        {
            EXPECT_EQ (ownText (p, r, text), text) << "real " << r;
        }

        // ...and setting it gives the same text and reads back the same value.
        const float back = p.convertTo0to1 (r);
        EXPECT_EQ (p.getText (back, 100).toStdString(), text) << "real " << r;
        EXPECT_EQ (p.convertFrom0to1 (back), r);

        // A text typed in means the position the same real value sets.
        if (textsReadAsShown)
        {
            const float typed = p.getValueForText (text);
            EXPECT_EQ (p.getText (typed, 100).toStdString(), text);
            EXPECT_EQ (p.convertFrom0to1 (typed), r) << "the text " << text;
        }
    }

    EXPECT_EQ (p.getText (p.convertTo0to1 (range.start), 100), p.getText (0.0f, 100)) << "the start";
    EXPECT_EQ (p.getText (p.convertTo0to1 (range.end), 100), p.getText (1.0f, 100)) << "the end";
}

class HostRangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
    }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = tree.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    Tarnovex3AudioProcessor processor;
    Tvx_ValueTreeState& tree = processor.getTreeState();
};
}

TEST_F (HostRangeTest, EveryHostParameterReadsAndSetsTheValueItShows)
{
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 182);

    for (auto* each : all)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (each);
        ASSERT_NE (p, nullptr) << each->getName (100);
        checkAgreement (*p, p->paramID.toStdString());
    }
}

TEST_F (HostRangeTest, TheFormsThatChangeTheLawConvertByTheFormInForce)
{
    for (auto* each : processor.getParameters())
    {
        if (auto* rate = dynamic_cast<Tvx_LfoRateParameter*> (each))
        {
            // The sync form switches while a host holds the range it was given once: the
            // host keeps the free rate in Hz, never a value outside that range.
            const auto free = rate->getNormalisableRange();
            rate->setSyncMode (true);
            const auto& synced = rate->getNormalisableRange();
            EXPECT_EQ (synced.start, free.start);
            EXPECT_EQ (synced.end, free.end);
            for (float n : positions)
            {
                const float r = rate->convertFrom0to1 (n);
                EXPECT_TRUE (r >= free.start && r <= free.end) << rate->paramID << " synced at " << n << ": " << r;
            }

            rate->setSyncMode (false);
            checkAgreement (*rate, rate->paramID.toStdString() + " free");
        }
        else if (auto* floatInt = dynamic_cast<FloatIntParameter*> (each))
        {
            const bool was = floatInt->isIntMode();
            for (bool whole : { true, false })
            {
                floatInt->setIntMode (whole);
                checkAgreement (*floatInt, floatInt->paramID.toStdString() + (whole ? " whole" : " float"));
            }
            floatInt->setIntMode (was);
        }
        else if (auto* modal = dynamic_cast<ModalFloatParameter*> (each))
        {
            for (int m = 0; m < modal->getModeCount(); ++m)
            {
                modal->setMode (m);
                checkAgreement (*modal, modal->paramID.toStdString() + " mode " + std::to_string (m));
            }
        }
    }

    auto* separation = dynamic_cast<FloatParameter*> (&parameter ("FilterSep"));
    ASSERT_NE (separation, nullptr);
    for (float start : { -24.0f, 0.0f })
    {
        separation->setRangeStart (start);
        checkAgreement (*separation, "FilterSep from " + std::to_string (start));
    }
}

TEST_F (HostRangeTest, RealValuesMeanWhatTheTextsSay)
{
    struct Case { const char* id; float real; const char* text; };
    const Case cases[] = {
        { "FilterFreq", 300.0f, "300" },      // logarithmic: linear would play about 18 Hz
        { "FilterFreq", 8008.0f, "8008" },
        { "Volume", -12.0f, "-12.0" },
        { "Volume", -54.0f, "-oo" },
        { "LFO1Rate", 2.5f, "2.500" },
        { "AmpAttack", 0.5f, "0.5000" },      // logarithmic blended with a little linear
        { "LFOtoPitch", 2.5f, "2.50" },       // a curve through a table
        { "ArpeggioRate", 8.0f, "8" },        // the whole-number form
        { "ReverbState", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        const float n = p.convertTo0to1 (c.real);
        EXPECT_EQ (p.getText (n, 100), c.text) << c.id;
        EXPECT_EQ (p.convertFrom0to1 (n), c.real) << c.id;
        EXPECT_EQ (n, p.getValueForText (c.text)) << c.id << ": the text sets the same position";
    }
}

TEST_F (HostRangeTest, HostsAreToldWhichParametersAreListsAndSwitches)
{
    struct Case { const char* id; bool discrete, boolean; int steps; };
    const Case cases[] = {
        { "ReverbState", true, true, 2 },
        { "FilterType", true, false, 9 },
        { "FilterFreq", false, false, juce::AudioProcessor::getDefaultNumParameterSteps() },
        { "Osc2Transpose", false, false, 15 },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (p.isDiscrete(), c.discrete) << c.id;
        EXPECT_EQ (p.isBoolean(), c.boolean) << c.id;
        EXPECT_EQ (p.getNumSteps(), c.steps) << c.id;
    }
}

TEST (LV2PortProperties, TheListAddedToTheBundleMatchesTheParameters)
{
    // The LV2 bundle is described by a new instance as it starts; the build adds these
    // properties to that description (whole numbers, logarithmic laws) for the
    // parameters JUCE cannot describe that far. Lists are described by JUCE itself.
    Tarnovex3AudioProcessor fresh;
    juce::String expected;
    for (auto* each : fresh.getParameters())
    {
        auto* p = dynamic_cast<TarnovexParameter*> (each);
        if (p == nullptr)
            continue;

        const char* property = nullptr;
        if (auto* floatInt = dynamic_cast<FloatIntParameter*> (p))
            property = floatInt->isIntMode() ? "lv2:integer" : "pprop:logarithmic";
        else if (auto* rate = dynamic_cast<Tvx_LfoRateParameter*> (p))
            property = rate->isSyncMode() ? nullptr : "pprop:logarithmic";
        else if (dynamic_cast<LogFloatParameter*> (p) != nullptr)
            property = "pprop:logarithmic";
        else if (dynamic_cast<IntParameter*> (p) != nullptr)
            property = "lv2:integer";

        if (property != nullptr)
            expected << p->paramID << " " << property << "\n";
    }

    // The fuzz regressions' folder is the one path into the source tree the tests know.
    const auto listFile = juce::File (TVX_FUZZ_REGRESSIONS).getChildFile ("../../../cmake/lv2-port-properties.txt");
    ASSERT_TRUE (listFile.existsAsFile()) << listFile.getFullPathName();
    juce::StringArray lines;
    lines.addLines (listFile.loadFileAsString());
    lines.removeEmptyStrings();
    juce::StringArray listed;
    for (const auto& line : lines)
        if (! line.startsWith ("#"))
            listed.add (line);

    EXPECT_EQ (listed.joinIntoString ("\n") + "\n", expected) << "the list should read:\n" << expected;
}

TEST_F (HostRangeTest, PatchesKeepStoringValuesLinearlyBetweenTheRangeEnds)
{
    // A stored file's value means what it meant before the host ranges followed the
    // parameters' laws: patch files and saved sessions restore the same sound.
    struct Case { const char* id; float stored; float normalised; };
    const Case cases[] = {
        { "FilterFreq", 16000.0f, (16000.0f - 16.0f) / (16000.0f - 16.0f) },
        { "FilterFreq", 8008.0f, (8008.0f - 16.0f) / (16000.0f - 16.0f) },
        { "AmpAttack", 0.69716876745224f, (0.69716876745224f - 0.001f) / (15.0f - 0.001f) },
        { "Volume", -3.0f, 51.0f / 54.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = dynamic_cast<TarnovexParameter*> (&parameter (c.id));
        ASSERT_NE (p, nullptr);
        EXPECT_NEAR (p->fromStoredValue (c.stored), c.normalised, 1.0e-6f) << c.id;
        EXPECT_NEAR (p->toStoredValue (c.normalised), c.stored, std::abs (c.stored) * 1.0e-6f) << c.id;
    }

    // A state saved and restored brings back the position a host set in real units.
    auto& frequency = parameter ("FilterFreq");
    frequency.setValueNotifyingHost (frequency.convertTo0to1 (300.0f));
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    Tarnovex3AudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    auto* again = restored.getTreeState().getParameter ("FilterFreq");
    EXPECT_EQ (again->getText (again->getValue(), 100), "300");
    EXPECT_EQ (again->convertFrom0to1 (again->getValue()), 300.0f);
}

TEST (MacroTexts, ZeroReadsWithoutASign)
{
    for (float v : { 0.0f, -0.0f, -0.000001f, 0.000001f })
        EXPECT_EQ (varnek::MacroProcessorParameter::percentText (v, 100), "0 %") << v;

    EXPECT_EQ (varnek::MacroProcessorParameter::percentText (-0.25f, 100), "-25 %");
}

// The modal parameters of every instance share their mode shapes; the mode stays
// each parameter's own, and the shapes live as long as any instance that uses them.
TEST (ModalShapes, EachInstanceKeepsItsModeAndTextsWhateverAnotherDoes)
{
    auto modalsOf = [] (Tarnovex3AudioProcessor& processor)
    {
        std::vector<ModalFloatParameter*> modals;
        for (auto* each : processor.getParameters())
            if (auto* modal = dynamic_cast<ModalFloatParameter*> (each))
                modals.push_back (modal);
        return modals;
    };

    auto seen = [] (const std::vector<ModalFloatParameter*>& modals)
    {
        std::vector<std::string> out;
        for (auto* m : modals)
        {
            const auto& range = m->getNormalisableRange();
            out.push_back (std::to_string (m->getMode()) + " " + std::to_string (range.start) + " " + std::to_string (range.end)
                           + " " + m->getText (0.3f, 100).toStdString() + " " + std::to_string (m->convertFrom0to1 (0.7f)));
        }
        return out;
    };

    // The first instance builds the shapes; the one kept uses them after it is gone.
    auto first = std::make_unique<Tarnovex3AudioProcessor>();
    Tarnovex3AudioProcessor kept;
    const auto keptModals = modalsOf (kept);
    ASSERT_FALSE (keptModals.empty());
    const auto before = seen (keptModals);

    for (auto* m : modalsOf (*first))
        m->setMode ((m->getMode() + 1) % m->getModeCount());
    EXPECT_NE (seen (modalsOf (*first)), before);
    EXPECT_EQ (seen (keptModals), before);

    first.reset();
    EXPECT_EQ (seen (keptModals), before);

    Tarnovex3AudioProcessor later;
    EXPECT_EQ (seen (modalsOf (later)), before);
}
