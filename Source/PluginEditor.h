#pragma once

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/GUI/EmbeddedKeyboardFocus.h"
#include "VK_Shared_Lib/GUI/HostWindow.h"
#include "VK_Shared_Lib/GUI/QueuedWindowEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class Tarnovex3AudioProcessor;
class Tvx_PluginGUIContainer;

// The window content the host shows. The whole instrument is laid out once at the
// design size 2600 x 1313 and scaled uniformly to the largest size at that aspect
// ratio that fits the window, between 0.2 of the design size and 97 per cent of the
// main display's usable area; a window of another shape (a host's) shows it centred
// on the editor's own background. The size the instrument shows is remembered in the
// user settings ("pluginWidth", "pluginHeight") for the next editor.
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
    void parentHierarchyChanged() override;
    void visibilityChanged() override { startUserFilesWhenOnScreen(); }

    // The editor's in-window alerts; the patch manager's warnings show here.
    varnek::gui::AlertManager& getAlertManager() noexcept { return alerts; }

    Tvx_PluginGUIContainer& getContainer() noexcept { return *container; }

    // The content's scale: the width it shows at over the design width.
    float getScale() const noexcept { return (float) content.getWidth() / (float) designWidth; }

    // Where the instrument shows in the window: the largest size at the design's
    // aspect ratio within the limits that the window holds, centred (from the top left
    // corner when the window is smaller than the smallest size).
    juce::Rectangle<int> getContentBounds() const noexcept { return content; }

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

    // The dragged corner keeps the aspect ratio with the height truncated, as
    // everywhere else. A size given from outside (a host's area, as JUCE's LV2 wrapper
    // hands it on) is taken as it is: the editor fills the host's area, whatever its
    // shape, and fits the instrument inside (see resized). Hosts that ask first (VST3's
    // checkSizeConstraint) are answered with the limits and the ratio.
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        // Whether the size comes from the dragged corner: the pointer is dragging.
        std::function<bool()> isDraggedByTheCorner = []
        {
            return juce::Desktop::getInstance().getMainMouseSource().isDragging();
        };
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
    juce::Rectangle<int> content;
    bool constructed = false;
    varnek::gui::AlertManager alerts;
    varnek::gui::ScreenTimer::Resumer screenTimers { *this }; // what the editor shows sleeps while hidden
    varnek::gui::QueuedWindowEvents queuedWindowEvents { this }; // X events the host's loop cannot see
    varnek::gui::EmbeddedKeyboardFocus keyboardFocus { *this }; // typing inside a host's window
    varnek::gui::HostWindowMinimum hostWindowMinimum { *this, (int) (designWidth * minimumScale),
                                                       (int) (designHeight * minimumScale) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tarnovex3AudioProcessorEditor)
};
