#include "LineSource.h"

#include <cmath>

namespace
{
    const juce::Identifier positionId ("position");
    const juce::Identifier pointType ("Point");
    const juce::Identifier xId ("x");
    const juce::Identifier yId ("y");
    const juce::Identifier powerId ("power");

    double readFinite (const juce::ValueTree& point, const juce::Identifier& id)
    {
        const double v = (double) point.getProperty (id, 0.0);
        return std::isfinite (v) ? v : 0.0;
    }

    struct Point
    {
        double x = 0, y = 0, power = 0;
    };

    Point readPoint (const juce::ValueTree& p)
    {
        return { readFinite (p, xId), readFinite (p, yId), readFinite (p, powerId) };
    }
}

LineSource::LineSource() : LineSource (0) {}

LineSource::LineSource (int initialPosition)
{
    tree.setProperty (positionId, 0, nullptr);
    setDefaultShape();
    render();
    tree.addListener (this);
    setPosition (initialPosition);
}

LineSource::~LineSource()
{
    tree.removeListener (this);
}

void LineSource::setPosition (int newPosition)
{
    position = newPosition;

    // The property change renders and notifies; an unchanged value still notifies,
    // so the table sees every explicit move.
    if ((int) tree.getProperty (positionId, -1) == newPosition && tree.hasProperty (positionId))
        render();
    else
        tree.setProperty (positionId, newPosition, nullptr);
}

void LineSource::addPoint (float x, float y, float power)
{
    juce::ValueTree point (pointType);
    point.setProperty (xId, (double) x, nullptr);
    point.setProperty (yId, (double) y, nullptr);
    point.setProperty (powerId, (double) power, nullptr);
    tree.appendChild (point, nullptr);
}

void LineSource::setDefaultShape()
{
    tree.removeAllChildren (nullptr);
    addPoint (0.0f, 0.5f, 0.0f);
    addPoint (0.25f, 1.0f, 0.0f);
    addPoint (0.75f, 0.0f, 0.0f);
    addPoint (1.0f, 0.5f, 0.0f);
}

void LineSource::setRampShape()
{
    tree.removeAllChildren (nullptr);
    addPoint (0.0f, 0.5f, 0.0f);
    addPoint (0.0f, 1.0f, 0.0f);
    addPoint (1.0f, 0.0f, 0.0f);
    addPoint (1.0f, 0.5f, 0.0f);
}

void LineSource::render()
{
    const auto copy = tree.createCopy();
    const int count = copy.getNumChildren();

    if (count < 2)
        return;

    Point left = readPoint (copy.getChild (0));
    Point right = readPoint (copy.getChild (1));
    int i = 1;
    double power = 0.0; // the first segment is straight whatever point 0 says
    bool wrapped = false;

    for (int k = 0; k < cycleLength; ++k)
    {
        const double x = k / 256.0;

        double t = right.x > left.x ? (x - left.x) / (right.x - left.x) : 1.0;

        if (std::abs (power) >= 0.01)
        {
            const double p = juce::jlimit (-maximumPower, maximumPower, power);
            t = (std::exp (p * t) - 1.0) / (std::exp (p) - 1.0);
        }

        t = juce::jlimit (0.0, 1.0, std::isfinite (t) ? t : 0.0);
        const double y = left.y + (right.y - left.y) * t;
        const float sample = (float) (1.0 - y);
        samples[(size_t) k] = std::isfinite (sample) ? sample : 0.0f;

        while (! wrapped && x > right.x && i < count)
        {
            power = readPoint (copy.getChild (i)).power;
            left = right;
            ++i;

            if (i >= count)
            {
                right = readPoint (copy.getChild (0));
                right.x += 1.0;
                wrapped = true;
            }
            else
            {
                right = readPoint (copy.getChild (i));
            }
        }
    }

    notifyListeners();
}

void LineSource::sortPoints()
{
    struct Comparator
    {
        static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            const double xa = readFinite (a, xId), xb = readFinite (b, xId);
            return xa < xb ? -1 : (xb < xa ? 1 : 0);
        }
    } comparator;

    // Stable, so points with equal "x" keep their order.
    tree.sort (comparator, nullptr, true);
}

void LineSource::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed == tree && property == positionId)
        position = (int) tree.getProperty (positionId, 0);

    render();
}

void LineSource::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == tree)
        sortPoints();

    render();
}

void LineSource::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    render();
}
