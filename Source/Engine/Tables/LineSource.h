#pragma once

#include "SourceBase.h"

#include <array>
#include <memory>
#include <vector>

// A key frame of an LFO table drawn as points joined by curved segments, rendered
// to 256 samples (0..1 for points inside the unit square). Points are in ascending
// x; y 0 is the top (sample value 1), power bends the segment that starts at the
// point.
//
// The points may be kept for the layer above in a form of its own (the editor edits
// a tree of them): that layer gives the source a PointStore. From then on the
// source's own edits go to the store, and the store tells the source of every
// change, by its own hand or the editor's, through setPoints and setPosition. The
// source never reads the store.
class LineSource : public SourceBase
{
public:
    struct Point
    {
        double x = 0, y = 0, power = 0;
    };

    class PointStore
    {
    public:
        virtual ~PointStore() = default;
        // Adds a point where the points keep ascending x (after those with equal x).
        virtual void addPoint (const Point& point) = 0;
        virtual void replacePoints (const std::vector<Point>& points) = 0;
        virtual void setPosition (int newPosition) = 0;
    };

    LineSource();
    explicit LineSource (int position);
    ~LineSource() override;

    // Through the store when there is one; renders and tells the listeners either way.
    void setPosition (int newPosition) override;
    void addPoint (float x, float y, float power);
    void setDefaultShape();
    void setRampShape();

    // The store's side: takes the points as they stand (in the store's order) and
    // renders; a position without the store's round trip.
    void setPoints (std::vector<Point> newPoints);
    void setPositionFromStore (int newPosition);

    const std::vector<Point>& getPoints() const noexcept { return points; }
    int getNumPoints() const noexcept { return (int) points.size(); }

    // The store, once given; a second store is refused and the first is returned.
    // Either way the one in use comes back.
    std::shared_ptr<PointStore> attachStore (std::shared_ptr<PointStore> store);
    std::shared_ptr<PointStore> getStore() const;

    float* getSampleData (int index) override { return samples.data() + index; }
    const float* getSamples() const noexcept { return samples.data(); }

    // Renders the points and tells the listeners; with fewer than two points it
    // does neither.
    void render();

    // Curvature beyond this would overflow the exponential shaping; it reads as
    // the bound.
    static constexpr double maximumPower = 64.0;

    static std::vector<Point> defaultShape();
    static std::vector<Point> rampShape();

private:
    std::array<float, cycleLength> samples {};
    std::vector<Point> points;

    mutable juce::SpinLock storeLock;
    std::shared_ptr<PointStore> store;
};
