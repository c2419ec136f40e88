#include "Tvx_GUI.h"

#include "Tvx_Knob.h"
#include "TableEditor/TableEditorWindow.h"

#include "PluginProcessor.h"
#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/KitSlider.h"
#include "VK_Shared_Lib/GUI/MidiMappable.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

namespace
{
    // The instrument areas alive in this process, oldest first: the process's default
    // look-and-feel is the newest one's while any exists.
    juce::Array<Tvx_GUI*>& liveInstrumentAreas()
    {
        static juce::Array<Tvx_GUI*> areas;
        return areas;
    }
}

const std::vector<Tvx_GUI::PanelPlace>& Tvx_GUI::getPanelPlaces()
{
    static const auto places = []
    {
        std::vector<PanelPlace> list;
        for (const char* name : PanelPositions::backToFront)
            if (const auto* panel = PanelPositions::findPanel (name))
                list.push_back ({ getPanelName (*panel), panel->bounds.x, panel->bounds.y, panel->bounds.width, panel->bounds.height });

        const auto& keys = PanelPositions::keyboard;
        list.push_back ({ "Tvx_KeyboardComponent", keys.x, keys.y, keys.width, keys.height });
        return list;
    }();
    return places;
}

juce::Rectangle<int> Tvx_GUI::getPanelBounds (const juce::String& panelName)
{
    for (const auto& place : getPanelPlaces())
        if (panelName == place.name)
            return { place.x, place.y, place.width, place.height };
    return {};
}

Tvx_GUI::Tvx_GUI (Tarnovex3AudioProcessor& p, juce::AudioProcessorValueTreeState& state)
    : Tvx_GUI_Base (state, this),
      tarnovexProcessor (p),
      userSettings (p.getUserSettings())
{
    tooltipLookAndFeel.setInstrumentColours();
    setName ("pluginGUI");

    // Its paint covers every pixel (the picture, or black without it), so whatever
    // lies behind it is never painted.
    setOpaque (true);

    liveInstrumentAreas().add (this);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setLookAndFeel (&lookAndFeel);

    tooltipWindow.setLookAndFeel (&tooltipLookAndFeel);

    for (auto& panel : (synthPanels = Tvx_Synth_Panel::createAll (state, this)))
        addAndMakeVisible (*panel);
    for (auto& panel : (playingPanels = Tvx_createPlayingPanels (p, state, this)))
    {
        addAndMakeVisible (*panel);
        if (auto* macros = dynamic_cast<Tvx_Macro_Panel*> (panel.get()))
            macroGUIState = macros->getGUIState();
    }

    // Back to front as the places list them (the chorus at the back, the keyboard in front).
    for (const auto& place : getPanelPlaces())
        for (auto* child : getChildren())
            if (child->getName() == place.name)
            {
                child->toFront (false);
                break;
            }

    auto tipLook = std::make_unique<Tvx_TooltipLookAndFeel>();
    tipLook->setInstrumentColours();
    tipHandler = std::make_unique<varnek::gui::TooltipHandler> (this, &state, std::move (tipLook));
    tarnovexProcessor.getPatchManager().addListener (tipHandler.get());
    tooltipLookAndFeel.tipFont = [this] { return tipHandler->getTip().label.getFont(); };
    tooltipLookAndFeel.tipHeight = [this] { return tipHandler->getTipHeight(); };

    if (userSettings != nullptr && userSettings->hasProperty (varnek::IDs::TimeoutLength))
        valueTreePropertyChanged (*userSettings, varnek::IDs::TimeoutLength);

    forEachChildOfType<Tvx_Wave_Edit_Button> (this, [this] (Tvx_Wave_Edit_Button* button)
    {
        button->onOpenTable = [this] (int page) { openTableEditor (page); };
    });

    connectControls();

    if (perInstanceSettings != nullptr)
        perInstanceSettings->addListener (this);
    if (userSettings != nullptr)
        userSettings->addListener (this);

    // Asked for last: on a first open a worker has been decoding it (the slowest
    // picture) while the panels above were built.
    background = DataArchive::getShared().getImage (backgroundPath);
}

Tvx_GUI::~Tvx_GUI()
{
    // The default look-and-feel goes back to another open editor's, or to the
    // framework's when this was the last.
    auto& areas = liveInstrumentAreas();
    areas.removeFirstMatchingValue (this);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (areas.isEmpty() ? nullptr : &areas.getLast()->lookAndFeel);
    setLookAndFeel (nullptr);

    if (perInstanceSettings != nullptr)
        perInstanceSettings->removeListener (this);
    if (userSettings != nullptr)
        userSettings->removeListener (this);

    tooltipWindow.setLookAndFeel (nullptr);

    tooltipLookAndFeel.tipFont = nullptr;
    tooltipLookAndFeel.tipHeight = nullptr;
    tarnovexProcessor.getPatchManager().removeListener (tipHandler.get());
    tipHandler.reset();

    if (tableEditorWindow != nullptr)
        tableEditorWindow->removeComponentListener (this);
    tableEditorWindow.reset();

    playingPanels.clear();
}

void Tvx_GUI::connectControls()
{
    auto& midiCC = tarnovexProcessor.getMidiCCManager();
    forEachChildOfType<varnek::gui::MidiMappable_GUI_Base> (this, [&midiCC] (varnek::gui::MidiMappable_GUI_Base* c)
    {
        c->getOverlay().opacity = learnOverlayOpacity;
        c->setMidiCCManager (midiCC);
    });

    forEachChildOfType<Tvx_Knob> (this, [this] (Tvx_Knob* knob) { knob->setMacroGUIState (&macroGUIState); });

    if (tipHandler != nullptr)
        tipHandler->registerAllClients (*this);
}

void Tvx_GUI::paint (juce::Graphics& g)
{
    // Black shows without the picture. Under it, the black still shapes the area's edge
    // rows where a scaled window cuts through a pixel: a dark hairline against the bars.
    g.fillAll (juce::Colours::black);
    if (! background.isValid())
        return;

    const auto toArea = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                            .getTransformToFit (background.getBounds().toFloat(), getLocalBounds().toFloat());

    if (const auto plan = planBackgroundCopy (getLocalBounds(), getAreaToWindow (g)))
    {
        const auto pictureToCopy = toArea.followedBy (plan->areaToCopy);
        if (backgroundCopy.getWidth() != plan->width || backgroundCopy.getHeight() != plan->height
            || ! (backgroundCopyTransform == pictureToCopy))
        {
            backgroundCopy = DataArchive::getShared().getTransformedCopy (backgroundPath, pictureToCopy, plan->width, plan->height);
            backgroundCopyTransform = pictureToCopy;
        }

        if (const auto& copy = backgroundCopy; copy.isValid())
        {
            // The renderer copies pixels only for a placement within an eighth of a pixel
            // above a whole one; this nudge keeps the rounding of the transforms above
            // it, a 512th of a window pixel.
            const float nudge = 1.0f / (512.0f * std::sqrt (std::abs (plan->areaToCopy.getDeterminant())));
            g.drawImageTransformed (copy, plan->areaToCopy.inverted().translated (nudge, nudge));
            return;
        }
    }

    g.drawImageTransformed (background, toArea);
}

juce::AffineTransform Tvx_GUI::getAreaToWindow (juce::Graphics& g) const
{
    juce::AffineTransform t;
    for (const juce::Component* c = this; c != nullptr && ! c->isOnDesktop(); c = c->getParentComponent())
    {
        t = t.translated ((float) c->getX(), (float) c->getY());
        if (c->isTransformed())
            t = t.followedBy (c->getTransform());
    }

    // The window's own scale (a display scaled by the system) comes on top.
    const float scale = std::sqrt (std::abs (t.getDeterminant()));
    const float contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale > 0.0f && std::abs (contextScale / scale - 1.0f) > 1.0e-4f)
        t = t.scaled (contextScale / scale);

    return t;
}

std::optional<Tvx_GUI::BackgroundCopyPlan> Tvx_GUI::planBackgroundCopy (juce::Rectangle<int> localArea,
                                                                       const juce::AffineTransform& areaToWindow)
{
    const auto& t = areaToWindow;
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat11 <= 0.0f)
        return {};

    if (t.mat00 == 1.0f && t.mat11 == 1.0f && t.mat02 == std::floor (t.mat02) && t.mat12 == std::floor (t.mat12))
        return {};

    const auto area = localArea.toFloat().transformedBy (t);
    const int left = (int) std::floor (area.getX()), top = (int) std::floor (area.getY());
    const int right = (int) std::ceil (area.getRight()), bottom = (int) std::ceil (area.getBottom());
    if (right <= left || bottom <= top)
        return {};

    return BackgroundCopyPlan { t.translated ((float) -left, (float) -top), right - left, bottom - top };
}

void Tvx_GUI::prepareBackground (const juce::AffineTransform& areaToWindow)
{
    // The picture is the area's size: it is drawn without a placement of its own.
    if (const auto plan = planBackgroundCopy ({ designWidth, designHeight }, areaToWindow))
        DataArchive::getShared().prepareTransformedCopy (backgroundPath, plan->areaToCopy, plan->width, plan->height);
}

void Tvx_GUI::resized()
{
    for (auto* child : getChildren())
        if (const auto bounds = getPanelBounds (child->getName()); ! bounds.isEmpty())
            child->setBounds (bounds);
}

void Tvx_GUI::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const int value = (int) tree.getProperty (property);

    if (property == varnek::IDs::TimeoutLength)
    {
        // Index 0 to 4 of the setting's choices, 1 to 5 seconds: held to them, as the
        // window size and the font scale are, so a damaged settings file cannot keep
        // a released knob's tip up for minutes, nor hide it at once.
        tipHideDelayMs = (juce::jlimit (0, 4, value) + 1) * 1000;
        if (tipHandler != nullptr)
            tipHandler->hideDelayMs = tipHideDelayMs;
    }
    else if (property == varnek::IDs::macroAmountAdjustmentModifier)
    {
        forEachChildOfType<varnek::gui::Slider> (this, [value] (varnek::gui::Slider* s) { s->setMacroAmountModifier (value); });
    }
    else if (property == varnek::IDs::steppedVcoTuneModifier)
    {
        forEachChildOfType<varnek::gui::Slider> (this, [value] (varnek::gui::Slider* s) { s->setSteppedModifier (value); });
    }
}

void Tvx_GUI::adoptTableEditorWindow (std::unique_ptr<Tvx_TableEditorWindowBase> window)
{
    if (tableEditorWindow != nullptr)
        tableEditorWindow->removeComponentListener (this);

    tableEditorWindow = std::move (window);
    if (tableEditorWindow == nullptr)
        return;

    tableEditorWindow->addComponentListener (this);
    if (tableEditorWindow->isVisible())
        componentVisibilityChanged (*tableEditorWindow);
}

void Tvx_GUI::openTableEditor (int page)
{
    if (tableEditorWindow != nullptr && tableEditorWindow->isVisible())
    {
        tableEditorWindow->toFront (false);
        tableEditorWindow->showPage (page);
        return;
    }

    auto window = std::make_unique<TableEditorWindow> (valueTreeState);
    window->showPage (page);
    auto* raw = window.get();
    adoptTableEditorWindow (std::move (window));
    addChildComponent (raw);
    raw->setAlwaysOnTop (true);
    raw->setVisible (true);
    raw->setCentrePosition (getLocalBounds().getCentre());
}

void Tvx_GUI::componentVisibilityChanged (juce::Component& component)
{
    if (&component != tableEditorWindow.get())
        return;

    if (component.isVisible())
    {
        if (tableEditorGUIState.isValid())
            tableEditorWindow->setGUIState (tableEditorGUIState.createCopy());
        return;
    }

    // Hidden by its own close button, which is still inside its click: the window is
    // taken out now and deleted once that click has returned.
    std::shared_ptr<Tvx_TableEditorWindowBase> closing (tableEditorWindow.release());
    closing->removeComponentListener (this);
    tableEditorGUIState = closing->getGUIState();
    juce::MessageManager::callAsync ([closing] {});
}
