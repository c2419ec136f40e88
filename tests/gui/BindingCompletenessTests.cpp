#include "InstrumentAreaTest.h"

#include "Editor/Panels/Tvx_Display.h"
#include "Editor/Panels/Tvx_Performance_Panels.h"
#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "Editor/Tvx_PluginFooterComponent.h"
#include "Editor/Tvx_Switch.h"
#include "Parameters/TarnovexParameter.h"
#include "PluginProcessor.h"

#include <map>
#include <set>

using namespace tvxtest::gui;

// Every control of the instrument area, from the layout the instrument is drawn to:
// each appears once, of its kind, in its place; and turning the selectors that rebind
// knobs through all their values reaches every parameter of the product and the four
// macros, but for the oscillator-2 transpose, which has no control.
namespace
{
    enum class W { knob, display, switchStrip, button, wheel, led, lock, waveEdit, macroHandle, macroDisplay };

    struct Expected
    {
        const char* name;
        W kind;
        int x, y;          // knob or display centre; corner otherwise
        int w = 0, h = 0;  // rectangles only (wheels, edit buttons, macro handles and displays)
    };

    const std::vector<Expected>& expectedControls()
    {
        static const std::vector<Expected> rows {
            // Oscillators
            { "Osc1Waveform", W::display, 107, 109 }, { "Osc2Waveform", W::display, 217, 109 },
            { "Osc1WaveformEdit", W::waveEdit, 63, 171, 88, 29 }, { "Osc2WaveformEdit", W::waveEdit, 174, 171, 88, 29 },
            { "PulseWidth1", W::knob, 107, 250 }, { "PulseWidth2", W::knob, 217, 250 },
            { "LFOToTable1Position", W::knob, 107, 391 }, { "LFOToTable1Source", W::switchStrip, 57, 450 },
            { "LFOToTable2Position", W::knob, 217, 391 }, { "LFOToTable2Source", W::switchStrip, 169, 450 },
            { "Osc2Octave", W::knob, 217, 532 }, { "Osc2Detune", W::knob, 217, 672 },
            // Modulation, glide, mixer
            { "BendRangeUp", W::display, 551, 391 }, { "BendRangeDown", W::display, 551, 532 },
            { "GlideType", W::display, 551, 109 }, { "GlideTime", W::knob, 551, 250 },
            { "OscMix", W::knob, 663, 109 }, { "NoiseMix", W::knob, 663, 250 },
            { "RingModulation", W::switchStrip, 613, 382 }, { "NoiseType", W::switchStrip, 613, 331 },
            { "ModWheelDest", W::display, 441, 109 }, { "ModWheelDriveAmount", W::knob, 441, 250 },
            { "AftertouchDest", W::display, 441, 391 }, { "AftertouchDriveAmount", W::knob, 441, 532 },
            // Aux and pitch modulation
            { "AuxModDestination", W::display, 773, 109 }, { "AuxModEnvelope", W::knob, 773, 250 },
            { "AuxModAmount", W::knob, 773, 391 }, { "FiltEnvToPitch", W::knob, 885, 391 },
            { "LFOtoPitch", W::knob, 885, 532 }, { "AuxModLfoMix", W::knob, 773, 532 },
            { "LFOtoPitchSource", W::knob, 885, 672 }, { "AuxModEnvSource", W::switchStrip, 725, 310 },
            { "PitchEnvSource", W::switchStrip, 835, 450 }, { "AuxModSum", W::button, 725, 450 },
            { "PitchModSum", W::button, 835, 591 },
            // Filter and LFOs
            { "LFO1Waveform", W::display, 996, 109 }, { "LFO1WaveformEdit", W::waveEdit, 952, 171, 88, 29 },
            { "LFO1Rate", W::knob, 996, 391 }, { "LFO1Intro", W::knob, 996, 532 },
            { "LFO1Sync", W::display, 996, 672 }, { "LFO1Retrigger", W::button, 982, 724 },
            { "LFO2Waveform", W::display, 1107, 109 }, { "LFO2WaveformEdit", W::waveEdit, 1063, 171, 89, 29 },
            { "LFO2Rate", W::knob, 1107, 391 }, { "LFO2Intro", W::knob, 1107, 532 },
            { "LFO2Sync", W::display, 1107, 672 }, { "LFO2Retrigger", W::button, 1093, 724 },
            { "LFOtoFilter", W::knob, 1218, 250 }, { "FilterType", W::display, 1329, 109 },
            { "FilterSep", W::knob, 1218, 391 }, { "FilterQ", W::knob, 1329, 250 },
            { "FilterFreq", W::knob, 1329, 391 }, { "KbdPitchToFilter", W::knob, 1329, 532 },
            { "FilterDrive", W::knob, 1329, 672 }, { "LFOtoFilterSource", W::knob, 1218, 109 },
            { "LFO1TablePosition", W::knob, 996, 250 }, { "LFO2TablePosition", W::knob, 1107, 250 },
            // Envelopes and voicing
            { "Triggering", W::display, 1551, 250 }, { "EnvRepeatRate", W::knob, 1662, 250 },
            { "GateTime", W::knob, 1774, 250 }, { "Function", W::display, 1885, 250 },
            { "EnvToFilter", W::knob, 1440, 391 },
            { "AmpAttack", W::knob, 1551, 391 }, { "AmpDecay", W::knob, 1662, 391 },
            { "AmpSustain", W::knob, 1774, 391 }, { "AmpRelease", W::knob, 1885, 391 },
            { "FilterDelay", W::knob, 1440, 532 },
            { "FilterAttack", W::knob, 1551, 532 }, { "FilterDecay", W::knob, 1662, 532 },
            { "FilterSustain", W::knob, 1774, 532 }, { "FilterRelease", W::knob, 1885, 532 },
            { "UnisonMode", W::display, 1996, 109 }, { "UnisonDetune", W::knob, 1996, 250 },
            { "UnisonSpread", W::knob, 1996, 391 }, { "GlideSpread", W::switchStrip, 1950, 521 },
            { "FilterEnvSource", W::switchStrip, 1391, 450 },
            // Velocity and expression
            { "VelocityDest", W::display, 1440, 672 }, { "VelocityDriveAmount", W::knob, 1551, 672 },
            { "ExpressionDest", W::display, 1662, 672 }, { "ExpressionDriveAmount", W::knob, 1774, 672 },
            { "PanMode", W::display, 1885, 672 }, { "PanSpread", W::knob, 1996, 672 },
            // Chorus
            { "ChorusDepth", W::knob, 2159, 109 }, { "ChorusRate", W::knob, 2159, 250 },
            { "ChorusLevel", W::knob, 2159, 391 }, { "ChorusMode", W::switchStrip, 2113, 170 },
            { "ChorusState", W::led, 2105, 33 }, { "chorusLock", W::lock, 2198, 33 },
            // Echo
            { "DelayHighpass", W::knob, 2270, 109 }, { "DelayLowpass", W::knob, 2270, 250 },
            { "DelayDucking", W::knob, 2270, 391 }, { "DelayLengthLeft", W::knob, 2380, 109 },
            { "DelayLengthRight", W::knob, 2491, 109 }, { "DelayFeedbackLeft", W::knob, 2380, 250 },
            { "DelayFeedbackRight", W::knob, 2491, 250 }, { "DelayMixLeft", W::knob, 2380, 391 },
            { "DelayMixRight", W::knob, 2491, 391 }, { "DelaySync", W::button, 2402, 179 },
            { "DelayFeedbackMode", W::button, 2425, 179 }, { "DelayLink", W::button, 2448, 179 },
            { "DelayState", W::led, 2220, 33 }, { "delayLock", W::lock, 2519, 34 },
            // Reverb
            { "ReverbSize", W::knob, 2270, 532 }, { "ReverbPredelay", W::knob, 2159, 532 },
            { "ReverbDecay", W::knob, 2380, 532 }, { "ReverbModFreq", W::knob, 2159, 672 },
            { "ReverbModDepth", W::knob, 2270, 672 }, { "ReverbDamping", W::knob, 2380, 672 },
            { "ReverbMix", W::knob, 2491, 672 }, { "reverbPreset", W::display, 2491, 532 },
            { "ReverbState", W::led, 2106, 764 }, { "reverbLock", W::lock, 2525, 764 },
            // Arpeggiator and chord memory
            { "Arpeggio", W::display, 329, 391 }, { "ArpeggioOrder", W::switchStrip, 280, 450 },
            { "ArpeggioOctDir", W::display, 329, 532 }, { "ArpeggioOctM1", W::button, 290, 593 },
            { "ArpeggioOctP1", W::button, 315, 593 }, { "ArpeggioOctP2", W::button, 340, 593 },
            { "ArpeggioRate", W::knob, 329, 672 }, { "arpLock", W::lock, 367, 765 },
            { "ChordMemory", W::button, 392, 639 }, { "ChordMode", W::button, 392, 683 },
            { "ChordKey", W::display, 552, 700 }, { "chordLock", W::lock, 585, 765 },
            // Performance
            { "Volume", W::knob, 316, 940 }, { "KeyboardHold", W::button, 276, 1096 },
            { "MasterOctave", W::switchStrip, 270, 1011 },
            { "PitchBend", W::wheel, 65, 907, 79, 224 }, { "ModWheelInput", W::wheel, 153, 907, 79, 224 },
            // Macros
            { "macro1", W::knob, 2174, 918 }, { "macro1Handle", W::macroHandle, 2243, 884, 50, 50 },
            { "macro1Display", W::macroDisplay, 2226, 957, 71, 27 },
            { "macro2", W::knob, 2393, 918 }, { "macro2Handle", W::macroHandle, 2462, 884, 50, 50 },
            { "macro2Display", W::macroDisplay, 2445, 957, 71, 27 },
            { "macro3", W::knob, 2174, 1059 }, { "macro3Handle", W::macroHandle, 2243, 1025, 50, 50 },
            { "macro3Display", W::macroDisplay, 2226, 1098, 71, 27 },
            { "macro4", W::knob, 2393, 1059 }, { "macro4Handle", W::macroHandle, 2462, 1025, 50, 50 },
            { "macro4Display", W::macroDisplay, 2445, 1098, 71, 27 },
        };
        return rows;
    }

    // The kind a widget of the instrument area is, or none for what is no control.
    std::optional<W> kindOf (juce::Component& c)
    {
        const auto name = c.getName();
        if (dynamic_cast<varnek::gui::MacroDraggable*> (&c) != nullptr) return W::macroHandle;
        if (dynamic_cast<varnek::gui::Macro_Display*> (&c) != nullptr) return W::macroDisplay;
        if (dynamic_cast<Tvx_Wave_Edit_Button*> (&c) != nullptr) return W::waveEdit;
        if (dynamic_cast<Tvx_GUI_Helpers::Tvx_Lock_Button*> (&c) != nullptr) return W::lock;
        if (dynamic_cast<Tvx_GUI_Helpers::FX_State_Button*> (&c) != nullptr) return W::led;
        if (dynamic_cast<Tvx_Knob*> (&c) != nullptr) return W::knob;
        if (dynamic_cast<Tvx_Display*> (&c) != nullptr) return W::display;
        if (dynamic_cast<Tvx_Switch*> (&c) != nullptr) return W::switchStrip;
        if (dynamic_cast<Tvx_Button*> (&c) != nullptr) return W::button;
        if (dynamic_cast<Tvx_GUI_Helpers::Tvx_Slider*> (&c) != nullptr) return W::wheel;
        return std::nullopt;
    }

    class Binding : public InstrumentAreaTest
    {
    protected:
        // Every control below the instrument area, with its kind.
        std::vector<std::pair<juce::Component*, W>> controls()
        {
            std::vector<std::pair<juce::Component*, W>> found;
            forEachChildOfType<juce::Component> (gui.get(), [&] (juce::Component* c)
            {
                if (auto kind = kindOf (*c))
                    found.emplace_back (c, *kind);
            });
            return found;
        }

        // The parameters the controls are bound to now.
        void collectBound (std::set<juce::String>& reached)
        {
            for (auto& [c, kind] : controls())
                if (kind != W::waveEdit && kind != W::lock && kind != W::macroHandle && kind != W::macroDisplay)
                    if (processor->getTreeState().getParameter (c->getName()) != nullptr)
                        reached.insert (c->getName());
        }

        void set (const juce::String& id, float v)
        {
            auto* p = processor->getTreeState().getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }
    };

    juce::Rectangle<int> designBounds (const Expected& e, juce::Component& c)
    {
        switch (e.kind)
        {
            case W::knob:    return { e.x - 45, e.y - 33, 90, 103 };
            case W::display: return { e.x - 42, e.y - 34, 85, 62 };
            case W::switchStrip:
            case W::button:
            case W::led:
            case W::lock:    return { e.x, e.y, c.getWidth(), c.getHeight() };
            case W::wheel:
            case W::waveEdit:
            case W::macroHandle:
            case W::macroDisplay: break;
        }
        return { e.x, e.y, e.w, e.h };
    }
}

TEST_F (Binding, EveryControlOnceOfItsKindInItsPlace)
{
    const auto all = controls();
    std::map<juce::String, int> seen;
    for (auto& [c, kind] : all)
        ++seen[c->getName()];

    for (const auto& e : expectedControls())
    {
        SCOPED_TRACE (e.name);
        EXPECT_EQ (seen[e.name], 1) << "appears " << seen[e.name] << " times";

        for (auto& [c, kind] : all)
            if (c->getName() == e.name)
            {
                EXPECT_TRUE (kind == e.kind) << "of another kind";
                const auto inGui = gui->getLocalArea (c->getParentComponent(), c->getBounds());
                EXPECT_EQ (inGui, designBounds (e, *c));
                EXPECT_FALSE (c->getBounds().isEmpty());
                EXPECT_TRUE (c->isVisible());
            }
    }

    std::set<juce::String> expectedNames;
    for (const auto& e : expectedControls())
        expectedNames.insert (e.name);
    for (auto& [c, kind] : all)
        EXPECT_EQ (expectedNames.count (c->getName()), 1u) << "a control no layout row names: " << c->getName();
}

TEST_F (Binding, SweepingTheSelectorsReachesEveryParameterButOne)
{
    std::set<juce::String> reached;
    collectBound (reached);

    // The selectors that rebind knobs, through all their values.
    for (auto [selector, last] : { std::pair<const char*, int> { "ModWheelDest", 12 }, { "AftertouchDest", 12 },
                                   { "ExpressionDest", 12 }, { "VelocityDest", 16 } })
        for (int v = 0; v <= last; ++v)
        {
            set (selector, (float) v);
            collectBound (reached);
        }
    for (const char* waveform : { "Osc1Waveform", "Osc2Waveform" })
    {
        set (waveform, 10.0f);
        collectBound (reached);
        set (waveform, 0.0f);
    }
    for (float sync : { 1.0f, 0.0f })
    {
        set ("DelaySync", sync);
        collectBound (reached);
    }

    // The clock lives in the editor's footer, below the instrument area.
    {
        Tvx_PluginFooterComponent footer (processor->getTreeState());
        if (footer.tempoAttachment != nullptr)
            reached.insert ("Tempo");
        if (footer.clockAttachment != nullptr)
            reached.insert ("TempoExternal");
    }

    int productParameters = 0;
    juce::StringArray missing;
    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->paramID;
        const bool product = dynamic_cast<TarnovexParameter*> (p) != nullptr;
        const bool isMacro = id.startsWith ("macro");
        if (! product && ! isMacro)
            continue;
        productParameters += product ? 1 : 0;

        if (id == "Osc2Transpose")
        {
            EXPECT_EQ (reached.count (id), 0u) << "Osc2Transpose has no control";
            continue;
        }
        if (reached.count (id) == 0)
            missing.add (id);
    }

    EXPECT_EQ (productParameters, 178);
    EXPECT_TRUE (missing.isEmpty()) << "no control reaches: " << missing.joinIntoString (", ");
}
