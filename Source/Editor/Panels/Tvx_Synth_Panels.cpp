#include "Tvx_Synth_Panels.h"

#include "../Tvx_Knob.h"
#include "Tvx_Display.h"

#include "Parameters/FloatParameters.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"

#include <cmath>

namespace
{
    juce::Image artwork (const char* path)
    {
        return DataArchive::getShared().getImage (juce::String ("3D/") + path);
    }

    std::unique_ptr<juce::Component> makeControl (const PanelPositions::Control& row, juce::AudioProcessorValueTreeState& state)
    {
        using Kind = PanelPositions::Kind;
        const juce::String id (row.id);
        switch (row.kind)
        {
            case Kind::knob:
            {
                if (id == "Osc2Detune")
                    return std::make_unique<Tvx_Detune_Knob> (id, state);
                auto knob = std::make_unique<Tvx_Knob> (id, state);
                // The octave strip's first and last frames lie outside the knob's travel.
                if (id == "Osc2Octave")
                    knob->getKnobLookAndFeel().travelInset = 0.19f;
                return knob;
            }
            case Kind::display:
                if (id == "ModWheelDest")
                    return std::make_unique<Tvx_GUI_Helpers::Mod_Wheel_Destination> (state);
                if (id == "AftertouchDest")
                    return std::make_unique<Tvx_GUI_Helpers::Aftertouch_Destination_Display> (state);
                if (id == "ExpressionDest")
                    return std::make_unique<Tvx_GUI_Helpers::Expression_Dest_Display> (state);
                if (id == "VelocityDest")
                    return std::make_unique<Tvx_GUI_Helpers::Velocity_Dest_Display> (state);
                return std::make_unique<Tvx_Display> (artwork (row.image), id, state);
            case Kind::switchStrip: return std::make_unique<Tvx_Switch> (artwork (row.image), id, state);
            case Kind::button:
                if (id.endsWith ("Retrigger"))
                    return std::make_unique<Tvx_GUI_Helpers::LFO_Retrigger_Switch> (id, state);
                return std::make_unique<Tvx_Button> (artwork (row.image), id, state);
            case Kind::waveEdit:    return std::make_unique<Tvx_Wave_Edit_Button> (artwork (row.image), id, state);
            case Kind::wheel:
            case Kind::led:
            case Kind::lock:
            case Kind::macroKnob:
            case Kind::macroHandle:
            case Kind::macroDisplay:
                break;
        }
        return {};
    }
}

//==============================================================================
Tvx_Wave_Edit_Button::Tvx_Wave_Edit_Button (juce::Image strip, juce::String id, juce::AudioProcessorValueTreeState& state)
    : Tvx_Button_Non_CC (juce::Image(), juce::Image()), waveformId (std::move (id))
{
    setImageStrip (std::move (strip));
    setName (waveformId + "Edit");
    onClick = [this]
    {
        if (! inactive && onOpenTable)
            onOpenTable (getTableEditorPage());
    };

    if (auto* parameter = Tvx_findParameter (state, waveformId))
    {
        const float last = parameter->getNormalisableRange().end;
        waveformListener.attach (parameter, [this, last] (float value)
        {
            inactive = value != last;
            repaint();
        }, true);
    }
}

Tvx_Wave_Edit_Button::~Tvx_Wave_Edit_Button()
{
    waveformListener.attach (nullptr, {}, false);
}

int Tvx_Wave_Edit_Button::getTableEditorPage() const
{
    if (waveformId.startsWith ("Osc"))
        return waveformId == "Osc2Waveform" ? 1 : 0;
    return waveformId == "LFO2Waveform" ? 3 : 2;
}

void Tvx_Wave_Edit_Button::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = inactive ? offImage : onImage;
    if (image.isValid())
        g.drawImage (image, 0, 0, image.getWidth(), image.getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

//==============================================================================
Tvx_Synth_Panel::Tvx_Synth_Panel (const PanelPositions::Panel& t, juce::AudioProcessorValueTreeState& state, juce::Component* gui)
    : Tvx_GUI_Base (state, gui), table (t)
{
    setName (getPanelName (table));
    for (int i = 0; i < table.numControls; ++i)
    {
        controls.push_back (makeControl (table.controls[i], state));
        if (controls.back() != nullptr)
        {
            addAndMakeVisible (*controls.back());
            bindRow (table.controls[i], *controls.back());
        }
    }

    connectBehaviours (state);
}

Tvx_Synth_Panel::~Tvx_Synth_Panel()
{
    followers.clear();
    for (auto& c : controls)
        if (auto* selector = dynamic_cast<Tvx_Mod_Dest_Display*> (c.get()))
            selector->setAmountKnob (nullptr);
}

juce::Component* Tvx_Synth_Panel::getControlFor (const juce::String& id, PanelPositions::Kind kind) const
{
    for (int i = 0; i < table.numControls; ++i)
        if (table.controls[i].kind == kind && id == table.controls[i].id)
            return controls[(size_t) i].get();
    return nullptr;
}

const Tvx_LFO_Rate_Shape* Tvx_Synth_Panel::getRateShape (const juce::String& rateId) const
{
    if (const auto* knob = getControlFor (rateId, PanelPositions::Kind::knob))
        for (const auto& shape : rateShapes)
            if (&shape->getKnob() == knob)
                return shape.get();
    return nullptr;
}

void Tvx_Synth_Panel::follow (juce::AudioProcessorValueTreeState& state, const juce::String& id, std::function<void (float)> callback)
{
    if (auto* parameter = Tvx_findParameter (state, id))
    {
        followers.push_back (std::make_unique<varnek::AsyncAudioParameterListener>());
        followers.back()->attach (parameter, std::move (callback), true);
    }
}

void Tvx_Synth_Panel::connectBehaviours (juce::AudioProcessorValueTreeState& state)
{
    using Kind = PanelPositions::Kind;

    // The first knob of an oscillator sets the pulse width, or the table position
    // while the oscillator plays its wavetable (the waveform's last value).
    for (const juce::String osc : { "1", "2" })
    {
        auto* knob = dynamic_cast<Tvx_Knob*> (getControlFor ("PulseWidth" + osc, Kind::knob));
        auto* waveform = Tvx_findParameter (state, "Osc" + osc + "Waveform");
        if (knob == nullptr || waveform == nullptr)
            continue;

        const float wavetable = waveform->getNormalisableRange().end;
        follow (state, waveform->paramID, [knob, osc, wavetable] (float v)
        {
            knob->setParameter (v == wavetable ? "Osc" + osc + "WavetablePosition" : "PulseWidth" + osc);
        });
    }

    // Each destination selector points its amount knob at the destination it shows.
    // A macro dropped on such a knob would drive whichever amount it shows at that
    // moment, so those knobs take no macros.
    for (const juce::String prefix : { "ModWheel", "Aftertouch", "Expression", "Velocity" })
    {
        auto* selector = dynamic_cast<Tvx_Mod_Dest_Display*> (getControlFor (prefix + "Dest", Kind::display));
        auto* knob = dynamic_cast<Tvx_Knob*> (getControlFor (prefix + "DriveAmount", Kind::knob));
        if (selector == nullptr || knob == nullptr)
            continue;

        knob->disableMacros();
        selector->setAmountKnob (knob);
    }

    for (const juce::String lfo : { "1", "2" })
    {
        auto* knob = dynamic_cast<juce::Slider*> (getControlFor ("LFO" + lfo + "Rate", Kind::knob));
        if (knob == nullptr)
            continue;

        auto* rate = Tvx_findParameter (state, "LFO" + lfo + "Rate");
        juce::Range<double> clockedRates;
        double step = 0.0;
        if (auto* lfoRate = dynamic_cast<Tvx_LfoRateParameter*> (rate))
        {
            clockedRates = { (double) lfoRate->getSyncMinimum(), (double) lfoRate->getSyncMaximum() };
            step = std::pow (10.0, -lfoRate->getDecimals());
        }

        rateShapes.push_back (std::make_unique<Tvx_LFO_Rate_Shape> (*knob, rate, clockedRates, step));
        auto* shape = rateShapes.back().get();
        // "Free" and "Lock" run the LFO at its own rate; the later modes follow a clock.
        follow (state, "LFO" + lfo + "Sync", [shape] (float v) { shape->update (v > 1.0f); });
    }
}

std::vector<std::unique_ptr<Tvx_Synth_Panel>> Tvx_Synth_Panel::createAll (juce::AudioProcessorValueTreeState& state, juce::Component* gui)
{
    std::vector<std::unique_ptr<Tvx_Synth_Panel>> panels;
    for (const char* name : { "Osc", "Mod_Glide_Mix", "Aux_Pitch_Mod", "Filter_LFO", "Env" })
        if (const auto* table = PanelPositions::findPanel (name))
            panels.push_back (std::make_unique<Tvx_Synth_Panel> (*table, state, gui));
    return panels;
}

//==============================================================================
juce::NormalisableRange<double> Tvx_LFO_Rate_Shape::syncedRange (double minimum, double maximum)
{
    juce::NormalisableRange<double> range (minimum, maximum);
    // Only a rate strictly inside the ends has a finite, positive skew that puts it at
    // mid-travel; otherwise the range stays linear.
    if (minimum < midTravelRate && midTravelRate < maximum)
        range.skew = std::log (0.5) / std::log ((midTravelRate - minimum) / (maximum - minimum));
    return range;
}

juce::NormalisableRange<double> Tvx_LFO_Rate_Shape::freeRange (juce::Range<double> ends) const
{
    if (law != nullptr)
        if (auto own = varnek::gui::makeSliderRange (*law); own.start == ends.getStart() && own.end == ends.getEnd())
            return own;
    return { ends.getStart(), ends.getEnd() };
}

juce::NormalisableRange<double> Tvx_LFO_Rate_Shape::clockedRange (juce::Range<double> ends) const
{
    // The knob's values are what its parameter takes (the free rate of a position);
    // the skew belongs to the rates shown while clocked. A travel position goes
    // through the skew to a shown rate, which lies linearly over the parameter's
    // positions, and from that position through the free law to the knob's value.
    if (shownWhileClocked.isEmpty())
        return syncedRange (ends.getStart(), ends.getEnd());

    const auto shown = shownWhileClocked;
    const auto skewed = syncedRange (shown.getStart(), shown.getEnd());
    const auto free = freeRange (ends);

    juce::NormalisableRange<double> range (
        ends.getStart(), ends.getEnd(),
        [free, skewed, shown, step = step] (double, double, double travel)
        {
            const double position = juce::jlimit (0.0, 1.0, (skewed.convertFrom0to1 (travel) - shown.getStart()) / shown.getLength());
            // The free law rounds the rate to the parameter's step; a rate rounded
            // down would show a clocked rate just under a whole one, which shows as
            // the one below (the clocked rate is truncated): the next step up is taken.
            const double value = free.convertFrom0to1 (position);
            if (step > 0.0 && free.convertTo0to1 (value) < position - 1.0e-7)
                return juce::jmin (free.end, value + step);
            return value;
        },
        [free, skewed, shown] (double, double, double value)
        {
            const double position = free.convertTo0to1 (juce::jlimit (free.start, free.end, value));
            return skewed.convertTo0to1 (shown.getStart() + position * shown.getLength());
        },
        [free] (double, double, double value) { return juce::jlimit (free.start, free.end, value); });
    range.skew = skewed.skew;
    return range;
}

void Tvx_LFO_Rate_Shape::update (bool synced)
{
    // The shape is kept as a state of its own, not read back from the skew: a range
    // whose middle is 8 puts 8 at mid-travel with a skew of exactly 1, and a
    // truncated skew would take 1.7 (8 high in a short range) for none.
    if (synced == clocked)
        return;
    clocked = synced;

    const auto ends = knob.getRange();
    const double value = knob.getValue();
    knob.setNormalisableRange (synced ? clockedRange (ends) : freeRange (ends));
    knob.setValue (value, juce::dontSendNotification);
    knob.repaint();
}
