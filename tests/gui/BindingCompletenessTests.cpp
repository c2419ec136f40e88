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

// Every control of the instrument area against the position table the panels are
// placed from and the background is drawn to: each appears once, of its kind, in its
// place in its panel, wholly inside it and clear of its neighbours; the panels lie
// apart inside the instrument area. And turning the selectors that rebind knobs through
// all their values reaches every parameter of the product and the four macros, but
// for the oscillator-2 transpose, which has no control.
namespace
{
    using PanelPositions::Kind;

    enum class W { knob, display, switchStrip, button, wheel, led, lock, waveEdit, macroHandle, macroDisplay };

    W widgetFor (Kind kind)
    {
        switch (kind)
        {
            case Kind::knob:
            case Kind::macroKnob:    return W::knob;
            case Kind::display:      return W::display;
            case Kind::switchStrip:  return W::switchStrip;
            case Kind::button:       return W::button;
            case Kind::waveEdit:     return W::waveEdit;
            case Kind::wheel:        return W::wheel;
            case Kind::led:          return W::led;
            case Kind::lock:         return W::lock;
            case Kind::macroHandle:  return W::macroHandle;
            case Kind::macroDisplay: return W::macroDisplay;
        }
        return W::knob;
    }

    juce::Rectangle<int> toRectangle (const PanelPositions::Box& b) { return { b.x, b.y, b.width, b.height }; }

    // A row of the table, with its panel and the name of the control that shows it.
    struct Row
    {
        const PanelPositions::Panel& panel;
        const PanelPositions::Control& control;
        juce::String name;
    };

    std::vector<Row> tableRows()
    {
        std::vector<Row> rows;
        for (const auto& panel : PanelPositions::panels)
            for (int i = 0; i < panel.numControls; ++i)
                rows.push_back ({ panel, panel.controls[i], Tvx_GUI_Base::getControlName (panel.controls[i]) });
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

    // Where the table puts the control: switches, buttons, LEDs and locks take the size
    // of their own image at the row's corner.
    juce::Rectangle<int> designBounds (const PanelPositions::Control& row, juce::Component& c)
    {
        const auto area = toRectangle (PanelPositions::areaOf (row));
        return area.isEmpty() ? area.withSize (c.getWidth(), c.getHeight()) : area;
    }
}

TEST_F (Binding, EveryControlOnceOfItsKindInItsPlace)
{
    const auto all = controls();
    std::map<juce::String, int> seen;
    for (auto& [c, kind] : all)
        ++seen[c->getName()];

    std::set<juce::String> expectedNames;
    for (const auto& row : tableRows())
    {
        SCOPED_TRACE (row.name);
        expectedNames.insert (row.name);
        EXPECT_EQ (seen[row.name], 1) << "appears " << seen[row.name] << " times";

        for (auto& [c, kind] : all)
            if (c->getName() == row.name)
            {
                EXPECT_TRUE (kind == widgetFor (row.control.kind)) << "of another kind";
                EXPECT_EQ (c->getParentComponent()->getName(), Tvx_GUI_Base::getPanelName (row.panel));
                const auto inGui = gui->getLocalArea (c->getParentComponent(), c->getBounds());
                EXPECT_EQ (inGui, designBounds (row.control, *c));
                EXPECT_FALSE (c->getBounds().isEmpty());
                EXPECT_TRUE (c->isVisible());
            }
    }

    for (auto& [c, kind] : all)
        EXPECT_EQ (expectedNames.count (c->getName()), 1u) << "a control no layout row names: " << c->getName();
}

// A panel clips its controls, and of two overlapping controls the one in front takes
// the clicks: every control lies wholly inside its panel, and none covers another, but
// for a switch or button below a knob's caption, in the foot of the knob's box.
TEST_F (Binding, EveryControlLiesInsideItsPanelClearOfTheOthers)
{
    const auto below = [] (const PanelPositions::Control& knob, const PanelPositions::Control& other, juce::Rectangle<int> otherArea)
    {
        return knob.kind == Kind::knob && (other.kind == Kind::switchStrip || other.kind == Kind::button)
               && otherArea.getY() >= knob.y + PanelPositions::knobCaptionOffset + PanelPositions::captionHeight;
    };

    for (auto* panel : gui->getChildren())
    {
        auto* base = dynamic_cast<Tvx_GUI_Base*> (panel);
        if (base == nullptr)
            continue;

        SCOPED_TRACE (panel->getName());
        const auto& rows = base->getBoundRows();
        EXPECT_FALSE (rows.empty());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& [row, control] = rows[i];
            EXPECT_TRUE (panel->getLocalBounds().contains (control->getBounds())) << control->getName() << " leaves its panel";

            // Compared in design pixels, where the rows' centres are.
            const auto area = gui->getLocalArea (panel, control->getBounds());
            for (size_t j = i + 1; j < rows.size(); ++j)
            {
                const auto& [otherRow, other] = rows[j];
                const auto otherArea = gui->getLocalArea (panel, other->getBounds());
                if (area.intersects (otherArea))
                {
                    EXPECT_TRUE (below (*row, *otherRow, otherArea) || below (*otherRow, *row, area))
                        << control->getName() << " and " << other->getName() << " overlap";
                }
            }
        }
    }
}

TEST (PositionTable, PanelsLieApartInsideTheInstrumentArea)
{
    using namespace PanelPositions;
    const Box area { 0, 0, instrumentWidth, instrumentHeight };
    std::vector<std::pair<juce::String, Box>> boxes { { "keyboard", keyboard }, { "wordmark", wordmarkPlate } };
    for (const auto& panel : panels)
        boxes.emplace_back (panel.name, panel.bounds);

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_TRUE (area.contains (boxes[i].second)) << boxes[i].first << " leaves the instrument area";
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE (boxes[i].second.intersects (boxes[j].second)) << boxes[i].first << " overlaps " << boxes[j].first;
    }

    // The instrument area stacks every panel once, by the name its component carries.
    std::map<juce::String, int> stacked;
    for (const char* name : backToFront)
        ++stacked[name];
    EXPECT_EQ (stacked.size(), (size_t) countOf (panels));
    for (const auto& panel : panels)
        EXPECT_EQ (stacked[panel.name], 1) << panel.name;
    EXPECT_EQ (Tvx_GUI::getPanelPlaces().size(), (size_t) countOf (panels) + 1);
    for (const auto& place : Tvx_GUI::getPanelPlaces())
        EXPECT_EQ (Tvx_GUI::getPanelBounds (place.name), juce::Rectangle<int> (place.x, place.y, place.width, place.height));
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
