#pragma once

#include "Tvx_GUI_Base.h"
#include "Tvx_LookAndFeel.h"
#include "Panels/Tvx_Synth_Panels.h"
#include "Panels/Tvx_Performance_Panels.h"
#include "TableEditor/TableEditorWindowBase.h"

#include "VK_Shared_Lib/GUI/Tooltips.h"

#include <memory>
#include <optional>

// The instrument area between the header and the footer: the background picture
// stretched over 2600 x 1200 design pixels, the panels in their fixed places, the
// tooltip window, and the settings that concern every control (tip timeout, macro and
// step modifiers). While it exists its look-and-feel is the process's default; with
// several editors open the default stays the instrument's until the last one closes.
//
// The value-tip handler is made with this component, the parameter tree and a
// Tvx_TooltipLookAndFeel of its own; every knob below is registered with it
// (connectControls), it hears patch loads, and its hide delay is getTipHideDelayMs().
class Tvx_GUI : public Tvx_GUI_Base,
                private juce::ValueTree::Listener,
                private juce::ComponentListener
{
public:
    static constexpr int designWidth = PanelPositions::instrumentWidth;
    static constexpr int designHeight = PanelPositions::instrumentHeight;
    static constexpr int tooltipDelayMs = 700;
    static constexpr float learnOverlayOpacity = 0.75f;
    static inline const char* const backgroundPath = "3D/backgrounds/tarnovex3_background_lfo_sync_screen_version.jpg";

    Tvx_GUI (Tarnovex3AudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~Tvx_GUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The background is drawn from a copy made at the window's scale and placed at
    // whole window pixels, which is a plain copy of pixels where the picture itself
    // would be resampled at every paint. The copy is planned from how the area's
    // pixels map to the window's; no plan where that mapping rotates or shears, or
    // is whole pixels already.
    struct BackgroundCopyPlan
    {
        juce::AffineTransform areaToCopy;
        int width = 0, height = 0;
    };
    static std::optional<BackgroundCopyPlan> planBackgroundCopy (juce::Rectangle<int> area,
                                                                 const juce::AffineTransform& areaToWindow);
    // Has a worker make the copy, for an area that will map to its window through
    // areaToWindow, while the editor is being built.
    static void prepareBackground (const juce::AffineTransform& areaToWindow);

    // Where a panel of that component name sits, in back-to-front order (the position
    // table's panels, then the keyboard); empty for any other name.
    struct PanelPlace
    {
        juce::String name;
        int x, y, width, height;
    };
    static const std::vector<PanelPlace>& getPanelPlaces();
    static juce::Rectangle<int> getPanelBounds (const juce::String& panelName);

    // Hands the controls below the editor's services: learn overlays at 0.75 and the
    // MIDI-CC manager, the macro state to every knob, the user's modifiers. Called once
    // built, and again by a panel that adds controls later.
    void connectControls();

    // Takes the table editor's window: the instrument area owns it while it shows,
    // keeps its grid settings when it is closed, and deletes it on the next message.
    void adoptTableEditorWindow (std::unique_ptr<Tvx_TableEditorWindowBase> window);
    Tvx_TableEditorWindowBase* getTableEditorWindow() const noexcept { return tableEditorWindow.get(); }
    // The waveform displays' edit buttons: an open window is brought forward and
    // switched to the page, else a new one opens on it, centred.
    void openTableEditor (int page);
    const juce::ValueTree& getSavedTableEditorState() const noexcept { return tableEditorGUIState; }

    int getTipHideDelayMs() const noexcept { return tipHideDelayMs; }
    varnek::gui::TooltipHandler& getTipHandler() noexcept { return *tipHandler; }
    juce::ValueTree& getMacroGUIState() noexcept { return macroGUIState; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
    Tvx_TooltipLookAndFeel& getTooltipLookAndFeel() noexcept { return tooltipLookAndFeel; }
    Tvx_LookAndFeel& getInstrumentLookAndFeel() noexcept { return lookAndFeel; }
    const juce::Image& getBackground() const noexcept { return background; }

private:
    // From this area's pixels to those of the window it is painted in.
    juce::AffineTransform getAreaToWindow (juce::Graphics&) const;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void componentVisibilityChanged (juce::Component&) override;

    juce::Image background;
    // The background's copy at the window's scale, and how the picture maps to it.
    juce::Image backgroundCopy;
    juce::AffineTransform backgroundCopyTransform;
    Tarnovex3AudioProcessor& tarnovexProcessor;
    std::shared_ptr<juce::ValueTree> userSettings;
    Tvx_LookAndFeel lookAndFeel;

    // The macro panel's shared state (which macro's rings show); the macro panel
    // takes it over when it joins.
    juce::ValueTree macroGUIState { "MacroGUIState" };

    std::unique_ptr<Tvx_TableEditorWindowBase> tableEditorWindow;
    juce::ValueTree tableEditorGUIState;

    Tvx_TooltipLookAndFeel tooltipLookAndFeel;
    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };
    int tipHideDelayMs = 2000;
    std::vector<std::unique_ptr<Tvx_Synth_Panel>> synthPanels;
    std::vector<std::unique_ptr<juce::Component>> playingPanels;
    std::unique_ptr<varnek::gui::TooltipHandler> tipHandler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_GUI)
};
