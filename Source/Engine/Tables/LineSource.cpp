/*
 * Holds the points of a drawn key and renders them to 256 samples. With a store attached, edits go
 * to the store, which is expected to answer through setPoints or setPositionFromStore; without one
 * they change the source directly. Both paths end in render, which notifies listeners once the
 * samples are finished.
 */
#include "LineSource.h"

#include <algorithm>
#include <cmath>

namespace
{
    double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }

    LineSource::Point finitePoint (const LineSource::Point& p) noexcept
    {
        return { finiteOrZero (p.x), finiteOrZero (p.y), finiteOrZero (p.power) };
    }

    LineSource::Point pointOf (float x, float y, float power) noexcept
    {
        return { (double) x, (double) y, (double) power };
    }
}

LineSource::LineSource() : LineSource (0) {}

LineSource::LineSource (int initialPosition)
{
    points = defaultShape();
    position = initialPosition;
    render();
}

LineSource::~LineSource() = default;

std::vector<LineSource::Point> LineSource::defaultShape()
{
    return { pointOf (0.0f, 0.5f, 0.0f), pointOf (0.25f, 1.0f, 0.0f), pointOf (0.75f, 0.0f, 0.0f), pointOf (1.0f, 0.5f, 0.0f) };
}

std::vector<LineSource::Point> LineSource::rampShape()
{
    // Paired points at x 0 and x 1 make upright jumps; as samples are 1 - y, the line climbs from
    // 0 towards 1.
    return { pointOf (0.0f, 0.5f, 0.0f), pointOf (0.0f, 1.0f, 0.0f), pointOf (1.0f, 0.0f, 0.0f), pointOf (1.0f, 0.5f, 0.0f) };
}

std::shared_ptr<LineSource::PointStore> LineSource::attachStore (std::shared_ptr<PointStore> newStore)
{
    const juce::SpinLock::ScopedLockType sl (storeLock);
    if (store == nullptr)
        store = std::move (newStore);
    return store;
}

std::shared_ptr<LineSource::PointStore> LineSource::getStore() const
{
    const juce::SpinLock::ScopedLockType sl (storeLock);
    return store;
}

void LineSource::setPosition (int newPosition)
{
    // A store must answer through setPositionFromStore; calling setPosition would lead straight
    // back to it.
    if (auto s = getStore())
        s->setPosition (newPosition);
    else
        setPositionFromStore (newPosition);
}

void LineSource::setPositionFromStore (int newPosition)
{
    position = newPosition;
    // An unchanged position still renders and notifies, so the table sees every
    // explicit move.
    render();
}

void LineSource::addPoint (float x, float y, float power)
{
    const auto point = pointOf (x, y, power);

    if (auto s = getStore())
    {
        s->addPoint (point);
        return;
    }

    // Stable, so points with equal x keep their order.
    points.push_back (point);
    // A NaN x would break the ordering the sort relies on, so it sorts as 0, just as render reads
    // it.
    std::stable_sort (points.begin(), points.end(),
                      [] (const Point& a, const Point& b) { return finiteOrZero (a.x) < finiteOrZero (b.x); });
    render();
}

void LineSource::setDefaultShape()
{
    if (auto s = getStore())
        s->replacePoints (defaultShape());
    else
        setPoints (defaultShape());
}

void LineSource::setRampShape()
{
    if (auto s = getStore())
        s->replacePoints (rampShape());
    else
        setPoints (rampShape());
}

void LineSource::setPoints (std::vector<Point> newPoints)
{
    points = std::move (newPoints);
    render();
}

void LineSource::render()
{
    const int count = (int) points.size();

    if (count < 2)
        return;

    auto left = finitePoint (points[0]);
    auto right = finitePoint (points[1]);
    int i = 1;
    double power = 0.0; // the first segment is straight whatever point 0 says
    bool wrapped = false;

    for (int k = 0; k < cycleLength; ++k)
    {
        const double x = k / 256.0;

        // A segment without width would divide by zero; it jumps to the right point.
        double t = right.x > left.x ? (x - left.x) / (right.x - left.x) : 1.0;

        // Near zero power the quotient tends to 0/0, so the segment stays straight. Power 4 turns
        // t 0.5 into about 0.12.
        if (std::abs (power) >= 0.01)
        {
            const double p = juce::jlimit (-maximumPower, maximumPower, power);
            t = (std::exp (p * t) - 1.0) / (std::exp (p) - 1.0);
        }

        // Samples ahead of the first point hold its y. The segment advances only after a sample is
        // written, so one just past right.x holds the right point's y.
        t = juce::jlimit (0.0, 1.0, std::isfinite (t) ? t : 0.0);
        const double y = left.y + (right.y - left.y) * t;
        const float sample = (float) (1.0 - y);
        samples[(size_t) k] = std::isfinite (sample) ? sample : 0.0f;

        // A loop, since several points may lie within one step of 1/256.
        while (! wrapped && x > right.x && i < count)
        {
            power = finitePoint (points[(size_t) i]).power;
            left = right;
            ++i;

            if (i >= count)
            {
                // After the last point the line runs to point 0 one cycle later, which closes the
                // loop: a first x of 0.1 becomes 1.1.
                right = finitePoint (points[0]);
                right.x += 1.0;
                wrapped = true;
            }
            else
            {
                right = finitePoint (points[(size_t) i]);
            }
        }
    }

    notifyListeners();
}
