/*
 * Keeps an ordered list of drawn keys and turns it into published frames. A listened-to key that
 * changes calls sourceChanged, which sorts the keys and rebuilds; the base class interpolates the
 * frames and calls fillPublished, and renderFrame later reads the published copy. The list must be
 * in frame order before each rebuild.
 */
#include "LFOTable.h"

#include <algorithm>

LFOTable::LFOTable() : TableBase (frameLength)
{
    auto triangle = std::make_shared<LineSource> (0);
    auto ramp = std::make_shared<LineSource> (numFrames - 1);
    ramp->setRampShape();

    keySources.push_back (std::move (triangle));
    keySources.push_back (std::move (ramp));
    rebuild();

    // Registered only after the first rebuild, so shaping the ramp above triggers none.
    for (auto& k : keySources)
        k->addListener (this);
}

LFOTable::~LFOTable()
{
    // A key shared through shareLineKey can outlive the table and would otherwise call a dead
    // listener.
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

    // Goes after keys at the same position: 100 added to keys at 0 and 255 lands at index 1.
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

bool LFOTable::replaceKeys (std::vector<std::shared_ptr<LineSource>> newKeys, std::shared_ptr<const Attachment> own)
{
    std::vector<int> positions;
    positions.reserve (newKeys.size());

    for (const auto& key : newKeys)
    {
        if (key == nullptr || key->getNumPoints() < 2)
            return false;

        // The layout is judged on clamped positions, so a key at 300 counts as reaching 255.
        positions.push_back (clampPosition (key->getPosition()));
    }

    if (! isUsableKeyLayout (positions))
        return false;

    // Nothing has changed up to here, so a refusal leaves the table intact; from here the lock
    // keeps attachment and keys changing together.
    const juce::ScopedLock sl (writerLock);

    attachment = std::move (own);

    for (auto& k : keySources)
        k->removeListener (this);
    keySources.clear();

    for (auto& key : newKeys)
    {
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
    const float* samples = frames[(size_t) frame].getSamples();
    std::copy (samples, samples + frameLength, destination);
}

bool LFOTable::renderFrame (float, int frame, float* out) const noexcept
{
    float block[frameLength];

    // The read may fail after part of block is written, so out is filled only on success.
    if (! readPublished (frame, block))
        return false;

    for (int i = 0; i < frameLength; ++i)
        out[i] = 2.0f * block[i] - 1.0f;

    return true;
}
