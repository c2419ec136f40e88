#pragma once

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/GUI/EmbeddedKeyboardFocus.h"
#include "VK_Shared_Lib/GUI/QueuedWindowEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Tarnovex3AudioProcessor;
class Tvx_PluginGUIContainer;

// The window content the host shows. The whole instrument is laid out once at the
// design size 2600 x 1313 and scaled uniformly to the window's width; the window keeps
// that aspect ratio between 0.2 of the design size and 97 per cent of the main
// display's usable area, and the user's last size is remembered in the user settings
// ("pluginWidth", "pluginHeight") for the next editor.
//
// Built in the editor layer (Source/Editor), which is the only layer that knows the
// views it holds.
class Tarnovex3AudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::DragAndDropContainer,
                                      private juce::ValueTree::Listener
{
public:
    static constexpr int designWidth = 2600;
    static constexpr int designHeight = 1313;
    static constexpr float defaultScale = 0.6f;
    static constexpr float minimumScale = 0.2f;
    static constexpr float maximumDisplayShare = 0.97f;

    // The aspect ratio hosts are told: the start-up size's, 1560 : 787, within 0.1 per
    // cent of the design's 2600 : 1313. A host checks a size against the ratio by
    // deriving the other side and rounding it up; with the design's own ratio the
    // start-up size would not pass its own check (1560 x 787 became 1559 x 787), with
    // this one it and most truncated sizes pass unchanged.
    static constexpr double hostAspectRatio = 1560.0 / 787.0;

    explicit Tarnovex3AudioProcessorEditor (Tarnovex3AudioProcessor& processor);
    ~Tarnovex3AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override { startUserFilesWhenOnScreen(); }
    void visibilityChanged() override { startUserFilesWhenOnScreen(); }

    // The editor's in-window alerts; the patch manager's warnings show here.
    varnek::gui::AlertManager& getAlertManager() noexcept { return alerts; }

    Tvx_PluginGUIContainer& getContainer() noexcept { return *container; }

    // The content's scale: the window's width over the design width.
    float getScale() const noexcept { return (float) getWidth() / (float) designWidth; }

    // The size limits: 0.2 of the design size, and 0.97 of the main display's usable
    // area, or the design size when there is no display (a headless host).
    struct Limits
    {
        int minWidth, minHeight, maxWidth, maxHeight;
    };
    static Limits computeLimits (const juce::Rectangle<int>* mainDisplayUserArea);

    // The size a stored width and height open at: a size of 0 or less (-1 is the
    // fresh settings' value) counts as absent and gives 0.6 of the design size; any
    // size is brought inside the limits at the design's aspect ratio, the height
    // following the width.
    static juce::Point<int> sizeForStored (int width, int height, const Limits&);

    // The largest size at the design's aspect ratio that fits inside an area a host
    // gives, within the limits (an area below the minimum size gets the minimum).
    static juce::Point<int> sizeToFit (int areaWidth, int areaHeight, const Limits&);

    // Keeps the aspect ratio with the height truncated, as everywhere else; a size
    // given from outside (not by the dragged corner) is fitted inside, see sizeToFit.
    class Constrainer : public juce::ComponentBoundsConstrainer,
                        private juce::AsyncUpdater
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        // JUCE's LV2 wrapper tells the host (ui:resize) every size the editor takes on
        // its own, but none it takes inside the host's resize call, so a host whose
        // area the editor did not fill kept its area and showed a band beside the
        // editor. With this set, a host's area of another shape is answered just after
        // that call returns: the editor takes the size that fits, the host hears it
        // once, and the wrapper's window shrinks to the editor. An area the editor
        // fills is taken at once and needs no answer; an area given again fits to the
        // size the editor has, which tells the host nothing more: no resize loop.
        void takeSizesFromOutsideAfterTheCall (bool shouldDefer) { deferSizesFromOutside = shouldDefer; }

        void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;

    private:
        void handleAsyncUpdate() override;

        bool deferSizesFromOutside = false, areaDiffersFromFit = false;
        juce::Point<int> givenArea, answeredArea;
        int answersLeft = 0;
        juce::Component::SafePointer<juce::Component> deferredComponent;
        juce::Rectangle<int> deferredBounds;
    };

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    void showWarning (const juce::String& title, const juce::String& message);

    // An editor that reaches a window means the instance is in use; one only built
    // and asked for its size (JUCE's LV2 description step does that) is not.
    void startUserFilesWhenOnScreen();

    Tarnovex3AudioProcessor& tarnovexProcessor; // the base's own `processor` is the plain type
    // The decoded artwork is shared by every editor in the process and freed with the
    // last one. Measured with 16 instances (tvx_artwork_bench, Release, a loaded
    // 8-core machine): kept while the instances live, 59 MB stay resident after the
    // last editor closed and the next open paints in 0.11 s; freed, 23 MB stay and
    // the next open takes 1.2 s. A project spends most of its life with no editor
    // open, and one instance alone would hold those 36 MB, more than its engine:
    // memory matters more than the next open.
    DataArchive::Keeper artworkKeeper;
    std::unique_ptr<Tvx_PluginGUIContainer> container;
    std::shared_ptr<juce::ValueTree> userSettings;
    Constrainer constrainer;
    bool constructed = false;
    varnek::gui::AlertManager alerts;
    varnek::gui::QueuedWindowEvents queuedWindowEvents; // X events the host's loop cannot see
    varnek::gui::EmbeddedKeyboardFocus keyboardFocus { *this }; // typing inside a host's window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tarnovex3AudioProcessorEditor)
};
