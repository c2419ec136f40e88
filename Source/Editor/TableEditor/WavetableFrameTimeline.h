#pragma once

#include "TableEditorWidgets.h"

#include "Engine/Tables/TableBase.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The position slider of a table page: 0..255, bound to the table's position
// parameter, so moving it is automatable and undoable like any parameter. It owns
// its attachment and drops it before it goes.
class TransportSlider : public juce::Slider
{
public:
    TransportSlider();
    ~TransportSlider() override;

    // Replaces the attachment (none for a null parameter).
    void attach (juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);
    varnek::gui::SliderAttachment* getAttachment() const noexcept { return attachment.get(); }

private:
    std::unique_ptr<varnek::gui::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportSlider)
};

// One key frame on the timeline: a window over its frame with a thumbnail of the
// key's cycle. Inner markers can be dragged; a release moves the key source to the
// marker's frame (the table re-sorts and rebuilds) and tells the timeline.
class FramePositionSlider : public juce::Slider,
                            public juce::ChangeBroadcaster
{
public:
    static constexpr int thumbRadius = 58, hitWidth = 116, hitHeight = 70, dragPixels = 1330;

    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit LookAndFeel (SourceBase& key);

        int getSliderThumbRadius (juce::Slider&) override { return thumbRadius; }
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        // The window strip, given when it has been decoded.
        void setWindowStrip (juce::Image strip) { window = std::move (strip); }

    private:
        juce::Image window;
        SourceBase& key;
    };

    // The marker shares its key: a key replaced by a state restored on another
    // thread stays valid until the timeline drops its markers.
    FramePositionSlider (std::shared_ptr<SourceBase> key, TableBase& table);
    ~FramePositionSlider() override;

    SourceBase& getKeySource() const noexcept { return key; }
    void setDraggable (bool shouldBeDraggable) noexcept { draggable = shouldBeDraggable; }
    bool isDraggable() const noexcept { return draggable; }
    juce::Rectangle<int> getHitArea() const noexcept { return hitArea; }
    void updateHitArea();

    // Installed by the wavetable page on inner markers (removes the key frame).
    std::function<void()> onDoubleClick;

    // Where a key dragged onto `frame` lands when the other keys sit at `taken`: it
    // stays within 1..254 and never shares a frame. A taken frame moves it up to the
    // next free one; with none free above, down to the nearest free one.
    static int resolveCollision (int frame, const std::vector<int>& taken);

    // The thumbnail's 256 heights (0 top .. 1 bottom). A wave key outside -1..1 is
    // scaled into it for the picture only (a constant one draws flat); the key's
    // data are never written. A line key's rendered values, 1 at the top.
    static std::array<float, SourceBase::cycleLength> thumbnailLevels (SourceBase& key);

    void valueChanged() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;

private:
    std::shared_ptr<SourceBase> sharedKey;
    SourceBase& key;
    TableBase& table;
    juce::Rectangle<int> hitArea;
    bool draggable = true;
    LookAndFeel lf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramePositionSlider)
};

// Follows the mouse over the timeline with a half-transparent window; a double-click
// asks the page to add a key frame at that frame.
class AddFrameSlider : public juce::Slider,
                       public juce::ChangeBroadcaster
{
public:
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        int getSliderThumbRadius (juce::Slider&) override { return FramePositionSlider::thumbRadius; }
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        // The window strip, given when it has been decoded.
        void setWindowStrip (juce::Image strip) { window = std::move (strip); }

    private:
        juce::Image window;
    };

    AddFrameSlider();
    ~AddFrameSlider() override;

    std::function<void (int frame)> onAdd;

    bool isHovering() const noexcept { return hover; }
    juce::Rectangle<int> getHitArea() const noexcept { return hitArea; }
    void updateHitArea();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;

private:
    juce::Rectangle<int> hitArea;
    bool hover = false;
    LookAndFeel lf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddFrameSlider)
};

// The strip above a table page's drawing area: the position slider, one marker per
// key frame, and on wavetable pages the add-frame slider with a plus or minus button
// beside the pointer. It only moves key frames itself; adding and removing them is
// the page's, through the handlers it installs.
class WavetableFrameTimeline : public juce::Component,
                               public juce::ChangeListener
{
public:
    explicit WavetableFrameTimeline (juce::AudioProcessorValueTreeState* parameters);
    ~WavetableFrameTimeline() override;

    // Rebuilds the markers from the table's keys and binds the position slider to
    // the table's position parameter. Null unbinds.
    void setTable (TableBase* table);
    // Deletes every marker. Call before the table's keys are replaced.
    void clearMarkers();
    // Moves the position slider and places the plus or minus button.
    void setPosition (int frame);

    // LFO pages neither add nor remove key frames here: they take the add-frame
    // slider and both buttons out of the timeline.
    void setAddFrameToolsShown (bool shouldBeShown);
    bool areAddFrameToolsShown() const noexcept { return addFrameSlider.getParentComponent() == this; }

    // After a key frame was moved by its marker (the table has rebuilt).
    std::function<void()> onKeyMoved;
    std::function<void()> onPlus, onMinus;

    TransportSlider positionSlider;
    AddFrameSlider addFrameSlider;
    Tvx_GUI_Helpers::Tvx_Button_Non_CC plusButton, minusButton;

    const juce::OwnedArray<FramePositionSlider>& getMarkers() const noexcept { return markers; }
    FramePositionSlider* findMarker (int frame) const;
    TableBase* getTable() const noexcept { return table; }

    // The pointer's x for a frame, in timeline coordinates.
    int getPointerX() const;

    void resized() override;
    void parentHierarchyChanged() override { resized(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void initFrameSelector (std::shared_ptr<SourceBase> key);
    bool keyAt (int frame) const;

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::OwnedArray<FramePositionSlider> markers;
    TableBase* table = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableFrameTimeline)
};
