#pragma once

#include "TableEditor.h"

#include "TableEditorWindowBase.h"
#include "VK_Shared_Lib/GUI/DrawableButton.h"
#include "VK_Shared_Lib/GUI/SmallUtilities.h"

#include <memory>

// The table editor's window: not a desktop window but a child of the instrument
// area, kept above it, moved by a strip along its top, resized at the background's
// aspect from its bottom-right corner, closed by a cross, with a soft shadow in the
// parent. The editor inside has the background's design size less a 10-pixel
// margin and is scaled to the window. Its size is kept in the user settings.
class TableEditorWindow : public Tvx_TableEditorWindowBase
{
public:
    explicit TableEditorWindow (juce::AudioProcessorValueTreeState& parameters);
    ~TableEditorWindow() override;

    // Without the background the design size is the usual one and the window fills
    // plainly.
    static constexpr int fallbackWidth = 1960;
    static constexpr int fallbackHeight = 1130;
    static constexpr juce::uint32 windowColour = 0xff2b2929;
    static constexpr juce::uint32 closeColour = 0xff48f0ef;
    static constexpr const char* backgroundPath = "Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg";

    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;
    };

    class DraggableRegion : public juce::Button
    {
    public:
        explicit DraggableRegion (Constrainer& c) : juce::Button ("dragStrip"), constrainer (c) {}
        void paintButton (juce::Graphics&, bool, bool) override {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

    private:
        juce::ComponentDragger dragger;
        Constrainer& constrainer;
    };

    class Shadow : public varnek::gui::ShadowImageComponent
    {
    public:
        explicit Shadow (juce::Component* window);
        void componentMovedOrResized (juce::Component&, bool, bool) override;

    private:
        juce::DropShadow shadow { juce::Colour (0x90000000), 20, { 0, 10 } };
        juce::Path outlinePath;
    };

    juce::ValueTree getGUIState() override { return editor.getGUIState(); }
    void setGUIState (const juce::ValueTree& state) override { editor.setGUIState (state); }
    void showPage (int page) override { editor.clickPageButton (page); }

    int getDesignWidth() const noexcept { return designWidth; }
    int getDesignHeight() const noexcept { return designHeight; }
    Constrainer& getConstrainer() noexcept { return constrainer; }

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::shared_ptr<juce::ValueTree> userSettings;
    Constrainer constrainer;
    DraggableRegion dragStrip { constrainer };
    juce::ResizableCornerComponent resizeCorner { this, &constrainer };
    std::unique_ptr<Shadow> shadow;
    varnek::gui::DrawableButton closeButton;
    juce::Image background;
    int designWidth = fallbackWidth, designHeight = fallbackHeight;
    TableEditor editor;

private:
    juce::Component* shadowParent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableEditorWindow)
};
