#pragma once

#include "SourceBase.h"

#include <array>

// A key frame of an LFO table drawn as points joined by curved segments, rendered
// to 256 samples (0..1 for points inside the unit square). The source listens to
// its own tree: any change of a point or of "position" renders it again.
//
// Tree: "LineSource" {"position"} with "Point" {"x", "y", "power"} children in
// ascending "x"; "y" 0 is the top (sample value 1), "power" bends the segment that
// starts at the point.
class LineSource : public SourceBase,
                   private juce::ValueTree::Listener
{
public:
    LineSource();
    explicit LineSource (int position);
    ~LineSource() override;

    void setPosition (int newPosition) override;

    void addPoint (float x, float y, float power);
    void setDefaultShape();
    void setRampShape();

    float* getSampleData (int index) override { return samples.data() + index; }
    const float* getSamples() const noexcept { return samples.data(); }

    // The source's own tree (shared, not copied).
    juce::ValueTree getState() override { return tree; }

    void render();

    // Curvature beyond this would overflow the exponential shaping; it reads as
    // the bound.
    static constexpr double maximumPower = 64.0;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void sortPoints();

    std::array<float, cycleLength> samples {};
    juce::ValueTree tree { "LineSource" };
};
