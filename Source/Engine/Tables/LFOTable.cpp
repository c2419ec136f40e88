#include "LFOTable.h"

#include <algorithm>
#include <cmath>

namespace
{
    // A drawable key: a "LineSource" of at least two "Point"s (one point renders
    // nothing, and the key would keep whatever it held before) whose coordinates
    // and curves are finite numbers.
    bool isUsableLineKey (const juce::ValueTree& key)
    {
        if (! key.hasType ("LineSource") || key.getNumChildren() < 2)
            return false;

        for (const auto& point : key)
        {
            if (! point.hasType ("Point"))
                return false;

            for (const auto* id : { "x", "y", "power" })
            {
                const auto& value = point.getProperty (id);
                if (! value.isVoid() && ! std::isfinite ((double) value))
                    return false;
            }
        }

        return true;
    }
}

LFOTable::LFOTable() : TableBase (frameLength)
{
    auto triangle = std::make_shared<LineSource> (0);
    auto ramp = std::make_shared<LineSource> (numFrames - 1);
    ramp->setRampShape();

    keySources.push_back (std::move (triangle));
    keySources.push_back (std::move (ramp));
    rebuild();

    for (auto& k : keySources)
        k->addListener (this);
}

LFOTable::~LFOTable()
{
    for (auto& k : keySources)
        k->removeListener (this);
}

void LFOTable::sourceChanged()
{
    const juce::ScopedLock sl (writerLock);
    std::stable_sort (keySources.begin(), keySources.end(),
                      [] (const auto& a, const auto& b) { return a->getPosition() < b->getPosition(); });
    rebuild();
}

SourceBase* LFOTable::getKeySource (int index) const
{
    return getLineKey (index);
}

std::vector<SourceBase*> LFOTable::getKeySources() const
{
    std::vector<SourceBase*> result;
    result.reserve (keySources.size());
    for (const auto& k : keySources)
        result.push_back (k.get());
    return result;
}

SourceBase* LFOTable::addKeySource (int position)
{
    const juce::ScopedLock sl (writerLock);
    auto key = std::make_shared<LineSource> (position);
    auto* raw = key.get();

    const auto where = std::upper_bound (keySources.begin(), keySources.end(), position,
                                         [] (int p, const auto& k) { return p < k->getPosition(); });
    keySources.insert (where, std::move (key));

    // Not listened to: the editor rebuilds explicitly after drawing on a new key.
    rebuild();
    return raw;
}

std::shared_ptr<LineSource> LFOTable::shareLineKey (int index) const
{
    const juce::ScopedLock sl (writerLock);
    return index >= 0 && index < (int) keySources.size() ? keySources[(size_t) index] : nullptr;
}

bool LFOTable::setState (const juce::ValueTree& tree)
{
    if (! tree.isValid() || tree.getNumChildren() < 2 || tree.getNumChildren() > numFrames)
        return false;

    int lowest = numFrames, highest = -1;

    for (const auto& child : tree)
    {
        const auto p = child.getProperty ("position", 0);
        if (! (p.isInt() || p.isInt64() || p.isDouble() || p.isString() || p.isBool()))
            return false;

        if (! isUsableLineKey (child))
            return false;

        const int position = clampPosition ((int) p);
        lowest = juce::jmin (lowest, position);
        highest = juce::jmax (highest, position);
    }

    if (lowest != 0 || highest != numFrames - 1)
        return false;

    const juce::ScopedLock sl (writerLock);

    metadataTree = tree;

    for (auto& k : keySources)
        k->removeListener (this);
    keySources.clear();

    for (const auto& child : tree)
    {
        auto key = std::make_shared<LineSource>();
        key->getState().copyPropertiesAndChildrenFrom (child, nullptr);
        key->addListener (this);
        keySources.push_back (std::move (key));
    }

    std::stable_sort (keySources.begin(), keySources.end(),
                      [] (const auto& a, const auto& b) { return a->getPosition() < b->getPosition(); });

    rebuild();
    noteReplaced();
    return true;
}

void LFOTable::fillPublished (float* destination, int frame) const
{
    const float* samples = frames[(size_t) frame]->getSamples();
    std::copy (samples, samples + frameLength, destination);
}

bool LFOTable::renderFrame (float, int frame, float* out) const noexcept
{
    float block[frameLength];

    if (! readPublished (frame, block))
        return false;

    for (int i = 0; i < frameLength; ++i)
        out[i] = 2.0f * block[i] - 1.0f;

    return true;
}
